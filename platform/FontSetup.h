// Maps the old font names to the pinned CJK fonts, so Chinese text looks the same on every machine.
#pragma once

#include <QString>

namespace fonts {

// The chart's "宋体" and its siblings -> Noto Serif CJK SC; the interface -> Noto Sans CJK SC.
void install();
QString serifFamily();  // "Noto Serif CJK SC"
QString sansFamily();   // "Noto Sans CJK SC"

}  // namespace fonts
