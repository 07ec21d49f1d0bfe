// The UI-font scaler as the windows of every subsystem see it: the main window's scaler implements it
// and is handed to each window as the window is made; each window applies it once, when first shown.
// A window given none keeps the size it was laid out at.
#pragma once

class QWidget;

class IFormScaler {
public:
    virtual ~IFormScaler() = default;
    // Scales the window's fonts and bounds by the user's step; false when it left the window as it was.
    virtual bool ScaleForm(QWidget* form) = 0;
};

namespace form_scaler {

// Scales a sizeable window. False without a scaler or when it left the window as it was.
bool applyToForm(IFormScaler* scaler, QWidget* form);
// Scales a window of fixed size: the size is freed for the scaler and fixed again afterwards.
// False without a scaler or when it left the window as it was.
bool applyToFixedForm(IFormScaler* scaler, QWidget* form);

}  // namespace form_scaler
