// RadioGroup: a captioned group of radio buttons read and set by item index, as the old forms' radio
// groups were: an index past the end shows the last item, a negative one shows none. The caption
// stands above the items in a box, or, in a compact form, to their left.
#pragma once

#include <QStringList>
#include <QWidget>
#include <vector>

class QButtonGroup;
class QLabel;
class QRadioButton;

class RadioGroup : public QWidget {
    Q_OBJECT
public:
    enum class Caption { Boxed, Left };
    // Items fill the columns top to bottom, the first column first.
    RadioGroup(const QString& title, const QStringList& items, int columns, Caption caption = Caption::Boxed,
               QWidget* parent = nullptr);

    QString title() const { return title_; }
    // The caption's label in the compact form (null when boxed), so a form can line several up.
    QLabel* captionLabel() const { return label_; }
    int count() const { return static_cast<int>(buttons_.size()); }
    // -1 when no item is chosen.
    int itemIndex() const;
    void setItemIndex(int index);
    QRadioButton* button(int index) const { return buttons_.at(static_cast<size_t>(index)); }

signals:
    void clicked(int index);

private:
    QString title_;
    QLabel* label_ = nullptr;
    QButtonGroup* group_;
    std::vector<QRadioButton*> buttons_;
};
