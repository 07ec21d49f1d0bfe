// Colours and small texts shared by the drawing of both chart layouts.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "chart/ChartNames.h"
#include "platform/Canvas.h"

namespace draw_style {

inline constexpr uint32_t kBlack = Rgb(0, 0, 0);
inline constexpr uint32_t kWhite = Rgb(255, 255, 255);
inline constexpr uint32_t kRed = Rgb(255, 0, 0);
inline constexpr uint32_t kGreen = Rgb(0, 128, 0);
inline constexpr uint32_t kBlue = Rgb(0, 0, 255);
inline constexpr uint32_t kMaroon = Rgb(128, 0, 0);
inline constexpr uint32_t kOrange = Rgb(255, 128, 0);
inline constexpr uint32_t kSquareBlue = Rgb(202, 227, 243);
inline constexpr uint32_t kOtherStar = Rgb(26, 97, 153);
// Self transformations 禄 权 科 忌.
inline constexpr uint32_t kSelfColours[4] = {Rgb(155, 21, 139), Rgb(0, 128, 255), Rgb(220, 107, 7), Rgb(255, 0, 12)};
// Mark layers: natal, decade, year, month, day, hour, the selected palace's stem.
inline constexpr uint32_t kMarkColours[7] = {Rgb(0, 128, 0),    Rgb(128, 0, 0),    Rgb(0, 0, 255), Rgb(226, 143, 241),
                                             Rgb(213, 172, 82), Rgb(151, 154, 210), Rgb(255, 128, 0)};

// Relative luminance of a colour (sRGB channels linearised, weighted for the eye).
inline double Luminance(uint32_t colour) {
    auto channel = [](uint32_t v) {
        const double s = static_cast<double>(v & 0xFF) / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour >> 16) + 0.7152 * channel(colour >> 8) + 0.0722 * channel(colour);
}

// White or black, whichever stands out more on the ground: white on the light layer colours (month,
// day, hour, the selection's orange) is under 3:1, black there is over 7:1.
inline uint32_t TextColourOn(uint32_t ground) {
    const double l = Luminance(ground);
    return (1.05 / (l + 0.05) >= (l + 0.05) / 0.05) ? kWhite : kBlack;
}

// Colour of a star's name by its group.
inline uint32_t StarColour(int id) { return id <= 14 ? kRed : id <= 20 ? kMaroon : id <= 28 ? kBlue : kOtherStar; }

// Brightness text of a digit 1..5 (empty for 0) in the symbol set; under the second table digit 3 reads 得.
inline std::string BrightnessText(int digit, int symbolSet, bool secondTable) {
    static const char* const words[6] = {"", "庙", "旺", "闲", "平", "陷"};
    static const char* const symbols[6] = {"", "☆", "◎", "○", "△", "Ｘ"};
    if (digit < 0 || digit > 5) return "";
    if (symbolSet == 1) return symbols[digit];
    return digit == 3 && secondTable ? "得" : words[digit];
}

inline std::string StemBranch(int cycle) {
    return std::string(chart_names::StemNames[cycle % 10]) + chart_names::BranchNames[cycle % 12];
}

}  // namespace draw_style
