/*
 * Converts between float degrees and the "sign degrees minutes" texts the custom-place window
 * shows, and reads the common place from the CommAddr section of an ini file. SplitDegrees does
 * the rounding and carry that FormatDegrees prints; ParseDegrees reads such texts back, also
 * accepting a point or a comma as the separator.
 */
#include "entry/CommonPlace.h"

#include <cmath>

#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/Text.h"

MAppSpace::MAppTools AppTools;

namespace MAppSpace {

MAppTools::MAppTools() : name("未知地"), fLong(120.0f), fLat(30.0f) {}

namespace {
// Round to a whole number; a value halfway between two goes to the lower one.
double roundHalfDown(double x) { return std::ceil(x - 0.5); }
}  // namespace

void SplitDegrees(float value, int& degrees, int& minutes) {
    double a = std::fabs(static_cast<double>(value));
    degrees = static_cast<int>(a);
    // 116.5083 gives 0.5083 x 60 = 30.498, which rounds to 30; exactly 0.5 minute rounds to 0.
    minutes = static_cast<int>(roundHalfDown((a - degrees) * 60.0));
    // 116.9999 rounds to 60 minutes: that is the next whole degree, not 116 0.
    degrees += minutes / 60;
    minutes %= 60;
}

std::string FormatDegrees(float value) {
    int d, m;
    SplitDegrees(value, d, m);
    return strfmt("%s%d %d", value < 0 ? "-" : "", d, m);
}

double ParseDegrees(std::string_view textIn) {
    std::string s(textIn);
    size_t sep = s.find(' ');
    // A separator at position 0 counts as none, and the next kind is tried.
    if (sep == std::string::npos || sep < 1) sep = s.find('.');
    if (sep == std::string::npos || sep < 1) sep = s.find(',');
    if (sep == std::string::npos || sep < 1) {
        // Whole degrees: "120" becomes "120 0", with sep on the appended blank.
        s += " 0";
        sep = s.size() - 2;
    }
    std::string degText = text::trim(std::string_view(s).substr(0, sep));
    std::string minText = text::trim(std::string_view(s).substr(sep + 1));
    int deg = text::toDecimalDef(degText, 0);
    // Minutes wrap at 60: "120 75" gives 120.25.
    int min = text::toDecimalDef(minText, 0);
    // The remainder keeps the sign of the minutes ("120 -30" is 119.5).
    double v = std::abs(static_cast<double>(deg)) + (min % 60) / 60.0;
    // An int keeps no sign on 0, so "-0 30" takes its sign from the text.
    bool negative = deg < 0 || (deg == 0 && !degText.empty() && degText[0] == '-');
    return negative ? -v : v;
}

bool ReadCommAddr(const IniFile& zdinit, TPlaceInfo& place) {
    if (!zdinit.SectionExists(CommAddrSection)) return false;
    place.name = text::cutGbk(zdinit.ReadString(CommAddrSection, "name", "未知地"), PlaceNameBytes);
    place.fLong = static_cast<float>(ParseDegrees(zdinit.ReadString(CommAddrSection, "long", "120 0")));
    place.fLat = static_cast<float>(ParseDegrees(zdinit.ReadString(CommAddrSection, "lat", "30 0")));
    return true;
}

}  // namespace MAppSpace
