// The common place MAppSpace (a place given by hand) and its degree-and-minute texts. No widgets here.
#pragma once

#include <string>
#include <string_view>

#include "calendar/CalendarDate.h"

class IniFile;

namespace MAppSpace {

// A place as the common place holds it: the block its first three fields form.
struct TPlaceInfo {
    std::string name = "未知地";  // UTF-8, at most 151 GBK bytes
    float fLong = 120.0f;         // degrees, east positive
    float fLat = 30.0f;           // degrees, north positive
};

// The common place: its three place fields are replaced as one block when the custom-place
// window confirms.
class MAppTools {
public:
    MAppTools();

    std::string name;  // UTF-8, at most 151 GBK bytes
    float fLong;       // degrees, east positive
    float fLat;        // degrees, north positive
    MYiDateEx calendar;  // built with the record; nothing uses it

    TPlaceInfo Place() const { return {name, fLong, fLat}; }
    void SetPlace(const TPlaceInfo& p) {
        name = p.name;
        fLong = p.fLong;
        fLat = p.fLat;
    }
};

constexpr int PlaceNameBytes = 151;

// The texts "%s%d %d" (sign, degrees, minutes) the custom-place window shows and reads.
// Minutes are rounded (a tie goes to the lower one); 60 of them carry into the degrees.
void SplitDegrees(float value, int& degrees, int& minutes);
std::string FormatDegrees(float value);
// Degrees and minutes separated by a blank, a point or a comma ("120 30", "120.30", "120,30" are
// 120.5); no separator means whole degrees. A leading "-" makes the value negative also when the
// degrees are 0, so "-0 30" reads back as -0.5. Parts that are not integers count as 0.
double ParseDegrees(std::string_view text);

// Section "CommAddr" of dat/zdinit.ini.
constexpr const char* CommAddrSection = "CommAddr";
// When the section exists: the place from its keys "name", "long" and "lat" (defaults 未知地,
// "120 0", "30 0"), the name cut to 151 bytes. Returns whether the section exists.
bool ReadCommAddr(const IniFile& zdinit, TPlaceInfo& place);

}  // namespace MAppSpace

// The process-wide common place, built as 未知地 at 120° E, 30° N.
extern MAppSpace::MAppTools AppTools;
