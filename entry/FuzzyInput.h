// The free-text birth-data parser MFuzzyInput: turns a text about one person (a line copied from a web page,
// a typed note, a form) into a birth-input record and a summary of what it recognised. It works by
// elimination: a fixed sequence of passes, each cutting the item it accepts out of a working copy (leaving
// one blank). Positions count UTF-16 units from 1. The text is read with the blanks at its ends taken off
// and one blank after it, so blanks before or after never change the reading. What the text cannot mean
// one way is left unread, never guessed. Cyclic years are resolved against the year of appClock(); places
// are looked up in dat/address.ini of the program folder. Never throws on any input. The words it reads are
// in entry/FuzzyInputWords.h; the passes of the hour and the minute in entry/FuzzyInputTime.cpp.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "chart/BirthRecord.h"

class MFuzzyInput {
public:
    static constexpr int16_t NotFound = -30000;

    // Parses a UTF-8 text into info and returns the summary ("" when nothing was recognised).
    std::string Parse(const std::string& input);

    std::u16string text;  // the working copy
    TMlInfo info;         // the result: date fields, iProv and iCity NotFound when not given
    // Whether the text named the sex; info.bMale is 1 when it did not, and the panel's sex should stay.
    bool sexNamed = false;

private:
    using WordList = std::vector<std::u16string>;  // alternative words of one table entry

    int length() const { return static_cast<int>(text.size()); }
    char16_t at(int p) const { return text[static_cast<size_t>(p - 1)]; }
    void cut(int p, int n);  // replaces the n characters at p by one blank

    int FindSeparator(int start, int step) const;
    int ScanBackOver(int p, const std::vector<WordList>& list) const;
    // before is a view into text, valid until the next cut.
    int FindNumberBeforeUnit(const std::u16string& units, int& pos, int& len, std::u16string_view& before);
    int FindKeyword(const std::vector<WordList>& list, int& pos, int& len) const;
    // Writes a date of numbers parted by slashes or dots with its units (1990/6/15 and 1990.6.15 as
    // 1990年6月15日, 6/15 as 6月15日), so the passes read it as one; blanks numbers parted by slashes that make
    // no date or one whose order cannot be told (05/06/1990).
    void ReadNumberDates();
    void CutTimeZoneWords();
    void ParseCalendarWord();
    int ParseYear(int& pos, int& len);
    bool ParseCyclicYear(std::u16string_view word, int& year);
    static bool ParseChineseDigits(std::u16string_view word, int& n);
    int ApplyMinguo(int v) const;
    int ParseMonth(int& pos, int& len);
    static int ParseMonthName(std::u16string_view word);
    int ParseDay(int& pos, int& len);
    // A lunar day's name (初五, 廿三, 卅); right after the month read, a lone numeral too (五月五).
    static int ParseDayName(std::u16string_view word, bool afterMonth);
    // Whether a number or numeral ended by no unit (word, at pos) stands right after a month and can be its
    // day (6月30, 五月九): it is then the day, never a year.
    bool IsDayAfterMonth(int pos, std::u16string_view word) const;
    // Whether the item at p follows the month read right after it.
    bool AfterMonth(int p) const;
    // A day joined to the item after it (初五下午3点, 廿三子时, 6月15下午3点, 初五出生): a lunar day's name
    // before a time, or right after the month a day in names, numerals or digits before a time or another
    // item; the day alone is taken (pos and len), the rest read as after a blank.
    int ReadJoinedDay(int& pos, int& len);

    // The hour: a number, a numeral or a branch before 点 or 时 (the number perhaps before a separator).
    enum class HourKind {
        Clock,   // on the 12- or 24-hour clock
        Branch,  // a branch's double hour: 子 is 23 or 0
        Exact,   // one hour of the day: 24点, 寅初, 子正
    };
    int ParseHour(int& pos, int& len);
    // 寅初, 午正, 子初: the first or the middle hour of a branch written without 时, standing apart, read
    // from p when no other hour is written; true when read, p after it.
    bool ParseBranchPartHour(int& p);
    // 钟 and 整 after a clock hour's unit (两点钟, 两点整) go with the hour, and so does a lone numeral
    // that says too little for the minutes (三点五).
    void TakeHourSuffix(int pos, int& len) const;
    // The hour or minute written in Chinese numerals right before its unit, the item cut back to them;
    // NotFound where before holds none.
    int ReadClockNumeral(const std::u16string& units, int& pos, int& len, std::u16string_view before) const;
    // Whether the branch of a bare item (a branch ended by a separator: 张辰, 李英子) is joined to the name
    // before it, or the 午 at pos ends 上午, 中午 or 下午: it is then no hour.
    bool BranchIsNoHour(int pos, int len) const;
    // The hour as a part-of-day word before the number or branch (pos) reads it, the word (and a day word
    // before it) taken into the item; sets nextDay_ when the reading falls after midnight, hourUnread_ when
    // the word cannot name that hour (半夜7点). An hour the stretch of a word of the morning cannot hold stays
    // as written. The word counts standing apart, or right before the time even joined to a name (王芳晚上8点
    // is 王芳 at 20时; 李清晨 1990年6月15日 14点 is 李清晨). A word with a date between it and the time is no
    // word of that time where it cannot hold it (凌晨 1990年6月15日 14点: 凌 is a surname): it stays for the name.
    int ReadHalfDayWord(int hour, HourKind kind, int& pos, int& len);
    // Whether a word starting at p stands apart: first, or after a separator, a read item, a digit, a numeral
    // or a unit, never after a character of a name (李清晨, 赵今晚).
    bool StandsApart(int p) const;
    // Where a day word (当天, 次日) that stands apart starts, ending right before p or a blank before it; 0
    // where none. Joined: the time starts at p, and a day word right before it counts after a name too
    // (王芳次日凌晨2点).
    int DayWordBefore(int p, int& days, bool joined) const;
    // Cuts the part-of-day words no clock time took and that stand apart: they name no hour, and are never
    // the name.
    void CutLooseHalfDayWords();
    // Moves the date found to the next day (a night hour past midnight); false, leaving it, where the
    // date written does not tell which day that is (no day, a month end without the year, no such day).
    bool MoveToNextDay();
    // The weekday (0 Sunday) of the Gregorian date read, -1 where it has none.
    int WeekdayRead();
    // Cuts the weekday words (星期五, 礼拜天; 周五 after the date read, right after it or naming its weekday):
    // they are never the name.
    void CutWeekdayWords(int weekday);
    bool MoveToNextSolarDay();
    bool MoveToNextLunarDay();
    int ParseMinute(int& pos, int& len);
    int ReadMinutes(int& pos, int& len);
    // The seconds joined after the minutes (14:30:15, 14点30分15秒, 三十分十五秒) go with them: the record
    // keeps none, and they are never the name.
    void TakeSeconds(int pos, int& len) const;
    // The minutes right after a clock hour's unit in the words people use: 半, 一刻 to 三刻, minutes in
    // numerals without 分 (两点十五, 两点零五), each perhaps after 过, or after 差 for the minutes before the
    // hour (三点差一刻; before is then set); NotFound where none stands there.
    int ReadMinutesAfterHour(int pos, int& len, bool& before) const;
    // 差一刻 or 差五分 right before the hour (差一刻三点): the minutes, pos and len taken back over them.
    int ReadMinutesBeforeHour(int& pos, int& len) const;
    // The clock time read, set back by the minutes before it, moved past midnight, or left unread where no
    // day or no such time is written (24点30分).
    void SettleClockTime();
    // Per province row: its full name, its short name, then the keys of its section.
    using PlaceWords = std::vector<std::vector<std::u16string>>;
    static std::shared_ptr<const PlaceWords> LoadPlaceLists();
    void ParsePlace();
    // Cuts a form's labels at the head of a word and the words left that name nothing alone; returns where
    // the name's label stood (the name follows it), else 0.
    int CutWordsNamingNothing();
    void ParseName(int labelAt);
    void ParseSex();
    // Runs one date pass from p over the text; true when it took an item.
    bool RunDatePass(int field, int& p);
    std::string BuildSummary() const;

    // The next unit character at or after a position, valid until the text changes (the date passes
    // search forward from ever later positions of the same text).
    struct UnitCache {
        const std::u16string* units = nullptr;
        size_t version = 0;
        int from = 0, found = 0;
    } unitCache_;
    // For each position, the nearest separator at or before it (0: none); built once per text version.
    mutable std::vector<int> previousSeparator_;
    mutable size_t separatorsVersion_ = 0;
    // The least cycle index named in a word that starts where the last one did and only grew: a year
    // pass that fails retries ever longer items from one separator, and must not read them again.
    struct CycleCache {
        size_t version = 0;
        const char16_t* start = nullptr;
        size_t scanned = 0;
        int least = -1;
    } cycleCache_;
    size_t version_ = 0;  // bumped by every cut
    bool nextDay_ = false;  // the hour found lies after the midnight that ends the date written
    bool hourUnread_ = false;  // the hour found is one its part-of-day word cannot name
    bool midnightEnd_ = false;  // the hour found was written 24: it has no minutes
    int minutesBefore_ = 0;  // 差 before the hour (差一刻三点): the minutes it is set back by
    bool minutesShort_ = false;  // the minutes found stand after 差 (三点差一刻)
    // While a pass looks again before where it started (a time before the date, a year after the day):
    // only items ended by the pass's unit (or a colon, for the hour) that start before this position count.
    int retryUntil_ = 0;
    std::u16string_view retryAnchors_;
    int clockHourAt_ = 0;   // where the clock hour just read was cut (its minutes may follow: 三点半), else 0
    int colonHourAt_ = 0;   // where an hour ended by a colon was cut (14:30男), else 0
    std::vector<int> dateBlanks_;  // where the year, month and day read were cut, kept as the text shrinks
    int keptWordAt_ = 0;  // a part-of-day word the hour found was not written for (a name), else 0
    std::u16string nameRun_;  // the word the name pass took, kept or too long: a title in it names the sex
};
