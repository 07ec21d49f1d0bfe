#include "platform/FormScaler.h"

#include <QWidget>

namespace form_scaler {
namespace {
Scaler& current() {
    static Scaler s;
    return s;
}
}  // namespace

void install(Scaler scaler) { current() = std::move(scaler); }

bool applyToForm(QWidget* form) { return current() && form && current()(form); }

bool applyToFixedForm(QWidget* form) {
    if (!current() || !form) return false;
    QSize fixed = form->size();
    form->setMinimumSize(0, 0);
    form->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    form->resize(fixed);
    bool scaled = current()(form);
    form->setFixedSize(form->size());
    return scaled;
}

}  // namespace form_scaler
