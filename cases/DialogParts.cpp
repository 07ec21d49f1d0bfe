/*
 * Gives the case dialogs their shared pieces: fixed-size frame flags, buttons that never turn
 * default on focus, a one-time scaling after adjustSize, and a message shown only when the store
 * wait was not given up.
 */
#include "cases/DialogParts.h"

#include <QDialog>
#include <QPushButton>
#include <QVariant>

#include "cases/StoreWait.h"
#include "platform/FormScaler.h"
#include "platform/UiDialogs.h"

namespace dialog_parts {

void dialogFrame(QDialog* d, const char* name, const char* caption) {
    d->setObjectName(name);
    d->setWindowTitle(caption);
    d->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

QPushButton* button(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

void scaleOnce(QDialog* d, IFormScaler* scaler) {
    // The "scaled" property marks the dialog, so a later call, such as a second show, does not
    // scale it again.
    if (d->property("scaled").toBool()) return;
    d->setProperty("scaled", true);
    d->adjustSize();
    form_scaler::applyToFixedForm(scaler, d);
}

void sayUnlessGivenUp(const std::string& text) {
    if (!store_wait::GivenUp()) dialogs().showMessage(text);
}

}  // namespace dialog_parts
