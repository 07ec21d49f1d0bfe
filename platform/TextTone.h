// Accent colours of single texts (a stored case's 存旧 in blue, …). A widget carries the dynamic
// property "tone". Without a skin the widget's own style sheet gives the plain colour; under a skin
// that sheet is dropped and the skin's rule for the tone (*[tone="blue"] { … }) colours it on the
// skin's grounds, since a fixed colour would win over the skin and could stand blue on dark grey.
#pragma once

class QWidget;

namespace text_tone {

inline constexpr const char* kBlue = "blue";

// Sets the tone (nullptr or "" takes it away).
void Set(QWidget* w, const char* tone);
// Colours every toned widget anew; called when the application's style sheet (the skin) changes.
void Refresh();

}  // namespace text_tone
