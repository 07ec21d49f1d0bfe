// The main window's UI-font scaler, reachable from the windows of every subsystem without a link to
// the main window: the application installs it, each window applies it once when first shown.
#pragma once

#include <functional>

class QWidget;

namespace form_scaler {

using Scaler = std::function<bool(QWidget* form)>;

void install(Scaler scaler);  // e.g. [](QWidget* f) { return UiFont->ApplyToForm(f, nullptr); }
// Scales a sizeable window. False when no scaler is installed or it left the window as it was.
bool applyToForm(QWidget* form);
// Scales a window of fixed size: the size is freed for the scaler and fixed again afterwards.
// False when no scaler is installed or it left the window as it was.
bool applyToFixedForm(QWidget* form);

}  // namespace form_scaler
