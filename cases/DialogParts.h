// Pieces the case dialogs share: the fixed-size dialog frame, a plain push button, the one-time
// scaling by the user's font step, and a store command's failure told unless the user gave it up.
#pragma once

#include <string>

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
// A store command's failure text, unless the user gave the command's wait up (取消, a stop): then
// nothing more is said.
void sayUnlessGivenUp(const std::string& text);

}  // namespace dialog_parts
