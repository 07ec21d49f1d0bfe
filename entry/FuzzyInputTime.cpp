// The free-text parser's hour and minute passes (MFuzzyInput): clock hours in digits and numerals, the
// twelve branches, the part-of-day and day words before them, the minutes in words after them, and the day
// a night hour falls on. The one fact to know first: an hour is read in hours from the midnight that starts
// the day written (24 and on: the next day's), and settled only once every pass has run.
#include <algorithm>

#include "calendar/CalendarDate.h"
#include "entry/FuzzyInput.h"
#include "entry/FuzzyInputWords.h"

using namespace fuzzy;

namespace {

// 寅初 is the first hour of the branch's two (3时), 寅正 the middle one (4时); 子初 is 23时 of the day
// written, 子正 its 0时.
int branchPartHour(size_t branch, char16_t part) {
    const int middle = 2 * static_cast<int>(branch);
    return part == u'正' ? middle : (middle + 23) % 24;
}

bool isBranchPart(char16_t c) { return c == u'初' || c == u'正'; }

}  // namespace

int MFuzzyInput::ParseHour(int& pos, int& len) {
    static const std::u16string units = u"点时";
    std::u16string_view before;
    nextDay_ = false;
    hourUnread_ = false;
    midnightEnd_ = false;
    minutesBefore_ = 0;
    keptWordAt_ = 0;
    clockHourAt_ = 0;
    colonHourAt_ = 0;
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
        if (b != std::u16string::npos && !BranchIsNoHour(pos, len)) {
            // 子时初, 午时正: the branch's first or middle hour.
            const int end = pos + len;
            if (at(end - 1) == u'时' && end <= length() && isBranchPart(at(end))) {
                ++len;
                return ReadHalfDayWord(branchPartHour(b, at(end)), HourKind::Exact, pos, len);
            }
            return ReadHalfDayWord(2 * static_cast<int>(b), HourKind::Branch, pos, len);
        }
    }
    if (v == NotFound) v = ReadClockNumeral(units, pos, len, before);
    if (v == NotFound) return NotFound;
    minutesBefore_ = ReadMinutesBeforeHour(pos, len);
    // 24点 is the midnight that ends the day written.
    midnightEnd_ = v == 24;
    v = ReadHalfDayWord(v, midnightEnd_ ? HourKind::Exact : HourKind::Clock, pos, len);
    if (units.find(at(pos + len - 1)) != std::u16string::npos) {
        clockHourAt_ = pos;
        TakeHourSuffix(pos, len);
    } else if (at(pos + len - 1) == u':' || at(pos + len - 1) == u'：') {
        colonHourAt_ = pos;
    }
    return v;
}

bool MFuzzyInput::ParseBranchPartHour(int& p) {
    for (int q = 1; q < length(); ++q) {
        if (!isBranchPart(at(q + 1))) continue;
        const size_t b = kHourBranches.find(at(q));
        if (b == std::u16string::npos) continue;
        const std::u16string_view head = std::u16string_view(text).substr(0, static_cast<size_t>(q - 1));
        const bool afterWord = std::any_of(std::begin(kHalfDayWords), std::end(kHalfDayWords),
                                           [&](const HalfDayWord& w) { return head.ends_with(w.word); });
        if (!StandsApart(q) && !afterWord) continue;  // 张子正 is a name
        nextDay_ = hourUnread_ = midnightEnd_ = false;
        minutesBefore_ = 0;
        keptWordAt_ = 0;
        clockHourAt_ = 0;
        colonHourAt_ = 0;
        int pos = q, len = 2;
        if (q + 2 <= length() && at(q + 2) == u'时') ++len;  // 寅初时
        info.date[3] = static_cast<int16_t>(ReadHalfDayWord(branchPartHour(b, at(q + 1)), HourKind::Exact, pos, len));
        cut(pos, len);
        p = pos + 1;
        return true;
    }
    return false;
}

void MFuzzyInput::TakeHourSuffix(int pos, int& len) const {
    // 三点五: three o'clock and something; the minutes are left unread (ReadMinutesAfterHour).
    if (pos + len + 1 <= length() && isNumeralCharacter(at(pos + len)) && at(pos + len) != u'十' &&
        isSeparator(at(pos + len + 1))) {
        ++len;
        return;
    }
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

bool MFuzzyInput::BranchIsNoHour(int pos, int len) const {
    if (at(pos) == u'午' && pos >= 2 && std::u16string_view(u"上中下正晌").find(at(pos - 1)) != std::u16string_view::npos)
        return true;
    return isSeparator(at(pos + len - 1)) && !StandsApart(pos);
}

bool MFuzzyInput::StandsApart(int p) const { return p <= 1 || !isNameCharacter(at(p - 1)); }

int MFuzzyInput::DayWordBefore(int p, int& days, bool joined) const {
    int q = p - 1;
    if (q >= 1 && isBlank(at(q)) && std::find(dateBlanks_.begin(), dateBlanks_.end(), q) == dateBlanks_.end()) --q;
    const std::u16string_view head = std::u16string_view(text).substr(0, static_cast<size_t>(std::max(q, 0)));
    for (const NumberWord& d : kDayWords)
        if (head.ends_with(d.word)) {
            const int start = q - static_cast<int>(d.word.size()) + 1;
            if (!StandsApart(start) && !(joined && q == p - 1)) continue;
            days = d.value;
            return start;
        }
    return 0;
}

int MFuzzyInput::ReadHalfDayWord(int hour, HourKind kind, int& pos, int& len) {
    // The word may stand apart from the number by blanks, and by a date read there.
    int q = pos - 1;
    bool acrossDate = false;
    for (; q >= 1 && isBlank(at(q)); --q)
        acrossDate = acrossDate || std::find(dateBlanks_.begin(), dateBlanks_.end(), q) != dateBlanks_.end();
    const std::u16string_view head = std::u16string_view(text).substr(0, static_cast<size_t>(std::max(q, 0)));
    const HalfDayWord* word = nullptr;
    int start = 0, from = 0, days = 0;
    for (const HalfDayWord& w : kHalfDayWords) {
        if (!head.ends_with(w.word)) continue;
        start = q - static_cast<int>(w.word.size()) + 1;
        // A short form apart from the time must stand alone (晚 8点), not end a word (李晚 8点).
        if (w.joined && q != pos - 1 && start > 1 && !isSeparator(at(start - 1))) continue;
        from = DayWordBefore(start, days, q == pos - 1);  // 当天晚上, 次日凌晨: the day word goes with the time
        // Right before the time it is the time's word, even joined to a name (王芳晚上8点).
        if (from == 0 && (q == pos - 1 || StandsApart(start))) from = start;
        if (from == 0) continue;
        word = &w;
        break;
    }
    // The reading in hours from the day's midnight, and whether the word's stretch holds it.
    int h = hour;
    bool held = true;
    if (word && kind == HourKind::Clock && hour > 12) {
        held = !acrossDate || (hour >= word->from && hour <= word->to);  // else read as written
    } else if (word) {
        h = kind == HourKind::Branch ? word->readBranch(hour)
            : kind == HourKind::Exact ? word->first({hour, hour + 24})
                                      : word->read(hour);
        held = h >= 0;
    }
    if (word && !held && acrossDate) {
        keptWordAt_ = start;  // 凌晨 1990年6月15日 14点: the word was not written for this time
        word = nullptr;
        h = hour;
        held = true;
    }
    if (!word) {
        days = 0;
        from = DayWordBefore(pos, days, true);  // 次日8点
    }
    // The words belong to the time: cut with it, so no later pass reads them as a name.
    if (from > 0) {
        len += pos - from;
        pos = from;
    }
    if (!held) {
        hourUnread_ = word->neverMorning || kind == HourKind::Exact;
        return hour % 24;  // taken, to be left unread (凌晨24点) or read as written (上午3点)
    }
    // A clock hour with no word is as written, and one past 23 no hour: the pass refuses it.
    if (kind == HourKind::Clock && ((!word && days == 0) || hour > 23)) return hour;
    h += 24 * days;
    if (h >= 48) {
        hourUnread_ = true;  // 次日晚上2点: no day written holds it
        return hour % 24;
    }
    nextDay_ = h >= 24;
    return h % 24;
}

void MFuzzyInput::CutLooseHalfDayWords() {
    for (const HalfDayWord& w : kHalfDayWords)
        for (size_t f = 0; (f = text.find(w.word, f)) != std::u16string::npos;) {
            const int start = static_cast<int>(f) + 1, end = start + static_cast<int>(w.word.size());
            int days = 0, from = 0;
            if (start != keptWordAt_) {  // a name's, not a time's (凌晨 1990年6月15日 14点)
                from = DayWordBefore(start, days, false);
                if (from == 0 && StandsApart(start)) from = start;
            }
            // A short form is one only standing alone (1990年6月15日晚).
            if (w.joined && end <= length() && !isSeparator(at(end))) from = 0;
            if (from == 0) {
                ++f;
                continue;
            }
            cut(from, end - from);
            f = static_cast<size_t>(from - 1);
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

int MFuzzyInput::WeekdayRead() {
    const int16_t* d = info.date;
    if (info.bLunar || d[0] == NotFound || d[1] == NotFound || d[2] == NotFound) return -1;
    MYiDateEx calendar;
    TYiDate date{astronomicalYear(d[0]), d[1], d[2], 12, 0};
    return calendar.IsValidSolarDate(&date) ? calendar.WeekDay(&date) : -1;
}

void MFuzzyInput::CutWeekdayWords(int weekday) {
    for (const std::u16string_view head : kWeekdayHeads)
        for (size_t f = 0; (f = text.find(head, f)) != std::u16string::npos;) {
            const int start = static_cast<int>(f) + 1, end = start + static_cast<int>(head.size()) + 1;
            const int day = end - 1 <= length() ? weekdayOf(at(end - 1)) : -1;
            bool weekdayWord = day >= 0;
            if (weekdayWord && head == u"周") {
                // After the day read (a year alone has no weekday): right after it, only separators and read
                // items between them, or further on naming its weekday.
                bool rightAfter = false;
                for (int q = start - 1; q >= 1 && isSeparator(at(q)) && !rightAfter; --q)
                    rightAfter = std::find(dateBlanks_.begin(), dateBlanks_.end(), q) != dateBlanks_.end();
                const bool afterDate = std::any_of(dateBlanks_.begin(), dateBlanks_.end(), [&](int q) { return q < start; });
                weekdayWord = info.date[2] != NotFound && StandsApart(start) && end <= length() &&
                              isSeparator(at(end)) && (rightAfter || (afterDate && day == weekday));
            }
            if (!weekdayWord) {
                ++f;
                continue;
            }
            cut(start, end - start);
        }
}

int MFuzzyInput::ReadMinutesAfterHour(int pos, int& len, bool& before) const {
    const std::u16string_view rest = std::u16string_view(text).substr(static_cast<size_t>(pos - 1));
    before = rest.starts_with(u"差");  // 三点差一刻, 三点差五分
    const size_t k = before || rest.starts_with(u"过") ? 1 : 0;  // 三点过一刻, 三点过五分
    for (const NumberWord& w : kMinuteWords)
        if (rest.substr(k).starts_with(w.word)) {
            size_t n = k + w.word.size();
            if (w.word.ends_with(u"刻") && rest.substr(n).starts_with(u"钟")) ++n;
            len = static_cast<int>(n);
            return w.value;
        }
    // A number in numerals, or in digits after 过 or 差 (the digits of 2点15 are read as any number before a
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
    } else if (numerals && number.size() == 1 && number[0] != u'十' && k == 0) {
        return NotFound;  // 三点五 without 分 says too little (三点过五 is 3:05): no minutes are read from it
    }
    len = static_cast<int>(e);
    return n;
}

int MFuzzyInput::ReadMinutesBeforeHour(int& pos, int& len) const {
    // 差 stands a few characters before the hour: 差一刻钟, 差十五分.
    for (int q = pos - 1; q >= 1 && q >= pos - 6; --q) {
        if (at(q) != u'差') continue;
        int n;
        bool before;
        const int m = ReadMinutesAfterHour(q, n, before);
        if (m == NotFound || q + n != pos) return 0;
        len += pos - q;
        pos = q;
        return m;
    }
    return 0;
}

int MFuzzyInput::ParseMinute(int& pos, int& len) {
    const int m = ReadMinutes(pos, len);
    if (m >= 0 && m <= 59) TakeSeconds(pos, len);
    return m;
}

void MFuzzyInput::TakeSeconds(int pos, int& len) const {
    const char16_t end = at(pos + len - 1);
    // A colon after minutes that follow a colon hour (14:30:15); else 30 of 3点 14:30 would read as seconds.
    const bool colon = (end == u':' || end == u'：') && colonHourAt_ > 0 && pos == colonHourAt_ + 1;
    if (!colon && end != u'分') return;
    int e = pos + len;
    const int from = e;
    while (e <= length() && isDecimalDigit(at(e))) ++e;
    const bool digits = e > from;
    if (!digits && !colon)
        while (e <= length() && isNumeralCharacter(at(e))) ++e;
    const std::u16string_view number = std::u16string_view(text).substr(static_cast<size_t>(from - 1), static_cast<size_t>(e - from));
    int n;
    if (number.empty() || number.size() > 3 || !(digits ? readInteger(number, n) : readClockNumeral(number, n)) || n > 59)
        return;
    if (e <= length() && at(e) == u'秒') {
        ++e;
        if (e <= length() && at(e) == u'钟') ++e;
    } else if (!colon || number.size() > 2) {
        return;  // after a colon two digits are the seconds (14:30:15, 14:30:15男); after 分 they need 秒
    }
    len = e - pos;
}

int MFuzzyInput::ReadMinutes(int& pos, int& len) {
    static const std::u16string unit = u"分";
    minutesShort_ = false;
    if (info.date[3] != NotFound && clockHourAt_ > 0 && pos == clockHourAt_ + 1) {
        bool before;
        if (const int m = ReadMinutesAfterHour(pos, len, before); m != NotFound) {
            minutesShort_ = before;
            return m;
        }
    }
    // 14:30男, 14:30出生: the digits after the colon are the minutes, a word joined to them or not.
    if (info.date[3] != NotFound && colonHourAt_ > 0 && pos == colonHourAt_ + 1) {
        int e = pos;
        while (e <= length() && e - pos <= 2 && isDecimalDigit(at(e))) ++e;
        int m;
        if (e > pos && e - pos <= 2 && e <= length() && isNameCharacter(at(e)) &&
            readInteger(std::u16string_view(text).substr(static_cast<size_t>(pos - 1), static_cast<size_t>(e - pos)), m)) {
            len = e - pos;
            return m;
        }
    }
    std::u16string_view before;
    const int v = FindNumberBeforeUnit(unit, pos, len, before);
    return v != NotFound ? v : ReadClockNumeral(unit, pos, len, before);
}

void MFuzzyInput::SettleClockTime() {
    int16_t* d = info.date;
    if (d[3] == NotFound) {
        keptWordAt_ = 0;  // no clock time: a part-of-day word was written for none
        return;
    }
    bool unread = hourUnread_;
    // The minutes before the hour set it back (三点差一刻 is 2:45, 晚上12点差一刻 23:45 of the day written).
    int short_ = minutesShort_ && d[4] != NotFound ? d[4] : 0;
    if (minutesBefore_ > 0) {
        unread = unread || d[4] != NotFound;  // 差一刻三点十分 says two things
        short_ = minutesBefore_;
    }
    if (short_ > 0) {
        const int minutes = (d[3] + (nextDay_ ? 24 : 0)) * 60 - short_;
        unread = unread || minutes < 0;
        nextDay_ = minutes >= 24 * 60;
        d[3] = static_cast<int16_t>(minutes / 60 % 24);
        d[4] = static_cast<int16_t>(minutes % 60);
    } else if (midnightEnd_ && d[4] != NotFound && d[4] != 0) {
        unread = true;  // 24点30分 is no time
    }
    // A night hour past midnight whose day cannot be counted is left unread, never put a day early; so is
    // an hour its part-of-day word cannot name.
    if (unread || (nextDay_ && !MoveToNextDay())) d[3] = d[4] = NotFound;
}
