// The place files: the province table, dat/address.ini (province -> city or county, with
// coordinates) and dat/AddrFull.ini (province -> city -> county -> town). No widgets here.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class IniFile;

// Province names; the index is the iProv of a birth record. Rows 0..33 name the sections of both
// place files in this order; row 34 (未知地) stands for a place given by hand and has no section.
extern const char* const ProvinceTable[35];

namespace places {

constexpr int ProvinceCount = 35;
constexpr int SectionCount = 34;     // rows 0..33, the ones with a section
constexpr int UnknownProvince = 34;  // 未知地
constexpr const char* DefaultPlaceValue = "120:0*30:0";

std::string AddressIniPath();   // <program folder>dat/address.ini
std::string AddrFullIniPath();  // <program folder>dat/AddrFull.ini

// Section of a province row; empty for 未知地 and anything outside 0..33, so it is never read.
std::string SectionName(int prov);
// Row 0..33 whose name is exactly this, else -1.
int ProvinceIndex(std::string_view name);

// Degrees and minutes of the files -> degrees. The minutes always add (-5 and 30 give -4.5).
// A field that is not an integer gives nullopt and, when asked, the message reporting it.
std::optional<float> DegMinToDegrees(std::string_view deg, std::string_view min, std::string* error = nullptr);
// The message for a damaged number in a place file.
std::string FormatErrorMessage(std::string_view field);

// ---- dat/address.ini ----

// Keys of a province's section in file order (a key's position is the record's iCity).
std::vector<std::string> ReadPlaceKeys(const IniFile& ini, int prov);
// The keys of every province row 0..33 as ReadPlaceKeys gives them, from one read of the file; kept
// per path and read again only when the file on disk changes (for parsers that look at all of them).
using PlaceKeyLists = std::array<std::vector<std::string>, SectionCount>;
std::shared_ptr<const PlaceKeyLists> AllPlaceKeys(const std::string& path);
// Every place of a province's section in one read: (key, value) in file order; a key listed again
// carries the value of its first listing, as a lookup of that key gives.
std::vector<std::pair<std::string, std::string>> ReadPlaces(const IniFile& ini, int prov);
// Value of a place, "120:0*30:0" when the key is missing.
std::string ReadPlaceValue(const IniFile& ini, int prov, const std::string& key);
// Value of a place; nullopt when the key is missing or empty (lookups that report "not found").
std::optional<std::string> FindPlaceValue(const IniFile& ini, int prov, const std::string& key);

// "lonDeg:lonMin*latDeg:latMin" -> degrees. False (with the message) on a damaged value.
bool ParsePlaceValue(std::string_view value, float& lon, float& lat, std::string* error = nullptr);
// The four texts of a value (longitude degrees, minutes, latitude degrees, minutes) as they stand:
// split at the first '*', then each half at its first ':'. Nothing is converted.
std::array<std::string, 4> SplitPlaceValue(std::string_view value);

// The coordinates editor's check of its four edits. On success `value` is the text to write
// (built from the integers, so "+5" or "05" is stored as 5); otherwise `message` says why.
struct PlaceValueCheck {
    bool ok = false;
    std::string value;
    std::string message;
};
PlaceValueCheck BuildPlaceValue(std::string_view lonDeg, std::string_view lonMin, std::string_view latDeg,
                                std::string_view latMin);
extern const char* const LongitudeRangeMessage;  // "经度在-180到180之间，分数在0-60之间"
extern const char* const LatitudeRangeMessage;   // "纬度在-90到90之间，分数在0-60之间"

// ---- dat/AddrFull.ini lists ----

// Items of a list: each runs to the next separator; the list ends where no separator follows
// (text after the last one is ignored) and at an empty item.
std::vector<std::string_view> SplitList(std::string_view list, char sep);
// A county item carries coordinates (a leaf county, no towns): a '*' after at least one character.
bool ItemHasCoordinates(std::string_view item);
// Name of a county item as listed: cut at its first '*' when that comes after a character.
std::string_view CountyName(std::string_view item);
// Name of an entry: the text before its first '*' (all of it when there is none).
std::string_view EntryName(std::string_view item);
// name "*" lonDeg ":" lonMin "*" latDeg ":" latMin ["#"] -> degrees. False on a damaged entry.
bool ParseEntry(std::string_view item, float& lon, float& lat, std::string* error = nullptr);

// The five provinces whose city level the full place name leaves out.
bool ProvinceHidesCity(std::string_view province);

// Read access to dat/AddrFull.ini with the profile semantics (case-insensitive names, missing
// file, section or key = empty). The file is parsed once and again only when it changes on disk,
// so a search over every list costs one parse.
class AddrFullFile {
public:
    explicit AddrFullFile(std::string path);
    ~AddrFullFile();

    const std::string& FileName() const { return path_; }
    // Value of a key of province row prov's section; empty when missing.
    std::string Read(int prov, const std::string& key) const;
    bool Has(int prov, const std::string& key) const;

    std::vector<std::string> Cities(int prov) const;
    std::vector<std::string> Counties(int prov, int city) const;  // names as listed
    bool CountyHasCoordinates(int prov, int city, int county) const;
    std::vector<std::string> Towns(int prov, int city, int county) const;  // names as listed

    enum class Lookup { Found, NotFound, FormatError };
    // Coordinates of a leaf county (town < 0 is not needed then) or of a town of a county with
    // towns. NotFound when the list ends before the item.
    Lookup Coordinates(int prov, int city, int county, int town, bool leafCounty, float& lon, float& lat,
                       std::string* error = nullptr) const;

    // Finds the first place of each level whose name contains text and is at most slack GBK
    // bytes longer; gives the deepest level's positions (the levels below it 0).
    bool Search(std::string_view text, int slack, int index[4]) const;
    // Positions for a province name and a city or county name of the two-level list; -1 at every
    // level the names do not reach (all four for a province not in the file's order).
    void Locate(std::string_view province, std::string_view cityName, int index[4]) const;

private:
    struct Snapshot;
    std::shared_ptr<const Snapshot> snapshot() const;

    std::string path_;
    mutable std::shared_ptr<const Snapshot> snap_;
};

}  // namespace places
