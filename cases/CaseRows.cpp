#include "cases/CaseRows.h"

#include <sqlite3.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>

#include "cases/CaseStore.h"
#include "platform/Format.h"
#include "platform/Text.h"

namespace case_rows {

int16_t ToInt16(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

std::string JoinWords(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& w : words) {
        if (w.empty()) continue;
        if (!out.empty()) out += ' ';
        out += w;
    }
    return out;
}

namespace {

int intOf(const Cell& c, int def) { return c.isInt ? c.number : text::toIntDef(c.text, def); }

// A stored text as a field: UTF-8 as stored, anything else (a foreign program's GBK) read as GBK,
// cut to at most cut GBK bytes (0: no cut). The field's buffer is reused.
void textField(std::string_view stored, std::string& out, int cut = 0) {
    if (text::isValidUtf8(stored))
        out.assign(stored);
    else
        out = text::gbkToUtf8(stored);
    if (cut > 0) out.resize(text::cutGbkLength(out, cut));
}

// The first words of a column, without copying; the number found (at most n).
size_t firstWords(std::string_view s, std::string_view* words, size_t n) {
    size_t count = 0;
    if (n == 0) return 0;
    WalkWords(s, [&](std::string_view w) {
        words[count++] = w;
        return count < n;
    });
    return count;
}

// A coordinate of a row as the record's float. One no float can hold is no place at all: NaN,
// which the cast refuses like any place off the globe.
float fileCoordinate(double v) {
    return std::fabs(v) <= FLT_MAX ? static_cast<float>(v) : std::numeric_limits<float>::quiet_NaN();
}

void fillId(const Cell& c, TRecordData& r) { r.id = intOf(c, 0); }

void fillName(const Cell& c, TRecordData& r) { textField(c.text, r.name, 20); }

// Anything but 1 is a woman, except an empty value; a non-number counts as 1.
void fillSex(const Cell& c, TRecordData& r) {
    r.bMale = c.isInt ? (c.number == 1 ? 1 : 0) : c.text.empty() ? 1 : (text::toIntDef(c.text, 1) == 1 ? 1 : 0);
}

void fillClass(const Cell& c, TRecordData& r) {
    textField(c.text, r.className);
    if (r.className.empty()) r.className = kDefaultClass;
}

void fillYear(const Cell& c, TRecordData& r) { r.date[0] = ToInt16(intOf(c, 1900)); }

// "M D h m"; a missing or non-number word is 1.
void fillDateNum(const Cell& c, TRecordData& r) {
    std::string_view w[4];
    const size_t n = firstWords(c.text, w, 4);
    for (size_t k = 0; k < 4; ++k) r.date[k + 1] = ToInt16(k < n ? text::toIntDef(w[k], 1) : 1);
}

// "L P": each flag set by a 1, and by a non-number.
void fillDateStyle(const Cell& c, TRecordData& r) {
    std::string_view w[2];
    const size_t n = firstWords(c.text, w, 2);
    r.bLunar = (n > 0 && text::toIntDef(w[0], 1) == 1) ? 1 : 0;
    r.bLeap = (n > 1 && text::toIntDef(w[1], 1) == 1) ? 1 : 0;
}

// "iProv iCity index0 .. index4". A foreign file's province outside the table is the unknown place;
// a city never counts below 0.
void fillAddrInd(const Cell& c, TRecordData& r) {
    std::string_view w[7];
    const size_t n = firstWords(c.text, w, 7);
    const int16_t prov = ToInt16(text::toIntDef(n > 0 ? w[0] : std::string_view(), 0));
    r.iProv = prov < 0 || prov > 34 ? 34 : prov;
    r.iCity = std::max<int16_t>(0, ToInt16(n > 1 ? text::toIntDef(w[1], 0) : 0));
    for (size_t k = 0; k < 5; ++k) r.index[k] = k + 2 < n ? text::toIntDef(w[k + 2], -1) : -1;
}

void fillAddrName(const Cell& c, TRecordData& r) { textField(c.text, r.addrName, 300); }

// "lon lat 8"; the third word is not read.
void fillAddrNum(const Cell& c, TRecordData& r) {
    std::string_view w[2];
    const size_t n = firstWords(c.text, w, 2);
    r.fLong = fileCoordinate(n > 0 ? text::toFloatDef(w[0], 120.0) : 120.0);
    r.fLat = fileCoordinate(n > 1 ? text::toFloatDef(w[1], 30.0) : 30.0);
}

void fillRemarkFile(const Cell& c, TRecordData& r) {
    textField(c.text, r.remarkFile);
    if (r.remarkFile.empty()) r.remarkFile = " ";
}

// iPanShi + 256 * iPanStyle.
void fillTag1(const Cell& c, TRecordData& r) {
    const int v = intOf(c, 0);
    r.iPanShi = static_cast<uint8_t>((v & 0xFF) % 3);
    r.iPanStyle = static_cast<uint8_t>((v >> 8) & 1);
}

void fillNothing(const Cell&, TRecordData&) {}

void fillRemarkText(const Cell& c, TRecordData& r) {
    textField(c.text, r.remarkText);
    if (r.remarkText.empty()) r.remarkText = kDefaultRemark;
}

}  // namespace

const std::array<ColumnRule, kColumns>& Rules() {
    static const std::array<ColumnRule, kColumns> rules = {{
        {"id", true, true, fillId},
        {"name", true, false, fillName},
        {"sex", true, true, fillSex},
        {"className", true, false, fillClass},
        {"dateY", true, true, fillYear},
        {"dateNum", true, false, fillDateNum},
        {"dateStyle", false, false, fillDateStyle},
        {"addrInd", true, false, fillAddrInd},
        {"addrName", true, false, fillAddrName},
        {"addrNum", false, false, fillAddrNum},
        {"remarkFile", true, false, fillRemarkFile},
        {"tag1", false, true, fillTag1},
        {"tag2", false, false, fillNothing},
        {"remarkText", false, false, fillRemarkText},
    }};
    return rules;
}

}  // namespace case_rows

using case_rows::Rules;

const std::vector<std::string>& MRecordBase::ColumnNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const case_rows::ColumnRule& rule : Rules()) n.emplace_back(rule.name);
        return n;
    }();
    return names;
}

std::string MRecordBase::AddrIndText(const TRecordData& r) {
    std::string s = strfmt("%d %d", r.iProv, r.iCity);
    for (int k = 0; k < 5 && r.index[k] != -1; ++k) s += strfmt(" %d", r.index[k]);
    return s;
}

std::string MRecordBase::AddrNumText(const TRecordData& r) {
    return strfmt("%1.6f %1.6f 8", static_cast<double>(r.fLong), static_cast<double>(r.fLat));
}

std::vector<TSqlValue> MRecordBase::BuildValues(const TRecordData& r) {
    return {
        TSqlValue::Int(r.id),
        TSqlValue::Text(r.name),
        TSqlValue::Int(r.bMale ? 1 : 0),
        TSqlValue::Text(r.className),
        TSqlValue::Int(r.date[0]),
        TSqlValue::Text(strfmt("%d %d %d %d", r.date[1], r.date[2], r.date[3], r.date[4])),
        TSqlValue::Text(strfmt("%d %d", r.bLunar ? 1 : 0, r.bLeap ? 1 : 0)),
        TSqlValue::Text(AddrIndText(r)),
        TSqlValue::Text(r.addrName),
        TSqlValue::Text(AddrNumText(r)),
        TSqlValue::Text(r.remarkFile),
        TSqlValue::Text(strfmt("%d", r.iPanShi + 256 * r.iPanStyle)),
        TSqlValue::Text(" "),
        TSqlValue::Text(r.remarkText),
    };
}

std::vector<std::string> MRecordBase::RowToStrings(const TMapValue& row) {
    std::vector<std::string> out;
    out.reserve(case_rows::kColumns);
    for (const auto& name : ColumnNames()) {
        auto it = row.find(name);
        out.push_back(it == row.end() ? std::string() : it->second);
    }
    return out;
}

void MRecordBase::SplitWords(std::string s, std::vector<std::string>& words) {
    words.clear();
    case_rows::WalkWords(s, [&](std::string_view w) {
        words.emplace_back(w);
        return true;
    });
}

void MRecordBase::StringsToRecord(const std::vector<std::string>& in, TRecordData* r) {
    if (!r) return;
    for (size_t k = 0; k < case_rows::kColumns; ++k)
        Rules()[k].fill({k < in.size() ? std::string_view(in[k]) : std::string_view()}, *r);
}

std::array<int, 14> MRecordBase::ColumnPositions(sqlite3_stmt* stmt) {
    std::array<int, 14> pos;
    pos.fill(-1);
    const int n = sqlite3_column_count(stmt);
    const auto& names = ColumnNames();
    for (size_t k = 0; k < names.size(); ++k)
        for (int i = 0; i < n; ++i) {
            const char* name = sqlite3_column_name(stmt, i);
            if (name && text::sameText(name, names[k])) {  // the first column of a name, as a lookup finds it
                pos[k] = i;
                break;
            }
        }
    return pos;
}

std::vector<std::string> MRecordBase::RowTexts(sqlite3_stmt* stmt, const std::array<int, 14>& columns) {
    std::vector<std::string> out(columns.size());
    for (size_t k = 0; k < columns.size(); ++k) {
        if (columns[k] < 0) continue;
        const unsigned char* v = sqlite3_column_text(stmt, columns[k]);
        if (v) out[k].assign(reinterpret_cast<const char*>(v), static_cast<size_t>(sqlite3_column_bytes(stmt, columns[k])));
    }
    return out;
}
