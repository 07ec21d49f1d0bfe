/*
 * Builds a grid of radio buttons placed column by column. Each button is registered in a
 * QButtonGroup under its item index, so checkedId and idClicked use item indexes, and the clicked
 * signal passes them on. setItemIndex clamps or clears by the same index.
 */
#include "platform/RadioGroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>

RadioGroup::RadioGroup(const QString& title, const QStringList& items, int columns, Caption caption, QWidget* parent)
    : QWidget(parent), title_(title), group_(new QButtonGroup(this)) {
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(6);
    // The buttons are parented to holder: the group box when boxed, otherwise this widget.
    QWidget* holder = this;
    if (caption == Caption::Boxed) {
        auto* box = new QGroupBox(title, this);
        outer->addWidget(box);
        holder = box;
    } else {
        label_ = new QLabel(title, this);
        outer->addWidget(label_);
    }
    auto* grid = new QGridLayout;
    // Boxed gives margins inside the frame; the compact form sits flush beside its label.
    grid->setContentsMargins(caption == Caption::Boxed ? 6 : 0, caption == Caption::Boxed ? 2 : 0,
                             caption == Caption::Boxed ? 6 : 0, caption == Caption::Boxed ? 2 : 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(0);
    if (caption == Caption::Boxed) holder->setLayout(grid);
    else outer->addLayout(grid, 1);
    if (columns < 1) columns = 1;
    // Rows are the item count divided by columns, rounded up: 5 items in 2 columns give 3 rows, so
    // items 0–2 fill column 0 and items 3–4 fill column 1. With no items, rows is 0, but the loop
    // never divides.
    const int rows = (static_cast<int>(items.size()) + columns - 1) / columns;
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], holder);
        group_->addButton(b, i);
        buttons_.push_back(b);
        grid->addWidget(b, i % rows, i / rows);
    }
    for (int c = 0; c < columns; ++c) grid->setColumnStretch(c, 1);
    connect(group_, &QButtonGroup::idClicked, this, &RadioGroup::clicked);
}

int RadioGroup::itemIndex() const { return group_->checkedId(); }

void RadioGroup::setItemIndex(int index) {
    if (buttons_.empty()) return;
    if (index < 0) {
        // An exclusive group never lets its last checked button go.
        group_->setExclusive(false);
        for (QRadioButton* b : buttons_) b->setChecked(false);
        group_->setExclusive(true);
        return;
    }
    // An index past the end checks the last button: 7 with 3 items checks index 2. The exclusive
    // group unchecks the others.
    if (index >= count()) index = count() - 1;
    buttons_[static_cast<size_t>(index)]->setChecked(true);
}
