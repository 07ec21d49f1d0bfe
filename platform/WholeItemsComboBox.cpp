#include "platform/WholeItemsComboBox.h"

#include <QAbstractItemView>
#include <QScreen>
#include <QStyle>

int WholeItemsComboBox::PopupWidthNeeded() const {
    QAbstractItemView* v = view();
    int items = v->sizeHintForColumn(0);
    if (count() > maxVisibleItems()) items += v->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, v);
    QWidget* popup = v->window();
    // The frame and margins of the list's own window around the list.
    return items + 2 * v->frameWidth() + (popup && popup != v ? popup->width() - v->width() : 0);
}

void WholeItemsComboBox::showPopup() {
    QComboBox::showPopup();
    QWidget* popup = view()->window();
    if (!popup || popup == this->window()) return;
    const int need = PopupWidthNeeded();
    if (popup->width() >= need) return;
    QRect r = popup->geometry();
    r.setWidth(need);
    // Opened at the right edge of the screen, the wider list grows to the left.
    if (QScreen* s = screen()) {
        const QRect avail = s->availableGeometry();
        if (r.right() > avail.right()) r.moveRight(avail.right());
        if (r.left() < avail.left()) r.moveLeft(avail.left());
    }
    popup->setGeometry(r);
}
