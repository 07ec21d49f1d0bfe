#include "entry/FuzzyInput.h"

#include <algorithm>
#include <climits>
#include <mutex>

#include "calendar/CalendarDate.h"
#include "entry/FuzzyInputWords.h"
#include "entry/PlaceFiles.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/Text.h"
#include "platform/Utf16.h"

using namespace fuzzy;

namespace {

using WordList = std::vector<std::u16string>;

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

// A sex word standing alone is the sex, never the name.
bool isSexWord(std::u16string_view run) {
    if (run == u"男" || run == u"女" || sexOfBirthWord(run) >= 0) return true;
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
        t[30] = {u"三十", u"卅"};
        return t;
    }();
    return days[static_cast<size_t>(d)];
}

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

// A day's 日 or 号 follows its digits or numerals (15日, 初五日, 卅日); after any other character (生日, 出生日期,
// 星期日, 当日) it ends no day, and the day pass looks past it.
bool endsNoDay(std::u16string_view text, size_t f) {
    if (text[f] != u'日' && text[f] != u'号') return false;
    return f == 0 || !(inList(text[f - 1], kDigitScanList) || inList(text[f - 1], kNumeralScanList) || text[f - 1] == u'卅');
}

std::u16string u16(const std::string& s) { return text::utf8ToUtf16(s); }

bool isSlash(char16_t c) { return c == u'/' || c == u'／'; }

// Whether a word is made of words that name nothing alone (出生, 左右出生, 时辰不详), read from its head,
// the longest first.
bool namesNothing(std::u16string_view run) {
    while (!run.empty()) {
        size_t longest = 0;
        for (const std::u16string_view w : kEmptyWords)
            if (w.size() > longest && run.starts_with(w)) longest = w.size();
        if (longest == 0) return false;
        run.remove_prefix(longest);
    }
    return true;
}

// The sex named by the kin word or title a name ends with (王女士之子, 刘先生爱人, 李哥): 1 male, 0 female,
// -1 none (a spouse's word after no sex), -2 where the name ends with none of them.
int sexOfNameEnd(std::u16string_view run) {
    constexpr int kSpouse = 2;
    bool spouse = false;  // the words read so far name the spouse of the one named before them
    for (;;) {
        std::u16string_view best;
        int sex = -2;
        const auto consider = [&](std::u16string_view w, int s) {
            if (w.size() > best.size() && run.ends_with(w)) best = w, sex = s;
        };
        for (const auto* list : {&kSexKeywords, &kSexWords})
            for (size_t i = 0; i < list->size(); ++i)
                for (const std::u16string& w : (*list)[i]) consider(w, i == 1 ? 1 : 0);
        for (const KinWord& k : kKinWords)
            consider(k.word, k.sex == Kin::Male ? 1 : k.sex == Kin::Female ? 0 : kSpouse);
        if (sex == -2) return spouse ? -1 : -2;
        if (sex != kSpouse) return spouse ? 1 - sex : sex;
        // A spouse: the one named right before (刘先生爱人, 李女士的爱人) is the other.
        spouse = !spouse;
        run.remove_suffix(best.size());
        if (run.ends_with(u"的") || run.ends_with(u"之")) run.remove_suffix(1);
    }
}

// Whether a text starts with a time: a part-of-day word (a short one alone or before the hour: 晚8点, 晚),
// perhaps after a day word (当天晚上), a clock hour (3点, 三点, 15:30) or a branch's hour (寅时, 子初).
bool startsWithTime(std::u16string_view r) {
    for (const NumberWord& d : kDayWords)
        if (r.starts_with(d.word)) return startsWithTime(r.substr(d.word.size()));
    for (const HalfDayWord& w : kHalfDayWords)
        if (r.starts_with(w.word)) {
            const std::u16string_view after = r.substr(w.word.size());
            if (!w.joined || after.empty() || isSeparator(after[0])) return true;
            r = after;
            break;
        }
    size_t e = 0;
    while (e < r.size() && isDecimalDigit(r[e])) ++e;
    if (e > 0) return e < r.size() && std::u16string_view(u"点时:：").find(r[e]) != std::u16string_view::npos;
    while (e < r.size() && isNumeralCharacter(r[e])) ++e;
    int n;
    if (e > 0) return e < r.size() && (r[e] == u'点' || r[e] == u'时') && readClockNumeral(r.substr(0, e), n);
    return r.size() >= 2 && kHourBranches.find(r[0]) != std::u16string_view::npos &&
           std::u16string_view(u"时初正").find(r[1]) != std::u16string_view::npos;
}

// Whether the text after a day written joined to it (rest) starts an item of its own: a time, and right
// after the month read also a birth verb, a sex word, 左右 or 前后, a weekday or a province. Where the day's numerals
// and the hour's make one hour (二十三点, 十二点), the whole is that hour, as before.
bool startsAnotherItem(std::u16string_view day, std::u16string_view rest, bool afterMonth) {
    if (startsWithTime(rest)) {
        size_t e = 0;
        while (e < rest.size() && isNumeralCharacter(rest[e])) ++e;
        std::u16string whole(day);
        whole += rest.substr(0, e);
        int n;
        return e == 0 || !std::all_of(day.begin(), day.end(), isNumeralCharacter) || !readClockNumeral(whole, n) ||
               n > 24;
    }
    if (!afterMonth || rest.empty()) return false;
    for (const std::u16string_view w : {u"生", u"男", u"女", u"乾造", u"坤造", u"左右", u"前后"})
        if (rest.starts_with(w)) return true;
    for (const std::u16string_view w : kBirthVerbs)
        if (rest.starts_with(w)) return true;
    for (const std::u16string_view head : kWeekdayHeads)
        if (rest.size() > head.size() && rest.starts_with(head) && weekdayOf(rest[head.size()]) >= 0) return true;
    static const std::vector<std::u16string> provinces = [] {
        std::vector<std::u16string> v;
        for (int i = 0; i < places::SectionCount; ++i) {
            v.push_back(u16(ProvinceTable[i]));
            v.push_back(u16(kProvinceShortNames[i]));
        }
        return v;
    }();
    return std::any_of(provinces.begin(), provinces.end(), [&](const std::u16string& p) { return rest.starts_with(p); });
}

}  // namespace

void MFuzzyInput::cut(int p, int n) {
    text.replace(static_cast<size_t>(p - 1), static_cast<size_t>(n), 1, u' ');
    ++version_;
    // Places marked in the text move with it; one inside the cut is gone.
    const auto follow = [p, n](int& q) {
        if (q >= p + n) q -= n - 1;
        else if (q >= p) q = 0;
    };
    for (int& q : dateBlanks_) follow(q);
    std::erase(dateBlanks_, 0);
    if (keptWordAt_ > 0) follow(keptWordAt_);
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
        size_t f = pos <= length() ? text.find_first_of(units, static_cast<size_t>(pos - 1)) : std::u16string::npos;
        while (f != std::u16string::npos && endsNoDay(text, f)) f = text.find_first_of(units, f + 1);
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
    // Numerals ended by a separator and joined to a name's characters before them are the name's (张三,
    // 王小二, 周五), as a branch is: no year, month or day.
    if (units.find(at(anchor)) == std::u16string::npos && start > 1 && isNameCharacter(at(start - 1)) &&
        std::all_of(text.begin() + (start - 1), text.begin() + (anchor - 1), isNumeralCharacter))
        return NotFound;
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

void MFuzzyInput::ReadNumberDates() {
    if (text.find_first_of(u"/／.") == std::u16string::npos) return;
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        // A run of numbers parted by slashes, or by dots: from a digit to the last digit after a mark.
        size_t e = i;
        while (e < text.size() && isDecimalDigit(text[e])) ++e;
        const bool slashes = e < text.size() && isSlash(text[e]);
        const auto isMark = [slashes](char16_t c) { return slashes ? isSlash(c) : c == u'.'; };
        while (e > i && e < text.size() && (isDecimalDigit(text[e]) || isMark(text[e]))) ++e;
        while (e > i && isMark(text[e - 1])) --e;
        if (e == i) {
            out += text[i++];
            continue;
        }
        const std::u16string_view run = std::u16string_view(text).substr(i, e - i);
        i = e;
        std::vector<std::u16string_view> parts;
        for (size_t k = 0, start = 0; k <= run.size() && parts.size() <= 3; ++k)
            if (k == run.size() || isMark(run[k])) {
                parts.push_back(run.substr(start, k - start));
                start = k + 1;
            }
        if (parts.size() == 1) {
            out += run;
            continue;
        }
        int n[3] = {0, 0, 0};
        bool numbers = parts.size() <= 3;
        for (size_t k = 0; numbers && k < parts.size(); ++k)
            numbers = !parts[k].empty() && parts[k].size() <= 4 && readInteger(parts[k], n[k]);
        // A year has three digits or more; a day and a month written before it tell their order only where
        // one of them is past 12 (15/6/1990, 6/15/1990). Dots part a date only as year, month and day: 8.30
        // may be a time, 2.5 a number.
        const auto longYear = [&](size_t k) { return parts[k].size() >= 3; };
        size_t y = 3, m = 3, d = 3;  // which part is the year, the month and the day (3: none)
        if (!numbers) {
        } else if (parts.size() == 3 && longYear(0)) {
            y = 0, m = 1, d = 2;
        } else if (!slashes) {
        } else if (parts.size() == 2 && longYear(0)) {
            y = 0, m = 1;
        } else if (parts.size() == 2 && !longYear(1)) {
            m = 0, d = 1;
        } else if (parts.size() == 3 && longYear(2) && n[0] > 12 && n[1] <= 12) {
            y = 2, m = 1, d = 0;
        } else if (parts.size() == 3 && longYear(2) && n[1] > 12 && n[0] <= 12) {
            y = 2, m = 0, d = 1;
        }
        if (m < 3 && (n[m] < 1 || n[m] > 12 || (d < 3 && (n[d] < 1 || n[d] > 31)))) m = 3;
        if (m < 3) {
            if (y < 3) out.append(parts[y]).append(u"年");
            out.append(parts[m]).append(u"月");
            if (d < 3) out.append(parts[d]).append(u"日");
        } else if (slashes) {
            out += u' ';  // no date, or one whose day and month cannot be told apart: left unread
        } else {
            out += run;
        }
    }
    text = std::move(out);
    ++version_;
}

void MFuzzyInput::CutTimeZoneWords() {
    for (const std::u16string_view w : kTimeZoneWords)
        for (size_t f = 0; (f = text.find(w, f)) != std::u16string::npos;) cut(static_cast<int>(f) + 1, static_cast<int>(w.size()));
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
    // 6月30 下午3点, 五月九 寅时: a number with no unit right after the month is its day, no year.
    if (len > 0 && at(pos + len - 1) != u'年' && IsDayAfterMonth(pos, before)) return NotFound;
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

int MFuzzyInput::ParseDayName(std::u16string_view word, bool afterMonth) {
    for (int d = 1; d <= 30; ++d)
        for (const std::u16string& w : dayWords(d))
            if (w == word) return d;
    // Right after a month a lone numeral is its day too (五月五日, 五月十).
    if (afterMonth && word.size() == 1) {
        if (word[0] == u'十') return 10;
        return std::max(chineseDigit(word[0]), 0);
    }
    return 0;
}

bool MFuzzyInput::AfterMonth(int p) const {
    // The month's blank is the last date blank: the day pass runs right after the month's.
    return info.date[1] != NotFound && !dateBlanks_.empty() && dateBlanks_.back() == p - 1;
}

bool MFuzzyInput::IsDayAfterMonth(int pos, std::u16string_view word) const {
    if (word.empty() || pos < 2 || at(pos - 1) != u'月') return false;
    // The month before it: 1 to 12 in digits, or a month's name (十二月, 腊月).
    const std::u16string_view head(text.data(), static_cast<size_t>(pos - 2));
    size_t k = head.size();
    while (k > 0 && isDecimalDigit(head[k - 1])) --k;
    int n;
    if (k < head.size()) {
        if (!readInteger(head.substr(k), n) || n < 1 || n > 12) return false;
    } else if (std::none_of(kMonthNames.begin(), kMonthNames.end(), [&](const WordList& e) {
                   return std::any_of(e.begin(), e.end(), [&](const std::u16string& w) { return head.ends_with(w); });
               })) {
        return false;
    }
    if (readInteger(word, n)) return word.size() <= 2 && n >= 1 && n <= 31;
    return ParseDayName(word, true) != 0;
}

int MFuzzyInput::ParseDay(int& pos, int& len) {
    static const std::u16string unit = u"日号";  // 15号 is the 15th
    std::u16string_view before;
    const int v = FindNumberBeforeUnit(unit, pos, len, before);
    if (v != NotFound) return v;
    if (const int d = ParseDayName(before, AfterMonth(pos))) {
        info.bLunar = 1;
        return d;
    }
    return len > 0 ? ReadJoinedDay(pos, len) : NotFound;
}

int MFuzzyInput::ReadJoinedDay(int& pos, int& len) {
    const int anchor = pos + len - 1;
    const int start = FindSeparator(anchor - 1, -1) + 1;
    if (start >= anchor) return NotFound;
    const std::u16string_view item(text.data() + (start - 1), static_cast<size_t>(anchor - start));
    const bool afterMonth = AfterMonth(start);
    // The longest day written first: 二十三子时 is the 23rd, and 初十三点 the 10th at 3时.
    for (size_t k = std::min<size_t>(item.size() - 1, 3); k >= 1; --k) {
        const std::u16string_view day = item.substr(0, k);
        int d = ParseDayName(day, afterMonth);
        const bool digits = d == 0 && afterMonth && std::all_of(day.begin(), day.end(), isDecimalDigit);
        // A day in digits is the whole number written (6月153点 has no 15th).
        if (digits && (isDecimalDigit(item[k]) || !readInteger(day, d) || d < 1 || d > 31)) d = 0;
        // Away from a month, 十一 and 十二 name a month where they stand apart: joined, they stay unread.
        if (d == 0 || (!afterMonth && ParseMonthName(day) != 0)) continue;
        const std::u16string_view rest(text.data() + (start - 1) + k, text.size() - (start - 1) - k);
        if (!startsAnotherItem(day, rest, afterMonth)) continue;
        if (!digits) info.bLunar = 1;
        pos = start;
        len = static_cast<int>(k);
        return d;
    }
    return NotFound;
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

int MFuzzyInput::CutWordsNamingNothing() {
    int labelAt = 0;
    for (int s = 1; s <= length();) {
        if (isSeparator(at(s))) {
            ++s;
            continue;
        }
        int e = FindSeparator(s, 1);
        if (e == 0) e = length() + 1;
        const std::u16string_view run(text.data() + (s - 1), static_cast<size_t>(e - s));
        // A label at the head of a word (性别女, 姓名：王芳): cut, and what follows it is looked at again.
        const Label* label = nullptr;
        for (const Label& l : kLabels)
            if (run.starts_with(l.word) && (!label || l.word.size() > label->word.size())) label = &l;
        if (label) {
            cut(s, static_cast<int>(label->word.size()));
            if (label->name && labelAt == 0) labelAt = s;
            ++s;
        } else if (namesNothing(run)) {
            cut(s, e - s);
            ++s;
        } else {
            s = e;
        }
    }
    return labelAt;
}

void MFuzzyInput::ParseName(int labelAt) {
    info.name.clear();
    // The first run of non-separators that is not a sex word standing alone (the sex pass reads that),
    // after the name's label where the text has one.
    int s = labelAt > 0 ? labelAt : 1, e;
    for (;;) {
        while (s <= length() && isSeparator(at(s))) ++s;
        e = FindSeparator(s, 1);
        if (e == 0) e = length() + 1;
        const std::u16string_view run(text.data() + (s - 1), static_cast<size_t>(e - s));
        if (run.empty() && labelAt > 0) {
            s = 1;  // a label with nothing after it: the first word is the name
            labelAt = 0;
            continue;
        }
        if (run.empty() || !isSexWord(run)) break;
        s = e;
    }
    if (e <= s) return;
    nameRun_ = text.substr(static_cast<size_t>(s - 1), static_cast<size_t>(e - s));
    // 张三生于1990年…: the verb is no part of the name (the list holds a longer verb before one it ends in).
    for (const std::u16string_view w : kBirthVerbs)
        if (nameRun_.size() > w.size() && std::u16string_view(nameRun_).ends_with(w)) {
            nameRun_.resize(nameRun_.size() - w.size());
            break;
        }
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
    for (int s = 1; s <= length();) {  // 寅时生男, 生一女
        int e = FindSeparator(s, 1);
        if (e == 0) e = length() + 1;
        if (const int sex = sexOfBirthWord(std::u16string_view(text).substr(static_cast<size_t>(s - 1), static_cast<size_t>(std::max(e - s, 0)))); sex >= 0) {
            info.bMale = sex;
            cut(s, e - s);
            return;
        }
        s = e + 1;
    }
    int pos, len;
    int entry = FindKeyword(kSexKeywords, pos, len);
    if (entry < 0) entry = FindKeyword(kSexWords, pos, len);
    if (entry >= 0) {
        info.bMale = entry == 1 ? 1 : 0;
        cut(pos, len);
        return;
    }
    // A kin word standing as a word of its own (张三 孙女).
    for (int s = 1; s <= length();) {
        int e = FindSeparator(s, 1);
        if (e == 0) e = length() + 1;
        const std::u16string_view run(text.data() + (s - 1), static_cast<size_t>(std::max(e - s, 0)));
        for (const KinWord& k : kKinWords)
            if (run == k.word && k.sex != Kin::Spouse) {
                info.bMale = k.sex == Kin::Male ? 1 : 0;
                cut(s, e - s);
                return;
            }
        s = e + 1;
    }
    // A title or word joined to the name (王女士, 张先生, 李四的女儿, 王女士之子): the one it ends with names
    // the sex, else the last title in it.
    if (const int sex = sexOfNameEnd(nameRun_); sex != -2) {
        info.bMale = sex == 0 ? 0 : 1;
        sexNamed = sex >= 0;
        return;
    }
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
            if (field <= 2) dateBlanks_.push_back(p);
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
    midnightEnd_ = false;
    minutesBefore_ = 0;
    minutesShort_ = false;
    clockHourAt_ = 0;
    colonHourAt_ = 0;
    retryUntil_ = 0;
    dateBlanks_.clear();
    keptWordAt_ = 0;
    nameRun_.clear();
    info = TMlInfo{};
    info.bMale = 0;
    info.iProv = info.iCity = 0;
    info.fLong = info.fLat = 0;
    info.iPanStyle = 0;
    // An empty text leaves every date field unread: not found, not 0.
    for (int16_t& f : info.date) f = NotFound;

    ReadNumberDates();
    CutTimeZoneWords();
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
        if (f == 3 && info.date[3] == NotFound) {
            int q = 1;
            if (ParseBranchPartHour(q)) p = q;
        }
        if (p > length()) p = 1;
    }
    const int weekday = WeekdayRead();  // of the day written, before a night hour moves it
    SettleClockTime();
    CutLooseHalfDayWords();
    CutWeekdayWords(weekday);
    ParsePlace();
    ParseName(CutWordsNamingNothing());
    ParseSex();
    return BuildSummary();
}
