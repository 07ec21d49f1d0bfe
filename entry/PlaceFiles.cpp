/*
 * Reads the two place files of the data directory. In address.ini, province sections map a place
 * name to lonDeg:lonMin*latDeg:latMin. In AddrFull.ini, province sections hold a '-'-closed city
 * list under city, county lists under county<c> and '#'-closed town lists under town<c>_<k>, with
 * any coordinates after '*'. ProvinceTable's order gives the province index all functions share.
 * AllPlaceKeys keeps one parsed key list per path until the file's bytes change. AddrFullFile
 * keeps one snapshot of lower-cased keys until the file's time, size or inode changes, and all its
 * lookups go through that snapshot.
 */
#include "entry/PlaceFiles.h"

#include <sys/stat.h>

#include <mutex>
#include <unordered_map>

#include "platform/AppPaths.h"
#include "platform/FileWrite.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/Text.h"
#include "platform/TextBounds.h"

// A province's position is its index and its name is its INI section name.
const char* const ProvinceTable[35] = {
    "福建省", "北京市", "天津市", "河北省", "山西省", "内蒙古", "辽宁省", "吉林省", "黑龙江省",
    "上海市", "江苏省", "浙江省", "安徽省", "江西省", "山东省", "河南省", "湖北省", "湖南省",
    "广东省", "广西",   "海南省", "四川省", "重庆市", "贵州省", "云南省", "西藏",   "陕西省",
    "甘肃省", "青海省", "宁夏",   "新疆",   "台湾省", "香港",   "澳门",   "未知地"};

namespace places {

const char* const LongitudeRangeMessage = "经度在-180到180之间，分数在0-60之间";
const char* const LatitudeRangeMessage = "纬度在-90到90之间，分数在0-60之间";

std::string AddressIniPath() { return app_paths::DatDir() + "address.ini"; }
std::string AddrFullIniPath() { return app_paths::DatDir() + "AddrFull.ini"; }

// An index out of range gives an empty name, which every reader below treats as no section.
std::string SectionName(int prov) { return prov >= 0 && prov < SectionCount ? ProvinceTable[prov] : std::string(); }

int ProvinceIndex(std::string_view name) {
    for (int i = 0; i < SectionCount; ++i)
        if (name == ProvinceTable[i]) return i;
    return -1;
}

std::string FormatErrorMessage(std::string_view field) {
    return strfmt("地名数据格式错误：“%.*s”不是整数！", static_cast<int>(field.size()), field.data());
}

namespace {

// Only values that fit in int pass; anything else is a format error to the callers.
std::optional<int> fileInt(std::string_view s) {
    auto v = text::parseInt(s);
    if (!v || *v < INT32_MIN || *v > INT32_MAX) return std::nullopt;
    return static_cast<int>(*v);
}

std::string_view before(std::string_view s, char c) {
    size_t p = s.find(c);
    return p == std::string_view::npos ? s : s.substr(0, p);
}

// Without c, before gives the whole text and after gives an empty one.
std::string_view after(std::string_view s, char c) {
    size_t p = s.find(c);
    return p == std::string_view::npos ? std::string_view() : s.substr(p + 1);
}

}  // namespace

// Minutes are added as a fraction of a degree: 116 and 24 give 116.4. The message names the first
// field that is not an integer.
std::optional<float> DegMinToDegrees(std::string_view deg, std::string_view min, std::string* error) {
    auto d = fileInt(deg);
    auto m = d ? fileInt(min) : std::nullopt;
    if (!d || !m) {
        if (error) *error = FormatErrorMessage(!d ? deg : min);
        return std::nullopt;
    }
    return static_cast<float>(*d + *m / 60.0);
}

// ---- address.ini ----

std::vector<std::string> ReadPlaceKeys(const IniFile& ini, int prov) {
    std::string sec = SectionName(prov);
    if (sec.empty()) return {};
    return ini.ReadSection(sec);
}

std::vector<std::pair<std::string, std::string>> ReadPlaces(const IniFile& ini, int prov) {
    std::vector<std::pair<std::string, std::string>> list;
    std::string sec = SectionName(prov);
    if (sec.empty()) return list;
    std::unordered_map<std::string, size_t> first;  // key without case -> its first listing
    for (const std::string& line : ini.ReadSectionValues(sec)) {
        size_t eq = line.find('=');
        std::string key = line.substr(0, eq);
        std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
        // A key repeated with only ASCII case changed is listed again, but with the value of its
        // first listing.
        auto [it, added] = first.emplace(text::lowerAscii(key), list.size());
        if (!added) value = list[it->second].second;
        list.emplace_back(std::move(key), std::move(value));
    }
    return list;
}

std::string ReadPlaceValue(const IniFile& ini, int prov, const std::string& key) {
    std::string sec = SectionName(prov);
    // DefaultPlaceValue is also the answer for a province out of range.
    if (sec.empty()) return DefaultPlaceValue;
    return ini.ReadString(sec, key, DefaultPlaceValue);
}

std::optional<std::string> FindPlaceValue(const IniFile& ini, int prov, const std::string& key) {
    std::string sec = SectionName(prov);
    if (sec.empty()) return std::nullopt;
    std::string v = ini.ReadString(sec, key, "");
    // An empty value counts as not found.
    if (v.empty()) return std::nullopt;
    return v;
}

// 116:24*39:54 gives 116, 24, 39 and 54; without '*' the latitude parts are empty, and without ':'
// the minutes are.
std::array<std::string, 4> SplitPlaceValue(std::string_view value) {
    std::string_view lon = before(value, '*');
    std::string_view lat = after(value, '*');
    return {std::string(before(lon, ':')), std::string(after(lon, ':')), std::string(before(lat, ':')),
            std::string(after(lat, ':'))};
}

bool ParsePlaceValue(std::string_view value, float& lon, float& lat, std::string* error) {
    auto parts = SplitPlaceValue(value);
    auto lo = DegMinToDegrees(parts[0], parts[1], error);
    if (!lo) return false;
    auto la = DegMinToDegrees(parts[2], parts[3], error);
    if (!la) return false;
    lon = *lo;
    lat = *la;
    return true;
}

PlaceValueCheck BuildPlaceValue(std::string_view lonDeg, std::string_view lonMin, std::string_view latDeg,
                                std::string_view latMin) {
    PlaceValueCheck r;
    // Numbers that cannot be parsed become values out of range, so they fail with the range
    // message.
    int d = fileInt(lonDeg).value_or(-300);
    int m = fileInt(lonMin).value_or(-1);
    // Accepted: degrees -179..179 and minutes 0..59.
    if (d < -179 || d > 179 || m < 0 || m > 59) {
        r.message = LongitudeRangeMessage;
        return r;
    }
    r.value = strfmt("%d:%d*", d, m);
    d = fileInt(latDeg).value_or(-300);
    m = fileInt(latMin).value_or(-1);
    if (d < -89 || d > 89 || m < 0 || m > 59) {
        // On a latitude error the half-built longitude is dropped, so value is empty whenever ok
        // is false.
        r.value.clear();
        r.message = LatitudeRangeMessage;
        return r;
    }
    r.value += strfmt("%d:%d", d, m);
    r.ok = true;
    return r;
}

// ---- AddrFull.ini lists ----

std::vector<std::string_view> SplitList(std::string_view list, char sep) {
    // Every item must be closed by sep: a-b-c- gives three items, a-b-c gives only a and b, and an
    // empty item as in a--b- ends the list.
    std::vector<std::string_view> items;
    size_t pos = 0;
    for (;;) {
        size_t p = list.find(sep, pos);
        if (p == std::string_view::npos || p == pos) break;
        items.push_back(list.substr(pos, p - pos));
        pos = p + 1;
    }
    return items;
}

bool ItemHasCoordinates(std::string_view item) {
    // A '*' at position 0 does not count.
    size_t p = item.find('*');
    return p != std::string_view::npos && p > 0;
}

std::string_view CountyName(std::string_view item) {
    size_t p = item.find('*');
    // Unlike EntryName, an item beginning with '*' is kept whole.
    return (p != std::string_view::npos && p > 0) ? item.substr(0, p) : item;
}

std::string_view EntryName(std::string_view item) { return before(item, '*'); }

bool ParseEntry(std::string_view item, float& lon, float& lat, std::string* error) {
    // name*lonDeg:lonMin*latDeg:latMin#
    std::string_view rest = after(item, '*');
    // For x*116:24*39:54# this yields 116, 24, 39 and 54; the trailing '#' may be absent.
    std::string_view lonDeg = before(rest, ':');
    rest = after(rest, ':');
    std::string_view lonMin = before(rest, '*');
    rest = after(rest, '*');
    std::string_view latDeg = before(rest, ':');
    std::string_view latMin = before(after(rest, ':'), '#');
    auto lo = DegMinToDegrees(lonDeg, lonMin, error);
    if (!lo) return false;
    auto la = DegMinToDegrees(latDeg, latMin, error);
    if (!la) return false;
    lon = *lo;
    lat = *la;
    return true;
}

bool ProvinceHidesCity(std::string_view province) {
    return province == "北京市" || province == "天津市" || province == "上海市" || province == "重庆市" ||
           province == "澳门";
}

namespace {

// What identifies a file's contents on disk: a change of any of them means a new parse.
struct FileIdentity {
    // Missing and non-regular paths all compare equal, with every other field zero.
    bool exists = false;
    long long mtimeNs = 0;
    long long size = 0;
    unsigned long long inode = 0;
    bool operator==(const FileIdentity&) const = default;

    static FileIdentity of(const std::string& path) {
        struct stat st {};
        FileIdentity id;
        id.exists = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
        if (!id.exists) return id;
        // Nanoseconds make a rewrite within the same second a change wherever the file system
        // records them.
        id.mtimeNs = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
        id.size = static_cast<long long>(st.st_size);
        id.inode = static_cast<unsigned long long>(st.st_ino);
        return id;
    }
};

}  // namespace

std::shared_ptr<const PlaceKeyLists> AllPlaceKeys(const std::string& path) {
    // Kept by the file's bytes, not its time stamp: a file rewritten within one clock tick at the same
    // size must still be read again, and a small file costs only a read to compare.
    struct Kept {
        std::string bytes;
        std::shared_ptr<const PlaceKeyLists> keys;
    };
    static std::mutex mutex;
    static std::unordered_map<std::string, Kept> kept;
    std::string bytes;
    // Read as IniFile reads: only a regular file within the bound, so a pipe at the name cannot hang.
    file_write::readRegularFile(path, text_bounds::MaxBytes, &bytes);
    // The file is read before locking, so a slow read blocks no other caller; the comparison and
    // the update happen under the lock.
    std::lock_guard<std::mutex> lock(mutex);
    auto it = kept.find(path);
    // Callers hold shared pointers to const lists, so an entry replaced later stays valid for
    // them.
    if (it != kept.end() && it->second.bytes == bytes) return it->second.keys;

    auto keys = std::make_shared<PlaceKeyLists>();
    // As ReadSection reads: the first section of a name counts, with every key line in it.
    std::array<bool, SectionCount> seen{};
    // Section names are matched to the table ignoring case; sections naming no province are
    // skipped.
    for (IniFile::Section& sec : IniFile(path).ReadAll())
        for (int i = 0; i < SectionCount; ++i)
            if (text::sameText(sec.name, ProvinceTable[i])) {
                if (!seen[i])
                    for (auto& kv : sec.keys) (*keys)[i].push_back(std::move(kv.first));
                seen[i] = true;
                break;
            }
    // kept is written only here, so each path's entry stays until a change of bytes replaces it.
    kept[path] = {std::move(bytes), keys};
    return keys;
}

// ---- AddrFullFile ----

struct AddrFullFile::Snapshot {
    // snapshot() compares this with the file's current identity to decide whether to parse again.
    FileIdentity id;
    // Per province row 0..33, the keys of its section (lower-case names).
    std::array<std::unordered_map<std::string, std::string>, SectionCount> sections;

    // Keys are stored lower-cased, so lookup ignores ASCII case.
    const std::string* find(int prov, const std::string& key) const {
        if (prov < 0 || prov >= SectionCount) return nullptr;
        auto it = sections[prov].find(text::lowerAscii(key));
        return it == sections[prov].end() ? nullptr : &it->second;
    }
};

AddrFullFile::AddrFullFile(std::string path) : path_(std::move(path)) {}
AddrFullFile::~AddrFullFile() = default;

std::shared_ptr<const AddrFullFile::Snapshot> AddrFullFile::snapshot() const {
    const FileIdentity id = FileIdentity::of(path_);
    // A missing file also yields a snapshot, with empty sections, which is replaced once the file
    // appears.
    if (snap_ && snap_->id == id) return snap_;

    auto s = std::make_shared<Snapshot>();
    s->id = id;
    if (id.exists) {
        // The reading of IniFile: the first section of a name counts, and in it the first key of a name.
        std::array<bool, SectionCount> seen{};
        for (IniFile::Section& sec : IniFile(path_).ReadAll()) {
            int prov = -1;
            for (int i = 0; i < SectionCount; ++i)
                if (text::sameText(sec.name, ProvinceTable[i])) {
                    if (!seen[i]) prov = i;
                    seen[i] = true;
                    break;
                }
            if (prov < 0) continue;
            // emplace keeps the first of any keys that differ only in case.
            for (auto& [key, value] : sec.keys) s->sections[prov].emplace(text::lowerAscii(key), std::move(value));
        }
    }
    // Earlier snapshots stay alive for callers still holding them, as Search does during its walk.
    snap_ = s;
    return snap_;
}

std::string AddrFullFile::Read(int prov, const std::string& key) const {
    const std::string* v = snapshot()->find(prov, key);
    return v ? *v : std::string();
}

// Unlike Read, this tells a missing key from one with an empty value.
bool AddrFullFile::Has(int prov, const std::string& key) const { return snapshot()->find(prov, key) != nullptr; }

namespace {
// County lists are keyed by 0-based city index, town lists by city and county: city 3 and county 2
// give county3 and town3_2.
std::string countyKey(int city) { return strfmt("county%d", city); }
std::string townKey(int city, int county) { return strfmt("town%d_%d", city, county); }
}  // namespace

std::vector<std::string> AddrFullFile::Cities(int prov) const {
    std::vector<std::string> out;
    std::string v = Read(prov, "city");
    for (auto item : SplitList(v, '-')) out.emplace_back(item);
    return out;
}

std::vector<std::string> AddrFullFile::Counties(int prov, int city) const {
    std::vector<std::string> out;
    std::string v = Read(prov, countyKey(city));
    for (auto item : SplitList(v, '-')) out.emplace_back(CountyName(item));
    return out;
}

bool AddrFullFile::CountyHasCoordinates(int prov, int city, int county) const {
    std::string v = Read(prov, countyKey(city));
    auto items = SplitList(v, '-');
    // False for an index out of range as well as for a county without '*' coordinates.
    return county >= 0 && county < static_cast<int>(items.size()) && ItemHasCoordinates(items[county]);
}

std::vector<std::string> AddrFullFile::Towns(int prov, int city, int county) const {
    std::vector<std::string> out;
    std::string v = Read(prov, townKey(city, county));
    for (auto item : SplitList(v, '#')) out.emplace_back(EntryName(item));
    return out;
}

AddrFullFile::Lookup AddrFullFile::Coordinates(int prov, int city, int county, int town, bool leafCounty,
                                               float& lon, float& lat, std::string* error) const {
    // A county carrying its own coordinates is looked up in the county list; otherwise the town
    // comes from that county's town list.
    std::string v = leafCounty ? Read(prov, countyKey(city)) : Read(prov, townKey(city, county));
    int target = leafCounty ? county : town;
    auto items = SplitList(v, leafCounty ? '-' : '#');
    // NotFound for an index outside the list, FormatError when the entry's numbers are not
    // integers.
    if (target < 0 || target >= static_cast<int>(items.size())) return Lookup::NotFound;
    return ParseEntry(items[target], lon, lat, error) ? Lookup::Found : Lookup::FormatError;
}

namespace {

// Contains text (UTF-8 never matches inside a character) and is at most slack GBK bytes longer.
bool nameMatches(std::string_view name, std::string_view textUtf8, int textBytes, int slack) {
    if (name.find(textUtf8) == std::string_view::npos) return false;
    // Lengths are compared in GBK bytes: the text 海淀 is 4 bytes and the name 海淀区 is 6, so the
    // match needs a slack of at least 2.
    return text::gbkLength(name) - textBytes <= slack;
}

}  // namespace

// The first match at each level is kept (province, city, county, town, each in file order), and
// the deepest level found wins; the levels below it come back as 0.
bool AddrFullFile::Search(std::string_view textUtf8, int slack, int index[4]) const {
    auto snap = snapshot();
    static const std::string empty;
    auto read = [&](int prov, const std::string& key) -> const std::string& {
        const std::string* v = snap->find(prov, key);
        return v ? *v : empty;
    };
    const int textBytes = text::gbkLength(textUtf8);
    int found[4][4];
    bool have[4] = {false, false, false, false};
    for (int p = 0; p < SectionCount; ++p) {
        if (!have[0] && nameMatches(ProvinceTable[p], textUtf8, textBytes, slack)) {
            have[0] = true;
            int r[4] = {p, 0, 0, 0};
            std::copy(r, r + 4, found[0]);
        }
        if (have[3]) continue;  // a town has matched: nothing more below province level
        auto cities = SplitList(read(p, "city"), '-');
        for (int c = 0; c < static_cast<int>(cities.size()) && !have[3]; ++c) {
            if (!have[1] && nameMatches(cities[c], textUtf8, textBytes, slack)) {
                have[1] = true;
                int r[4] = {p, c, 0, 0};
                std::copy(r, r + 4, found[1]);
            }
            auto counties = SplitList(read(p, countyKey(c)), '-');
            for (int k = 0; k < static_cast<int>(counties.size()) && !have[3]; ++k) {
                if (!have[2] && nameMatches(EntryName(counties[k]), textUtf8, textBytes, slack)) {
                    have[2] = true;
                    int r[4] = {p, c, k, 0};
                    std::copy(r, r + 4, found[2]);
                }
                // Only a county without coordinates has a town list to search.
                if (ItemHasCoordinates(counties[k])) continue;
                auto towns = SplitList(read(p, townKey(c, k)), '#');
                for (int t = 0; t < static_cast<int>(towns.size()); ++t)
                    if (nameMatches(EntryName(towns[t]), textUtf8, textBytes, slack)) {
                        have[3] = true;
                        int r[4] = {p, c, k, t};
                        std::copy(r, r + 4, found[3]);
                        break;
                    }
            }
        }
    }
    for (int level = 3; level >= 0; --level)
        if (have[level]) {
            std::copy(found[level], found[level] + 4, index);
            return true;
        }
    return false;
}

void AddrFullFile::Locate(std::string_view province, std::string_view cityName, int index[4]) const {
    // Every level not found stays -1.
    for (int i = 0; i < 4; ++i) index[i] = -1;
    int p = ProvinceIndex(province);
    if (p < 0) return;
    index[0] = p;
    // An empty city name matches nothing.
    auto contains = [&](std::string_view name) { return !cityName.empty() && name.find(cityName) != std::string_view::npos; };
    std::string cityList = Read(p, "city");
    auto cities = SplitList(cityList, '-');
    // Counties are searched only under the cities up to and including the matched one, or under
    // all of them when no city matched.
    int walked = static_cast<int>(cities.size());
    for (int c = 0; c < static_cast<int>(cities.size()); ++c)
        if (contains(cities[c])) {
            index[1] = c;
            walked = c + 1;
            break;
        }
    for (int j = 0; j < walked; ++j) {
        // Has skips cities that have no county list.
        if (!Has(p, countyKey(j))) continue;
        std::string list = Read(p, countyKey(j));
        auto counties = SplitList(list, '-');
        for (int k = 0; k < static_cast<int>(counties.size()); ++k)
            if (contains(CountyName(counties[k]))) {
                index[1] = j;
                index[2] = k;
                return;
            }
    }
}

}  // namespace places
