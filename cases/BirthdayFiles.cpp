// Birthday text files of the case store MRecordBase: one UTF-8 file per category, one person per line
// ("李明 男 1980-5-17-8:30 北京市朝阳区"). An import adds a file's cases in one transaction and never
// rewrites the file it reads.
#include <sqlite3.h>

#include <array>
#include <filesystem>
#include <system_error>

#include "calendar/CalendarDate.h"
#include "cases/CaseStore.h"
#include "cases/StoreFiles.h"
#include "entry/PlaceFiles.h"
#include "platform/FileWrite.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/Text.h"

namespace fs = std::filesystem;

namespace {

const char* const kUnknownPlace = "未知地";

bool listed(const std::vector<std::string>& names, const std::string& name) {
    for (const auto& n : names)
        if (text::sameText(n, name)) return true;
    return false;
}

// Blanks and control characters off both ends.
std::string trimControl(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) < 33) ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) < 33) --e;
    return std::string(s.substr(b, e - b));
}

int16_t toInt16(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

// The text before the first sep (which must not stand first), removed with sep from rest.
bool takeBefore(std::string& rest, char sep, std::string& out) {
    const size_t p = rest.find(sep);
    if (p == std::string::npos || p == 0) return false;
    out = rest.substr(0, p);
    rest.erase(0, p + 1);
    return true;
}

// The line of s that starts at at (CR LF, CR or LF ends it), with at moved past its end; false after
// the last line. Lines are read one at a time: a file of nothing but line ends holds no list of them.
bool nextLine(std::string_view s, size_t& at, std::string_view& line) {
    if (at >= s.size()) return false;
    const size_t end = s.find_first_of("\r\n", at);
    if (end == std::string_view::npos) {
        line = s.substr(at);
        at = s.size();
        return true;
    }
    line = s.substr(at, end - at);
    at = end + (s[end] == '\r' && end + 1 < s.size() && s[end + 1] == '\n' ? 2 : 1);
    return true;
}

}  // namespace

bool MRecordBase::StripUtf8Bom(std::string& bytes) {
    if (bytes.size() <= 3 || bytes.compare(0, 3, "\xEF\xBB\xBF") != 0) return false;
    bytes.erase(0, 3);
    return true;
}

void MRecordBase::LoadProvinceCities(std::vector<std::string> lists[35]) {
    IniFile ini(appFolder + "dat/address.ini");
    for (int i = 0; i < places::SectionCount; ++i) {
        lists[i].clear();
        lists[i].push_back(ProvinceTable[i]);
        for (auto& key : places::ReadPlaceKeys(ini, i)) lists[i].push_back(std::move(key));
    }
    lists[places::UnknownProvince] = {kUnknownPlace};
}

bool MRecordBase::LookupCity(const std::string& province, const std::string& city, float& lon, float& lat) {
    IniFile ini(appFolder + "dat/address.ini");
    const int prov = places::ProvinceIndex(province);
    if (prov < 0) return false;
    const auto value = places::FindPlaceValue(ini, prov, city);
    // A damaged value counts as no value: the case goes to the unknown place instead of stopping.
    return value && places::ParsePlaceValue(*value, lon, lat);
}

// ---- Export ----

int MRecordBase::ExportBirthdayFiles(const std::string& folder, const std::vector<std::string>& names, bool all) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec) && !fs::create_directory(folder, ec)) return -1;
    std::vector<TRecordData> records;
    if (!TakeRecords(TCaseIds::Oldest(), records)) return 0;

    struct Group {
        std::string category;
        std::string bytes;
    };
    std::vector<Group> groups;
    MYiDateEx calendar;
    int count = 0;
    for (const TRecordData& r : records) {
        if (!all && !listed(names, r.className)) continue;
        TYiDate date{r.date[0], r.date[1], r.date[2], r.date[3], r.date[4]};
        if (r.bLunar) {
            std::string error;
            // A stored lunar date the calendar does not have has no Gregorian date to write.
            if (!calendar.LunarToSolar(&date, &date, r.bLeap != 0, error)) continue;
        }
        Group* group = nullptr;
        for (Group& g : groups)
            if (text::sameText(g.category, r.className)) group = &g;
        if (!group) group = &groups.emplace_back(Group{r.className, {}});
        std::string line = r.name + (r.bMale ? " 男" : " 女") +
                           strfmt(" %d-%d-%d-%d:%d", date.year, date.month, date.day, date.hour, date.minute);
        if (r.iProv != places::UnknownProvince) line += " " + r.addrName;
        group->bytes += line + "\r\n";
        ++count;
    }
    for (const Group& g : groups) {
        // A category from a foreign file becomes a file name only as a plain name.
        std::string name = g.category;
        if (!IsPlainStem(name) || name == "." || name == "..") SanitizeText(name, 10);
        if (!file_write::replaceFile(folder + name + ".txt", g.bytes)) {
            lastMessage = "无法写入文件：" + folder + name + ".txt";
            return -1;
        }
    }
    return count;
}

// ---- Import ----

int MRecordBase::ImportBirthdayFile(const std::string& path) {
    store_files::DataLock lock(LockPath());
    if (!LockData(lock)) return 0;
    std::string bytes;
    if (!file_write::readFile(path, &bytes)) {
        lastMessage = "无法读取文件：" + path;
        return 0;
    }
    StripUtf8Bom(bytes);
    std::vector<std::string> lists[35];
    LoadProvinceCities(lists);
    // Every place value of address.ini, read once for the whole file.
    std::array<std::vector<std::pair<std::string, std::string>>, 34> values;
    {
        IniFile ini(appFolder + "dat/address.ini");
        for (int i = 0; i < places::SectionCount; ++i) values[i] = places::ReadPlaces(ini, i);
    }
    auto lookup = [&](int prov, const std::string& city, float& lon, float& lat) {
        for (const auto& [key, value] : values[prov])
            if (text::sameText(key, city)) return !value.empty() && places::ParsePlaceValue(value, lon, lat);
        return false;
    };

    std::string category = fs::path(path).filename().string();
    category = category.size() >= 4 ? category.substr(0, category.size() - 4) : std::string();
    if (text::gbkLength(category) > 20) return 0;
    SanitizeText(category, 10);

    TRecordData base;
    for (auto& d : base.date) d = 0;
    base.bLunar = base.bLeap = 0;
    base.iPanShi = base.iPanStyle = 0;
    base.className = category;

    AddCategory(category);
    StemBatch stems;
    std::vector<TRecordData> records;
    const std::string utf8 = text::toUtf8Guess(bytes);
    bytes = std::string();
    size_t at = 0;
    for (std::string_view raw; nextLine(utf8, at, raw);) {
        std::string rest = trimControl(raw);
        if (text::gbkLength(rest) < 10) continue;
        TRecordData r = base;
        std::string name, sex, field;
        if (!takeBefore(rest, ' ', name) || text::gbkLength(name) > 20) continue;
        SanitizeText(name, 10);
        r.name = name;
        rest = trimControl(rest);
        if (!takeBefore(rest, ' ', sex)) continue;
        r.bMale = sex == "男" ? 1 : 0;
        rest = trimControl(rest);
        static const int defaults[4] = {1900, 6, 15, 12};
        bool ok = true;
        for (int k = 0; k < 4 && ok; ++k) {
            ok = takeBefore(rest, k < 3 ? '-' : ':', field);
            if (ok) r.date[k] = toInt16(text::toIntDef(field, defaults[k]));
        }
        if (!ok) continue;
        std::string place;
        const size_t blank = rest.find(' ');
        if (blank == std::string::npos) {
            r.date[4] = toInt16(text::toIntDef(rest, 30));
        } else {
            r.date[4] = toInt16(text::toIntDef(rest.substr(0, blank), 30));
            place = trimControl(rest.substr(blank + 1));
            if (text::gbkLength(place) > 300) continue;
            SanitizeText(place, 150);
        }
        bool known = false;
        if (!place.empty()) {
            for (int prov = 0; prov < places::SectionCount && !known; ++prov) {
                const size_t at = place.find(lists[prov][0]);
                if (at == std::string::npos) continue;
                std::string work = place;
                work.erase(at, lists[prov][0].size());
                for (size_t k = 1; k < lists[prov].size(); ++k) {
                    if (work.find(lists[prov][k]) == std::string::npos) continue;
                    if (lookup(prov, lists[prov][k], r.fLong, r.fLat)) {
                        r.iProv = toInt16(prov);
                        r.iCity = toInt16(static_cast<int>(k) - 1);
                        r.addrName = place;
                        known = true;
                    }
                    break;
                }
                break;  // the first province found decides
            }
        }
        if (!known) {
            r.iProv = places::UnknownProvince;
            r.iCity = 0;
            r.addrName = kUnknownPlace;
            r.fLong = 120.0f;
            r.fLat = 30.0f;
        }
        r.remarkFile = BatchStem(r, stems);
        r.remarkText = "输入自己的评语：";
        for (auto& i : r.index) i = -1;
        records.push_back(std::move(r));
    }
    // The whole file or nothing: a process that dies half way leaves no part of it behind. The new
    // cases' remark files are written and on the disk before the commit, so no case is ever
    // stored without its file; a run that dies before the commit leaves only unused files.
    int added = 0;
    if (!records.empty()) {
        std::error_code ec;
        fs::create_directories(RemarkFolder(), ec);
        std::vector<std::string> written;
        if (WriteMissingRemarks(RemarkFolder(), records, &written) > 0) {
            lastMessage = "无法写入评语文件！";
        } else {
            if (!written.empty()) store_files::SyncFileSystem(RemarkFolder());
            added = std::max(AddRecords(records), 0);
        }
        if (added == 0)
            for (const auto& file : written) fs::remove(file, ec);
    }
    EraseLegacyCategories();
    // Older cases whose file is missing get one too.
    if (added > 0) RebuildRemarkFiles();
    return added;
}
