// Pieces the case dialogs share: the fixed-size dialog frame, a plain push button and the one-time
// scaling by the user's font step.
#pragma once

class IFormScaler;
class QDialog;
class QPushButton;
class QWidget;

namespace dialog_parts {

void dialogFrame(QDialog* d, const char* name, const char* caption);
// A button that never becomes the default on focus (Enter stays with the dialog's own handling).
QPushButton* button(QWidget* parent, const char* name, const char* caption);
// The window keeps the size its layout gives it, scaled once by the user's font step (by scaler, when
// the window was given one).
void scaleOnce(QDialog* d, IFormScaler* scaler);

}  // namespace dialog_parts
