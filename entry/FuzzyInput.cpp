#include "entry/FuzzyInput.h"

#include <algorithm>
#include <climits>
#include <mutex>

#include "calendar/CalendarDate.h"
#include "entry/PlaceFiles.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/Text.h"
#include "platform/Utf16.h"

namespace {

using WordList = std::vector<std::u16string>;

// Tab, CR and LF separate too: a pasted text of several lines must never put a line break into a name.
const std::u16string kSeparators = u" ,.\"()[]\u3000，。“（）【】—-:：*#=\t\r\n";

const std::vector<WordList> kDigitScanList = {{u"0", u"０"}, {u"1", u"１"}, {u"2", u"２"}, {u"3", u"３"},
                                              {u"4", u"４"}, {u"5", u"５"}, {u"6", u"６"}, {u"7", u"７"},
                                              {u"8", u"８"}, {u"9", u"９"}, {u"-", u"－"}};
const std::vector<WordList> kNumeralScanList = {
    {u"○", u"〇", u"零", u"亥", u"癸"}, {u"一", u"正", u"初", u"子", u"甲"}, {u"二", u"廿", u"丑", u"乙"},
    {u"三", u"寅", u"丙"}, {u"四", u"卯", u"丁"}, {u"五", u"辰", u"戊"}, {u"六", u"巳", u"己"},
    {u"七", u"午", u"庚"}, {u"八", u"未", u"辛"}, {u"九", u"申", u"壬"}, {u"十", u"酉"}, {u"戌"}};
const std::vector<WordList> kChineseDigits = {{u"○", u"〇", u"零"}, {u"一"}, {u"二"}, {u"三"}, {u"四"},
                                              {u"五"}, {u"六"}, {u"七"}, {u"八"}, {u"九"}};
// 冬月 is the eleventh month, as 腊月 is the twelfth.
const std::vector<WordList> kMonthNames = {{u"一", u"正"}, {u"二"}, {u"三"}, {u"四"}, {u"五", u"仲夏"},
                                           {u"六"}, {u"七", u"伏"}, {u"八"}, {u"九", u"菊"},
                                           {u"十"}, {u"十一", u"寒", u"冬"}, {u"十二", u"腊"}};
const std::u16string kStems = u"癸甲乙丙丁戊己庚辛壬";    // 0 = 癸
const std::u16string kBranches = u"亥子丑寅卯辰巳午未申酉戌";  // 0 = 亥
const std::u16string kHourBranches = u"子丑寅卯辰巳午未申酉戌亥";  // 子 0, 丑 2 ... 亥 22
const char* const kProvinceShortNames[34] = {"福建", "北京", "天津", "河北", "山西", "内蒙古", "辽宁",
                                             "吉林", "黑龙江", "上海", "江苏", "浙江", "安徽", "江西",
                                             "山东", "河南", "湖北", "湖南", "广东", "广西", "海南",
                                             "四川", "重庆", "贵州", "云南", "西藏", "陕西", "甘肃",
                                             "青海", "宁夏", "新疆", "台湾", "香港", "澳门"};
const std::vector<WordList> kCalendarWords = {{u"公历", u"阳历", u"新历"}, {u"农历", u"阴历", u"旧历"}};
// Chart words and titles: standing alone they are the sex, never the name (太太, 夫人 and 男士 as 女士 and 先生).
const std::vector<WordList> kSexKeywords = {{u"女命", u"坤造", u"女士", u"小姐", u"太太", u"夫人"},
                                            {u"男命", u"乾造", u"先生", u"男士"}};
// Words for a girl or a boy, a daughter or a son: they name the sex wherever they stand, and standing first
// they are the name as written, as a case may be filed (男孩 1990年6月15日).
const std::vector<WordList> kSexWords = {{u"女孩", u"女儿", u"女性", u"女生"}, {u"男孩", u"儿子", u"男性", u"男生"}};
const char* const kSummaryUnits[5] = {"年", "月", "日", "时", "分"};

// Words for a part of the day written before a clock time, with the stretch of hours each names as people
// use it (24 and on: the small hours after that day). An hour h of the 12-hour clock reads as the first of
// h, h + 12 and h + 24 (12 counting as 0) in the stretch: 下午8点 is 20, 凌晨12点 0 of the day written,
// 晚上2点 and 午夜2点 hours of the next day. An hour written 0 reads as 0 or as the midnight that ends the
// day, whichever the stretch holds (晚上0点 is the next day's 0); after a word of noon or the afternoon it
// is noon, as a clock counting 0 to 11 writes 12:30 (下午0:30). Hours of 13 to 23 are read as written. An
// hour the stretch cannot hold is read as written after a word of the morning (上午3点, 早上12点); a word
// that never means the morning leaves it unread (半夜7点, 傍晚2点): reading it as written would put the
// birth in the morning, and the summary then shows no hour, so the user sets it. An hour of the twelve
// branches reads the same way: 子 as 23 of the day written or as 0, the others as their hour or the next
// day's (晚子时 and 夜里子时 are 23时, 早子时 0时, 晚上丑时 the next day's 2时).
// 晚, 早 and 夜 are the short forms of 晚上, 早上 and 夜里 (晚8点), and 当晚, 今夜, 今早 and their like are read
// as the word they end in.
struct HalfDayWord {
    std::u16string_view word;
    int from, to;
    bool zeroIsNoon;
    bool neverMorning;  // an hour the stretch cannot hold is left unread
    bool joined;        // a short form: read right before the time or standing alone, never ending a word
    int first(std::initializer_list<int> hours) const {
        for (int h : hours)
            if (h >= from && h <= to) return h;
        return -1;
    }
    // The reading in hours from the day's midnight, or -1 where the stretch cannot hold the hour.
    int read(int hour) const {
        const int step = hour > 0 || zeroIsNoon ? 12 : 24;
        for (int h = hour % 12; h <= to; h += step)
            if (h >= from) return h;
        return -1;
    }
    int readBranch(int hour) const { return hour == 0 ? first({23, 0, 24}) : first({hour, hour + 24}); }
};
constexpr HalfDayWord kHalfDayWords[] = {
    {u"凌晨", 0, 6, false, false, false},   {u"早上", 4, 10, false, false, false},
    {u"早晨", 4, 10, false, false, false},  {u"清晨", 4, 10, false, false, false},
    {u"上午", 5, 12, false, false, false},  {u"中午", 11, 15, true, true, false},
    {u"下午", 12, 24, true, true, false},   {u"午后", 12, 24, true, true, false},
    {u"傍晚", 16, 23, false, true, false},  {u"黄昏", 16, 23, false, true, false},
    {u"晚上", 17, 28, false, true, false},  {u"晚间", 17, 28, false, true, false},
    {u"夜里", 18, 29, false, true, false},  {u"夜间", 18, 29, false, true, false},
    {u"深夜", 19, 29, false, true, false},  {u"半夜", 21, 29, false, true, false},
    {u"午夜", 23, 27, false, true, false},  {u"子夜", 23, 27, false, true, false},
    {u"当晚", 17, 28, false, true, false},  {u"今晚", 17, 28, false, true, false},
    {u"昨晚", 17, 28, false, true, false},  {u"夜晚", 17, 28, false, true, false},
    {u"当夜", 18, 29, false, true, false},  {u"今夜", 18, 29, false, true, false},
    {u"昨夜", 18, 29, false, true, false},  {u"今早", 4, 10, false, false, false},
    {u"清早", 4, 10, false, false, false},
    {u"晚", 17, 28, false, true, true},     {u"早", 4, 10, false, false, true},
    {u"夜", 18, 29, false, true, true}};

// Right after a clock hour's unit, the minutes some write in words (三点半, 三点一刻, 三点过一刻).
struct MinuteWord {
    std::u16string_view word;
    int minutes;
};
constexpr MinuteWord kMinuteWords[] = {{u"半", 30},  {u"一刻", 15}, {u"二刻", 30}, {u"两刻", 30}, {u"三刻", 45},
                                       {u"1刻", 15}, {u"2刻", 30},  {u"3刻", 45},  {u"１刻", 15}, {u"２刻", 30},
                                       {u"３刻", 45}};

bool isBlank(char16_t c) { return c == u' ' || c == u'\u3000'; }

// A sex word standing alone is the sex, never the name.
bool isSexWord(std::u16string_view run) {
    if (run == u"男" || run == u"女") return true;
    for (const WordList& e : kSexKeywords)
        for (const std::u16string& w : e)
            if (run == w) return true;
    return false;
}

// 润 is the common miswriting of 闰.
bool isLeapMark(char16_t c) { return c == u'闰' || c == u'润'; }

const WordList& dayWords(int d) {
    static const std::vector<WordList> days = [] {
        const char16_t* digit = u"一二三四五六七八九";
        std::vector<WordList> t(31);
        for (int i = 1; i <= 9; ++i) {
            t[i] = {std::u16string(u"初") + digit[i - 1]};
            t[10 + i] = {std::u16string(u"十") + digit[i - 1]};
            t[20 + i] = {std::u16string(u"廿") + digit[i - 1], std::u16string(u"二十") + digit[i - 1]};
        }
        t[10] = {u"初十"};
        t[20] = {u"二十"};
        t[30] = {u"三十"};
        return t;
    }();
    return days[static_cast<size_t>(d)];
}

bool isSeparator(char16_t c) { return kSeparators.find(c) != std::u16string::npos; }

// The cycle index (0..59, 0 = 癸亥) named by a stem followed by a branch; -1 when they name none.
int cycleIndexOf(char16_t stem, char16_t branch) {
    const size_t s = kStems.find(stem), b = kBranches.find(branch);
    if (s == std::u16string::npos || b == std::u16string::npos) return -1;
    for (size_t i = s; i < 60; i += 10)
        if (i % 12 == b) return static_cast<int>(i);
    return -1;
}

bool inList(char16_t c, const std::vector<WordList>& list) {
    for (const WordList& e : list)
        for (const std::u16string& w : e)
            if (w.size() == 1 && w[0] == c) return true;
    return false;
}

bool isDecimalDigit(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'０' && c <= u'９'); }

int chineseDigit(char16_t c) {
    for (size_t d = 0; d < kChineseDigits.size(); ++d)
        for (const std::u16string& w : kChineseDigits[d])
            if (w[0] == c) return static_cast<int>(d);
    return -1;
}

bool isNumeralCharacter(char16_t c) {
    return chineseDigit(c) >= 0 || std::u16string_view(u"十两廿").find(c) != std::u16string_view::npos;
}

// The hour or minute of a clock time in Chinese numerals: 两, 零 to 九, 十 to 十九, 二十 to 九十九 with its
// units, and 零 before a digit (三点零五分).
bool readClockNumeral(std::u16string_view s, int& n) {
    const int a = s.empty() ? -1 : chineseDigit(s[0]);
    if (s == u"两") n = 2;
    else if (s.size() == 1 && s[0] == u'十') n = 10;
    else if (s.size() == 1 && a >= 0) n = a;
    else if (s.size() == 2 && s[0] == u'十' && chineseDigit(s[1]) >= 1) n = 10 + chineseDigit(s[1]);
    else if (s.size() == 2 && a >= 2 && s[1] == u'十') n = 10 * a;
    else if (s.size() == 2 && a == 0 && chineseDigit(s[1]) >= 1) n = chineseDigit(s[1]);
    else if (s.size() == 3 && a >= 2 && s[1] == u'十' && chineseDigit(s[2]) >= 1) n = 10 * a + chineseDigit(s[2]);
    else return false;
    return true;
}

// An optional minus, then decimal digits (ASCII or full width); nothing else, and it must fit an int.
bool readInteger(std::u16string_view s, int& value) {
    // A long word that ends in no digit is refused at once: the year pass retries ever longer ones.
    if (s.empty() || !isDecimalDigit(s.back())) return false;
    size_t i = 0;
    bool negative = false;
    if (s[0] == u'-' || s[0] == u'－') {
        negative = true;
        i = 1;
    }
    long long v = 0;
    for (; i < s.size(); ++i) {
        int d;
        if (s[i] >= u'0' && s[i] <= u'9') d = s[i] - u'0';
        else if (s[i] >= u'０' && s[i] <= u'９') d = s[i] - u'０';
        else return false;
        v = v * 10 + d;
        if (v > INT_MAX) return false;
    }
    value = static_cast<int>(negative ? -v : v);
    return true;
}

std::u16string u16(const std::string& s) { return text::utf8ToUtf16(s); }

}  // namespace

void MFuzzyInput::cut(int p, int n) {
    text.replace(static_cast<size_t>(p - 1), static_cast<size_t>(n), 1, u' ');
    ++version_;
}

int MFuzzyInput::FindSeparator(int start, int step) const {
    if (step < 0) {
        // The date passes search back from ever later anchors of one text: a table answers them all.
        if (start < 1 || start > length()) return 0;
        if (separatorsVersion_ != version_ || previousSeparator_.size() != text.size() + 1) {
            previousSeparator_.assign(text.size() + 1, 0);
            for (int p = 1; p <= length(); ++p)
                previousSeparator_[static_cast<size_t>(p)] = isSeparator(at(p)) ? p : previousSeparator_[static_cast<size_t>(p - 1)];
            separatorsVersion_ = version_;
        }
        return previousSeparator_[static_cast<size_t>(start)];
    }
    for (int p = start; p >= 1 && p <= length(); p += step)
        if (isSeparator(at(p))) return p;
    return 0;
}

int MFuzzyInput::ScanBackOver(int p, const std::vector<WordList>& list) const {
    int q = p - 1;
    while (q >= 1 && inList(at(q), list)) --q;
    return q + 1;
}

int MFuzzyInput::FindNumberBeforeUnit(const std::u16string& units, int& pos, int& len, std::u16string_view& before) {
    before = {};
    len = 0;
    if (pos < 1) return NotFound;
    int anchor = 0;
    UnitCache& c = unitCache_;
    if (c.units == &units && c.version == version_ && c.from <= pos && (c.found == 0 || c.found >= pos)) {
        anchor = c.found;
    } else {
        const size_t f = pos <= length() ? text.find_first_of(units, static_cast<size_t>(pos - 1)) : std::u16string::npos;
        anchor = f == std::u16string::npos ? 0 : static_cast<int>(f) + 1;
        c = UnitCache{&units, version_, pos, anchor};
    }
    if (anchor == 0) anchor = FindSeparator(pos, 1);
    if (anchor == 0 || (retryUntil_ > 0 && anchor >= retryUntil_)) return NotFound;

    int start = ScanBackOver(anchor, kDigitScanList);
    if (start == anchor) start = ScanBackOver(anchor, kNumeralScanList);
    if (start == anchor) {
        const int sep = FindSeparator(anchor - 1, -1);
        start = sep ? sep + 1 : pos;
    }
    pos = start;
    len = anchor - start + 1;
    if (start >= anchor) return NotFound;
    if (retryUntil_ > 0 && retryAnchors_.find(at(anchor)) == std::u16string_view::npos) return NotFound;
    if (units.find(at(anchor)) == std::u16string::npos && units.find_first_of(u"年月日") != std::u16string::npos) {
        // Ended by a separator: right after a clock hour (2点15, 两点零五, 3点过15, 14:30) it is that hour's
        // minutes, and ended by a colon it is an hour (14:30 6月15日): neither is a year, a month or a day.
        const auto colon = [](char16_t c) { return c == u':' || c == u'：'; };
        int q = start - 1;
        if (q >= 1 && at(q) == u'过') --q;
        if (q >= 1 && (at(q) == u'点' || at(q) == u'时' || (colon(at(q)) && q >= 2 && isDecimalDigit(at(q - 1)))))
            return NotFound;
        if (colon(at(anchor))) return NotFound;
    }
    before = std::u16string_view(text).substr(static_cast<size_t>(start - 1), static_cast<size_t>(anchor - start));
    int v;
    return readInteger(before, v) ? v : NotFound;
}

int MFuzzyInput::FindKeyword(const std::vector<WordList>& list, int& pos, int& len) const {
    for (size_t i = 0; i < list.size(); ++i)
        for (const std::u16string& w : list[i]) {
            const size_t f = text.find(w);
            if (f != std::u16string::npos) {
                pos = static_cast<int>(f) + 1;
                len = static_cast<int>(w.size());
                return static_cast<int>(i);
            }
        }
    return -1;
}

void MFuzzyInput::ParseCalendarWord() {
    info.bLunar = 0;
    info.bLeap = 0;
    int pos, len;
    const int entry = FindKeyword(kCalendarWords, pos, len);
    if (entry < 0) return;
    info.bLunar = entry == 1 ? 1 : 0;
    cut(pos, len);
}

bool MFuzzyInput::ParseCyclicYear(std::u16string_view word, int& year) {
    // The first name in cycle order is the least index of the names the word holds.
    CycleCache& c = cycleCache_;
    if (c.version != version_ || c.start != word.data() || c.scanned > word.size())
        c = CycleCache{version_, word.data(), 0, -1};
    for (size_t k = c.scanned > 0 ? c.scanned - 1 : 0; k + 1 < word.size(); ++k) {
        const int i = cycleIndexOf(word[k], word[k + 1]);
        if (i >= 0 && (c.least < 0 || i < c.least)) c.least = i;
    }
    c.scanned = word.size();
    if (c.least < 0) return false;
    const int Y = appClock().now().year;
    const int cycle = text::floorMod(Y + 6897, 60);
    year = Y - text::floorMod(cycle - c.least, 60);
    return true;
}

bool MFuzzyInput::ParseChineseDigits(std::u16string_view word, int& n) {
    if (word.empty() || word.size() > 9) return false;  // ten digits would not fit
    long long sum = 0, weight = 1;
    for (size_t k = word.size(); k-- > 0; weight *= 10) {
        int digit = -1;
        for (size_t d = 0; d < kChineseDigits.size() && digit < 0; ++d)
            for (const std::u16string& w : kChineseDigits[d])
                if (w[0] == word[k]) digit = static_cast<int>(d);
        if (digit < 0) return false;
        sum += digit * weight;
    }
    n = static_cast<int>(sum);
    return true;
}

int MFuzzyInput::ApplyMinguo(int v) const {
    return v >= 1 && v <= 300 && text.find(u"民国") != std::u16string::npos ? v + 1911 : v;
}

int MFuzzyInput::ParseYear(int& pos, int& len) {
    static const std::u16string unit = u"年";
    std::u16string_view before;
    const int v = FindNumberBeforeUnit(unit, pos, len, before);
    if (v != NotFound) return ApplyMinguo(v);
    int y;
    if (ParseCyclicYear(before, y)) {
        info.bLunar = 1;
        return y;
    }
    if (ParseChineseDigits(before, y)) {
        info.bLunar = 1;
        return ApplyMinguo(y);
    }
    return NotFound;
}

int MFuzzyInput::ParseMonthName(std::u16string_view word) {
    for (size_t m = 0; m < kMonthNames.size(); ++m)
        for (const std::u16string& w : kMonthNames[m])
            if (w == word) return static_cast<int>(m) + 1;
    return 0;
}

int MFuzzyInput::ParseMonth(int& pos, int& len) {
    static const std::u16string unit = u"月";
    std::u16string_view before;
    int m = FindNumberBeforeUnit(unit, pos, len, before);
    // 闰 (or 润) right before a month marks it leap, and a leap month is lunar. 闰 is no scan character: it
    // ends the number or numeral in front of the unit, or stands in the item when the name is none (闰腊月).
    bool leap = false;
    if (m == NotFound) {
        leap = !before.empty() && isLeapMark(before[0]);
        m = ParseMonthName(leap ? before.substr(1) : before);
        if (m == 0) return NotFound;
        info.bLunar = 1;
    }
    if (m < 1 || m > 12) return m;
    if (!leap && pos > 1 && isLeapMark(at(pos - 1))) {
        leap = true;
        --pos;
        ++len;
    }
    if (leap) {
        info.bLunar = 1;
        info.bLeap = 1;
    }
    return m;
}

int MFuzzyInput::ParseDayName(std::u16string_view word) {
    for (int d = 1; d <= 30; ++d)
        for (const std::u16string& w : dayWords(d))
            if (w == word) return d;
    return 0;
}

int MFuzzyInput::ParseDay(int& pos, int& len) {
    static const std::u16string unit = u"日";
    std::u16string_view before;
    const int v = FindNumberBeforeUnit(unit, pos, len, before);
    if (v != NotFound) return v;
    if (const int d = ParseDayName(before)) {
        info.bLunar = 1;
        return d;
    }
    return NotFound;
}

int MFuzzyInput::ParseHour(int& pos, int& len) {
    static const std::u16string units = u"点时";
    std::u16string_view before;
    nextDay_ = false;
    hourUnread_ = false;
    clockHourAt_ = 0;
    int v = FindNumberBeforeUnit(units, pos, len, before);
    // The scan takes in 午 of 下午 before a branch (下午未时).
    if (v == NotFound && before.size() == 2 && before[0] == u'午' && pos >= 2 &&
        std::u16string_view(u"上中下").find(at(pos - 1)) != std::u16string_view::npos &&
        kHourBranches.find(before[1]) != std::u16string::npos) {
        ++pos;
        --len;
        before.remove_prefix(1);
    }
    if (v == NotFound && before.size() == 1) {
        const size_t b = kHourBranches.find(before[0]);
        if (b != std::u16string::npos && !(before[0] == u'午' && EndsHalfDayWord(pos, len)))
            return ReadHalfDayWord(2 * static_cast<int>(b), true, pos, len);
    }
    if (v == NotFound) v = ReadClockNumeral(units, pos, len, before);
    if (v == NotFound) return NotFound;
    v = ReadHalfDayWord(v, false, pos, len);
    if (units.find(at(pos + len - 1)) != std::u16string::npos) {
        clockHourAt_ = pos;
        TakeHourSuffix(pos, len);
    }
    return v;
}

void MFuzzyInput::TakeHourSuffix(int pos, int& len) const {
    if (pos + len <= length() && at(pos + len) == u'钟') ++len;
    if (pos + len <= length() && at(pos + len) == u'整') ++len;
}

int MFuzzyInput::ReadClockNumeral(const std::u16string& units, int& pos, int& len, std::u16string_view before) const {
    // Only before the unit: a numeral before a separator is more often part of a name (李四) than a time.
    if (before.empty() || units.find(at(pos + len - 1)) == std::u16string::npos) return NotFound;
    // The whole run of numerals at the item's end (the scan takes in 午 of 下午 before it): 廿三 is no 三.
    size_t k = before.size();
    while (k > 0 && isNumeralCharacter(before[k - 1])) --k;
    int n;
    if (!readClockNumeral(before.substr(k), n)) return NotFound;
    pos += static_cast<int>(k);
    len -= static_cast<int>(k);
    return n;
}

int MFuzzyInput::ReadHalfDayWord(int hour, bool branch, int& pos, int& len) {
    // The word may stand apart from the number by blanks.
    int q = pos - 1;
    while (q >= 1 && isBlank(at(q))) --q;
    const std::u16string_view head = std::u16string_view(text).substr(0, static_cast<size_t>(std::max(q, 0)));
    for (const HalfDayWord& w : kHalfDayWords) {
        if (!head.ends_with(w.word)) continue;
        // The word belongs to the time: cut with it, so no later pass reads it as a name.
        const int start = q - static_cast<int>(w.word.size()) + 1;
        // A short form apart from the time must stand alone (晚 8点), not end a word (李晚 8点).
        if (w.joined && q != pos - 1 && start > 1 && !isSeparator(at(start - 1))) continue;
        len += pos - start;
        pos = start;
        if (!branch && hour > 12) return hour;
        const int h = branch ? w.readBranch(hour) : w.read(hour);
        if (h < 0) {
            hourUnread_ = w.neverMorning;
            return hour;
        }
        nextDay_ = h >= 24;
        return h % 24;
    }
    return hour;
}

bool MFuzzyInput::EndsHalfDayWord(int pos, int len) const {
    return pos >= 2 && std::u16string_view(u"上中下").find(at(pos - 1)) != std::u16string_view::npos &&
           isSeparator(at(pos + len - 1));
}

void MFuzzyInput::CutLooseHalfDayWords() {
    for (const HalfDayWord& w : kHalfDayWords) {
        if (w.joined) continue;
        for (size_t f = 0; (f = text.find(w.word, f)) != std::u16string::npos;)
            cut(static_cast<int>(f) + 1, static_cast<int>(w.word.size()));
    }
}

bool MFuzzyInput::MoveToNextDay() {
    int16_t* d = info.date;
    if (d[2] == NotFound) return false;
    if (d[0] != NotFound && d[1] != NotFound) return info.bLunar ? MoveToNextLunarDay() : MoveToNextSolarDay();
    // Every month of both calendars has a 28th day (a lunar month of 236 has no 29th).
    if (d[2] < 28) {
        ++d[2];
        return true;
    }
    if (info.bLunar || d[1] == NotFound) return false;
    // A Gregorian month ends alike in every year, but for February's 28th and the year's last day.
    static constexpr int kLongest[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int longest = kLongest[d[1] - 1];
    if (d[1] == 2 && d[2] == 28) return false;
    if (d[2] < longest) {
        ++d[2];
        return true;
    }
    if (d[2] > longest || d[1] == 12) return false;
    ++d[1];
    d[2] = 1;
    return true;
}

namespace {

// The calendar counts years astronomically (0 is 1 BC); the text has no year 0.
int16_t astronomicalYear(int written) { return static_cast<int16_t>(written < 0 ? written + 1 : written); }
int16_t writtenYear(int astronomical) {
    return static_cast<int16_t>(astronomical <= 0 ? astronomical - 1 : astronomical);
}

}  // namespace

bool MFuzzyInput::MoveToNextSolarDay() {
    int16_t* d = info.date;
    MYiDateEx calendar;
    TYiDate date{astronomicalYear(d[0]), d[1], d[2], 0, 0};
    if (!calendar.IsValidSolarDate(&date)) return false;
    calendar.NextDay(&date);
    if (!MYiDateEx::YearInRange(date.year)) return false;
    d[0] = writtenYear(date.year);
    d[1] = date.month;
    d[2] = date.day;
    return true;
}

bool MFuzzyInput::MoveToNextLunarDay() {
    int16_t* d = info.date;
    MYiDateEx calendar;
    TYiDate lunar{astronomicalYear(d[0]), d[1], d[2], 0, 0};
    TYiDate solar, back;
    std::string error;
    if (!calendar.LunarToSolar(&lunar, &solar, info.bLeap != 0, error)) return false;
    calendar.NextDay(&solar);
    if (!MYiDateEx::YearInRange(solar.year)) return false;
    const bool leap = calendar.SolarToLunar(&solar, &lunar);
    // The next day must read back as itself: a thirteenth month, or the second of two months of one
    // number, would be read by the panel as another day.
    if (lunar.month < 1 || lunar.month > 12 || !MYiDateEx::YearInRange(lunar.year) ||
        !calendar.LunarToSolar(&lunar, &back, leap, error) || !(back == solar))
        return false;
    d[0] = writtenYear(lunar.year);
    d[1] = lunar.month;
    d[2] = lunar.day;
    info.bLeap = leap ? 1 : 0;
    return true;
}

int MFuzzyInput::ReadMinutesAfterHour(int pos, int& len) const {
    const std::u16string_view rest = std::u16string_view(text).substr(static_cast<size_t>(pos - 1));
    const size_t k = rest.starts_with(u"过") ? 1 : 0;  // 三点过一刻, 三点过五分
    for (const MinuteWord& w : kMinuteWords)
        if (rest.substr(k).starts_with(w.word)) {
            size_t n = k + w.word.size();
            if (w.word.ends_with(u"刻") && rest.substr(n).starts_with(u"钟")) ++n;
            len = static_cast<int>(n);
            return w.minutes;
        }
    // A number in numerals, or in digits after 过 (the digits of 2点15 are read as any number before a
    // separator), ended by 分 or by a separator.
    size_t e = k;
    while (e < rest.size() && isNumeralCharacter(rest[e])) ++e;
    const bool numerals = e > k;
    if (!numerals && k > 0)
        while (e < rest.size() && isDecimalDigit(rest[e])) ++e;
    const std::u16string_view number = rest.substr(k, e - k);
    int n;
    if (number.empty() || !(numerals ? readClockNumeral(number, n) : readInteger(number, n))) return NotFound;
    if (e < rest.size() && rest[e] == u'分') {
        ++e;
        if (e < rest.size() && rest[e] == u'钟') ++e;
    } else if (e < rest.size() && !isSeparator(rest[e])) {
        return NotFound;
    } else if (numerals && number.size() == 1 && number[0] != u'十') {
        return NotFound;  // 三点五 without 分 says too little: no minutes are read from it
    }
    len = static_cast<int>(e);
    return n;
}

int MFuzzyInput::ParseMinute(int& pos, int& len) {
    static const std::u16string unit = u"分";
    if (info.date[3] != NotFound && clockHourAt_ > 0 && pos == clockHourAt_ + 1)
        if (const int m = ReadMinutesAfterHour(pos, len); m != NotFound) return m;
    std::u16string_view before;
    const int v = FindNumberBeforeUnit(unit, pos, len, before);
    return v != NotFound ? v : ReadClockNumeral(unit, pos, len, before);
}

std::shared_ptr<const MFuzzyInput::PlaceWords> MFuzzyInput::LoadPlaceLists() {
    // The file is read once and again only when it changes; its words are converted once per read.
    static std::mutex mutex;
    static std::shared_ptr<const places::PlaceKeyLists> source;
    static std::shared_ptr<const PlaceWords> words;
    auto keys = places::AllPlaceKeys(places::AddressIniPath());
    std::lock_guard<std::mutex> lock(mutex);
    if (keys == source && words) return words;
    auto lists = std::make_shared<PlaceWords>(places::SectionCount);
    for (int i = 0; i < places::SectionCount; ++i) {
        auto& list = (*lists)[static_cast<size_t>(i)];
        list.push_back(u16(ProvinceTable[i]));
        list.push_back(u16(kProvinceShortNames[i]));
        for (const std::string& key : (*keys)[static_cast<size_t>(i)]) list.push_back(u16(key));
    }
    source = std::move(keys);
    words = lists;
    return lists;
}

void MFuzzyInput::ParsePlace() {
    info.iProv = NotFound;
    info.iCity = NotFound;
    info.addrName.clear();
    const auto lists = LoadPlaceLists();
    int prov = -1;
    std::u16string word;
    for (int i = 0; i < places::SectionCount && prov < 0; ++i) {
        for (size_t n = 0; n < 2; ++n)
            if (const std::u16string& w = (*lists)[static_cast<size_t>(i)][n]; text.find(w) != std::u16string::npos) {
                prov = i;
                word = w;
                break;
            }
    }
    if (prov < 0) return;
    info.iProv = static_cast<int16_t>(prov);
    std::string addr = text::utf16ToUtf8(word);
    cut(static_cast<int>(text.find(word)) + 1, static_cast<int>(word.size()));

    const auto& keys = (*lists)[static_cast<size_t>(prov)];
    for (size_t k = 2; k < keys.size(); ++k) {
        const std::u16string& key = keys[k];
        std::u16string city;
        if (text.find(key) != std::u16string::npos) city = key;
        else if (key.size() > 1 && text.find(key.substr(0, key.size() - 1)) != std::u16string::npos)
            city = key.substr(0, key.size() - 1);
        if (city.empty()) continue;
        info.iCity = static_cast<int16_t>(k - 2);
        addr += text::utf16ToUtf8(city);
        cut(static_cast<int>(text.find(city)) + 1, static_cast<int>(city.size()));
        break;
    }
    info.addrName = text::cutGbk(addr, 300);
}

void MFuzzyInput::ParseName() {
    info.name.clear();
    // The first run of non-separators that is not a sex word standing alone: the sex pass reads that.
    int s = 1, e;
    for (;;) {
        while (s <= length() && isSeparator(at(s))) ++s;
        e = FindSeparator(s, 1);
        if (e == 0) e = length() + 1;
        const std::u16string_view run(text.data() + (s - 1), static_cast<size_t>(e - s));
        if (run.empty() || !isSexWord(run)) break;
        s = e;
    }
    if (e <= s) return;
    nameRun_ = text.substr(static_cast<size_t>(s - 1), static_cast<size_t>(e - s));
    const std::string run = text::utf16ToUtf8(nameRun_);
    if (text::gbkLength(run) <= 20) info.name = run;
    cut(s, e - s);
}

void MFuzzyInput::ParseSex() {
    info.bMale = 1;
    sexNamed = true;
    size_t f = text.find(u'男');
    bool male = true;
    if (f == std::u16string::npos) {
        f = text.find(u'女');
        male = false;
    }
    if (f != std::u16string::npos) {
        const int p = static_cast<int>(f) + 1;
        const bool alone = (p == 1 || isSeparator(at(p - 1))) && (p == length() || isSeparator(at(p + 1)));
        if (alone) {
            info.bMale = male ? 1 : 0;
            cut(p, 1);
            return;
        }
    }
    int pos, len;
    int entry = FindKeyword(kSexKeywords, pos, len);
    if (entry < 0) entry = FindKeyword(kSexWords, pos, len);
    if (entry >= 0) {
        info.bMale = entry == 1 ? 1 : 0;
        cut(pos, len);
        return;
    }
    // A title or word joined to the name (王女士, 张先生, 李四的女儿): the one it ends with names the sex.
    size_t end = 0;
    for (const auto* list : {&kSexKeywords, &kSexWords})
        for (size_t i = 0; i < list->size(); ++i)
            for (const std::u16string& w : (*list)[i])
                if (const size_t f = nameRun_.rfind(w); f != std::u16string::npos && f + w.size() > end) {
                    end = f + w.size();
                    info.bMale = i == 1 ? 1 : 0;
                }
    sexNamed = end > 0;
}

std::string MFuzzyInput::BuildSummary() const {
    std::string s;
    // The sex as the text named it, or none: the panel then keeps the sex it has.
    const std::string sex = !sexNamed ? "" : info.bMale ? "男" : "女";
    if (!info.name.empty()) s += "姓名：" + info.name + (sex.empty() ? "" : "，" + sex) + "\r\n\r\n";
    else if (!sex.empty()) s += "性别：" + sex + "\r\n\r\n";
    std::string date;
    for (int i = 0; i < 5; ++i)
        if (info.date[i] != NotFound)
            date += strfmt("%s%d%s ", i == 1 && info.bLeap ? "闰" : "", info.date[i], kSummaryUnits[i]);
    if (!date.empty()) s += date + (info.bLunar ? "(农历)" : "(公历)") + "\r\n\r\n";
    if (!info.addrName.empty()) s += "地名：" + info.addrName + "\r\n\r\n";
    return s;
}

bool MFuzzyInput::RunDatePass(int field, int& p) {
    using Reader = int (MFuzzyInput::*)(int&, int&);
    struct Pass {
        Reader read;
        int lo, hi;
    };
    static const Pass passes[5] = {{&MFuzzyInput::ParseYear, -4713, 9999},
                                   {&MFuzzyInput::ParseMonth, 1, 12},
                                   {&MFuzzyInput::ParseDay, 1, 31},
                                   {&MFuzzyInput::ParseHour, 0, 23},
                                   {&MFuzzyInput::ParseMinute, 0, 59}};
    // A local copy of the pass: GCC 12 miscompiles the member-pointer call through the array under
    // -fsanitize=bounds.
    const Pass pass = passes[field];
    while (p >= 1 && p <= length()) {
        int n = 0;
        int v = (this->*pass.read)(p, n);
        if (v < pass.lo || v > pass.hi || (field == 0 && v == 0)) v = NotFound;
        info.date[field] = static_cast<int16_t>(v);
        if (v != NotFound) {
            cut(p, n);
            p += 1;
            return true;
        }
        if (n == 0) break;
        p += n;
    }
    return false;
}

std::string MFuzzyInput::Parse(const std::string& input) {
    text = text::utf8ToUtf16(input);
    // The quick-entry window appends a blank so that an item at the very end is ended by a separator; a
    // text read here is read so whatever blanks the user left at its ends.
    const auto blankOrBreak = [](char16_t c) { return isBlank(c) || c == u'\t' || c == u'\r' || c == u'\n'; };
    while (!text.empty() && blankOrBreak(text.back())) text.pop_back();
    size_t lead = 0;
    while (lead < text.size() && blankOrBreak(text[lead])) ++lead;
    text.erase(0, lead);
    text += u' ';
    ++version_;
    nextDay_ = false;
    hourUnread_ = false;
    clockHourAt_ = 0;
    retryUntil_ = 0;
    nameRun_.clear();
    info = TMlInfo{};
    info.bMale = 0;
    info.iProv = info.iCity = 0;
    info.fLong = info.fLat = 0;
    info.iPanStyle = 0;
    // An empty text leaves every date field unread: not found, not 0.
    for (int16_t& f : info.date) f = NotFound;

    ParseCalendarWord();
    int p = 1;
    for (int f = 0; f < 5; ++f) {
        const int from = p;
        // A month or a time not found after the item before may stand before it: 6月15日 1990年, 下午2点
        // 1990年6月15日. Only an item ended by its unit is taken there (or a colon, 14:30 1990年6月15日):
        // a bare number or a name ending in a branch (王午) before the date is no time.
        if (!RunDatePass(f, p) && (f == 1 || f == 3) && from > 1) {
            retryUntil_ = from;
            retryAnchors_ = f == 1 ? u"月" : u"点时:：";
            int q = 1;
            if (RunDatePass(f, q)) p = q;
            retryUntil_ = 0;
        }
        if (p > length()) p = 1;
    }
    // A night hour past midnight whose day cannot be counted is left unread, never put a day early; so is
    // an hour its part-of-day word cannot name.
    if (info.date[3] != NotFound && (hourUnread_ || (nextDay_ && !MoveToNextDay())))
        info.date[3] = info.date[4] = NotFound;
    CutLooseHalfDayWords();
    ParsePlace();
    ParseName();
    ParseSex();
    return BuildSummary();
}
