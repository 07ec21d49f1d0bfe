/*
 * Builds two stacked arrow buttons that step a clamped position. Every click goes through click,
 * where a changing handler may veto the step before clicked is emitted.
 */
#include "platform/UpDown.h"

#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

TUpDown::TUpDown(QWidget* parent) : QWidget(parent) {
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    up_ = new QToolButton(this);
    down_ = new QToolButton(this);
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {up_, down_}) {
        // A held arrow clicks again and again, and each repeat asks changing anew. NoFocus leaves
        // the keyboard focus where it was.
        b->setAutoRepeat(true);
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        b->setFocusPolicy(Qt::NoFocus);
        lay->addWidget(b);
    }
    connect(up_, &QToolButton::clicked, this, [this] { click(Up); });
    connect(down_, &QToolButton::clicked, this, [this] { click(Down); });
    setFixedWidth(17);
}

void TUpDown::setRange(int min, int max) {
    min_ = min;
    max_ = std::max(min, max);
    position_ = std::clamp(position_, min_, max_);
}

void TUpDown::setPosition(int p) { position_ = std::clamp(p, min_, max_); }

void TUpDown::click(Direction dir) {
    // At either end of the range, next equals position_, yet both signals are still emitted. None
    // steps by zero.
    int next = std::clamp(position_ + (dir == Up ? 1 : dir == Down ? -1 : 0), min_, max_);
    bool allow = true;
    emit changing(allow, next, dir);
    if (allow) position_ = next;
    emit clicked(dir);
}
