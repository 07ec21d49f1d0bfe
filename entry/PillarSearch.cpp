/*
 * Works the four pillars backwards without widgets. ParsePillarText turns pasted text into stem
 * and branch codes, and BuildPillars turns the search window's picker items into four sexagenary
 * indices. Search then walks candidate years sixty apart for the first moment that carries those
 * indices. FormatDateLine and ParseDateLine carry a found date to and from a list line. All codes
 * come from one string of the ten stems followed by the twelve branches.
 */
#include "entry/PillarSearch.h"

#include <cmath>
#include <vector>

#include "chart/ChartRules.h"
#include "platform/Format.h"
#include "platform/Text.h"
#include "platform/Utf16.h"

using text::floorMod;

namespace {

const std::u16string kAlphabet = u"甲乙丙丁戊己庚辛壬癸子丑寅卯辰巳午未申酉戌亥";  // positions 1..22

// The 1-based position mod 10: 甲 at 1 gives 1, 癸 at 10 gives 0; -1 when the character is absent.
int stemCode(char16_t c) {
    const size_t a = kAlphabet.find(c);
    return a == std::u16string::npos ? -1 : static_cast<int>((a + 1) % 10);
}
// A stem in a branch position gives none.
int branchCode(char16_t c) {
    const size_t a = kAlphabet.find(c);
    // Branches sit at positions 11..22, so their code is position minus 10, mod 12: 子 (11) gives
    // 1, 亥 (22) gives 0.
    return a == std::u16string::npos || a < 10 ? -1 : static_cast<int>((a + 1 - 10) % 12);
}

}  // namespace

bool ParsePillarText(const std::string& input, int16_t stems[4], int16_t branches[4]) {
    // Every line ending becomes CR LF: the count below closes a line at every second CR or LF, and text
    // from Qt widgets or the clipboard has LF alone.
    const std::u16string raw = text::utf8ToUtf16(input);
    std::u16string t;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == u'\r' || raw[i] == u'\n') {
            if (raw[i] == u'\r' && i + 1 < raw.size() && raw[i + 1] == u'\n') ++i;
            t += u"\r\n";
        } else {
            t += raw[i];
        }
    }
    std::vector<std::u16string> lines;
    std::u16string line;
    int breaks = 0;
    // Each CR LF pair brings breaks to 2 and closes the line. A line holding no stem or branch,
    // blank or other text, is dropped, and reading stops once four lines are kept.
    for (char16_t c : t) {
        if (lines.size() == 4) break;
        if (c == u'\r' || c == u'\n') {
            if (++breaks == 2) {
                if (!line.empty()) lines.push_back(line);
                line.clear();
                breaks = 0;
            }
        } else if (kAlphabet.find(c) != std::u16string::npos) {
            line += c;
        }
    }
    // Text without a final line ending still yields its last line.
    if (lines.size() < 4 && !line.empty()) lines.push_back(line);
    if (lines.size() != 1 && lines.size() != 2 && lines.size() != 4) return false;

    for (int k = 0; k < 4; ++k) stems[k] = branches[k] = -1;
    // A position past the end of its line leaves that pillar at -1.
    auto put = [&](int k, const std::u16string& s, size_t stemAt, const std::u16string& b, size_t branchAt) {
        if (stemAt < s.size()) stems[k] = static_cast<int16_t>(stemCode(s[stemAt]));
        if (branchAt < b.size()) branches[k] = static_cast<int16_t>(branchCode(b[branchAt]));
    };
    for (size_t k = 0; k < 4; ++k) {
        // One line alternates stem and branch: in 甲子乙丑丙寅丁卯, pillar 1 reads 乙 at 2 and 丑 at 3. Two
        // lines take stems by column from the first and branches by column from the second. Four
        // lines give each pillar its own line.
        if (lines.size() == 1) put(static_cast<int>(k), lines[0], 2 * k, lines[0], 2 * k + 1);
        else if (lines.size() == 2) put(static_cast<int>(k), lines[0], k, lines[1], k);
        else put(static_cast<int>(k), lines[k], 0, lines[k], 1);
    }
    return true;
}

namespace pillar_search {

int BuildPillars(const PickerItems& it, int pillars[4]) {
    // Picker item i becomes code i + 1 mod the cycle: item 0 (甲) gives 1, item 9 (癸) gives 0,
    // branch item 11 (亥) gives 0.
    auto stem = [](int item) { return floorMod(item + 1, 10); };
    auto branch = [](int item) { return floorMod(item + 1, 12); };
    int s[4], b[4];
    s[0] = stem(it.yearStem);
    b[0] = branch(it.yearBranch);
    b[1] = branch(it.monthBranch);
    s[1] = chart_rules::StemOnBranch(s[0], b[1]);  // 五虎: the year stem decides the month stems
    s[2] = stem(it.dayStem);
    b[2] = branch(it.dayBranch);
    b[3] = branch(it.hourBranch);
    int dayCycle, hourCycle;  // 五鼠: the day stem decides the hour stems
    // The hour branch becomes an even hour, 2 × (branch − 1 mod 12): 子 (1) gives 0, 丑 (2) gives 2,
    // 亥 (0) gives 22.
    chart_rules::DayHourCycles(s[2], 2 * floorMod(b[3] - 1, 12), 3, &dayCycle, &hourCycle);
    s[3] = hourCycle % 10;
    for (int k = 0; k < 4; ++k) {
        // With 1 = 甲 and 1 = 子, a stem and a branch pair only when their codes share parity; 甲 (1)
        // with 丑 (2) fails.
        if (s[k] % 2 != b[k] % 2) return k;
        pillars[k] = chart_rules::CycleOfBranchStem(s[k], b[k]);
    }
    return -1;
}

bool Search(MYiDateEx& cal, const int pillars[4], int y0, TYiDate* found) {
    // Taking (y + 6897) mod 60 as year y's index, this is the first year from y0 with the year
    // pillar: for y0 = 1984, 8881 mod 60 = 1, so pillar 1 (甲子) gives 1984 itself.
    int y = y0 + floorMod(pillars[0] - floorMod(y0 + 6897, 60), 60);
    // The month branch becomes a month number: 丑 (2) gives 1, 寅 (3) gives 2, 子 (1) gives 0, raised
    // to 12.
    int m = floorMod(pillars[1], 12) - 1;
    if (m < 1) m += 12;
    // The hour branch becomes a two-hour slot counted from midnight: 子 0, 丑 1, 亥 11.
    const int h = floorMod(floorMod(pillars[3], 12) - 1, 12);
    auto at1230 = [&](TYiDate d) {
        d.hour = 12;
        d.minute = 30;
        return cal.DateToJd(&d);
    };
    // The first candidate is always tried, even from 9999; later ones step sixty years while y <
    // 9999.
    for (bool first = true; first || y < 9999; first = false, y += 60) {
        // Month 1 (丑) falls in January of the year after its pillar year.
        const int Y = y + (m == 1 ? 1 : 0);
        const int nextY = m == 12 ? Y + 1 : Y;
        if (nextY > 9999) break;  // the calendar ends with 9999
        TYiDate t0, t1;
        cal.GetJieQiTime(Y, m, true, &t0);
        cal.GetJieQiTime(nextY, m == 12 ? 1 : m + 1, true, &t1);
        const double J0 = cal.DateToJd(&t0), J1 = cal.DateToJd(&t1);
        const double JA = at1230(t0), JB = at1230(t1);
        const int n = static_cast<int>(std::floor(JB - JA));
        // Days from t0's day to the first day with the day pillar. More than n, the whole days
        // between the two 12:30 marks, puts the day past the month.
        const int k = floorMod(pillars[2] - cal.DayGanZhi(&t0), 60);
        if (k > n) continue;
        // JA less 12 h 30 min is midnight of t0's day; adding k days and 2h hours puts 丑 (h = 1)
        // at 02:00.
        const double J = JA - 12.5 / 24 + k + 2.0 * h / 24;
        // The slot must lie in [J0, J1): on t0's own day, an hour before the moment J0 is
        // rejected.
        if (J < J0 || J >= J1) continue;
        MYiDateEx::JdToDate(J, found);
        found->minute = 0;
        return true;
    }
    return false;
}

std::string FormatDateLine(const TYiDate& d) {
    // Astronomical year 0 is written -1, and -1 is written -2.
    const int year = d.year <= 0 ? d.year - 1 : d.year;
    return strfmt("%d年 %d月 %d日 %d时 %d分", year, d.month, d.day, d.hour, d.minute);
}

bool ParseDateLine(const std::string& input, TYiDate* date) {
    // The leading space puts a blank before every field, so the rfind below always stops at or
    // before it.
    const std::u16string line = u" " + text::utf8ToUtf16(input);
    static const std::u16string units = u"年月日时分";
    int16_t* fields[5] = {&date->year, &date->month, &date->day, &date->hour, &date->minute};
    for (size_t u = 0; u < units.size(); ++u) {
        const size_t at = line.find(units[u]);
        // Each unit's first occurrence ends its field; a field that is not a number, or lies
        // outside int16_t, is read as 0.
        if (at == std::u16string::npos || at == 0) return false;
        const size_t blank = line.rfind(u' ', at - 1);
        const size_t from = blank == std::u16string::npos ? 0 : blank + 1;
        const std::string number = text::utf16ToUtf8(line.substr(from, at - from));
        const long long v = text::parseDecimal(number).value_or(0);
        *fields[u] = static_cast<int16_t>(v < -32768 || v > 32767 ? 0 : v);
    }
    // Back to astronomical numbering: -120年 becomes -119.
    if (date->year < 0) ++date->year;
    return true;
}

}  // namespace pillar_search
