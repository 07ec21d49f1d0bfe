/*
 * Null-checked entry points that let an IFormScaler resize a window; a fixed-size window has its
 * bounds lifted around the scaling and fixed again at the result.
 */
#include "platform/FormScaler.h"

#include <QWidget>

namespace form_scaler {

bool applyToForm(IFormScaler* scaler, QWidget* form) { return scaler && form && scaler->ScaleForm(form); }

bool applyToFixedForm(IFormScaler* scaler, QWidget* form) {
    if (!scaler || !form) return false;
    QSize fixed = form->size();
    form->setMinimumSize(0, 0);
    form->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    form->resize(fixed);
    bool scaled = scaler->ScaleForm(form);
    form->setFixedSize(form->size());
    return scaled;
}

}  // namespace form_scaler
