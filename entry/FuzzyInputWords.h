// The words and characters the free-text parser (MFuzzyInput) reads around a birth's date and time, each
// with what it says: the parts of the day, the minutes written in words, kin words and titles, the words
// that name nothing and a form's labels. The rules live here as tables; entry/FuzzyInput.cpp and
// entry/FuzzyInputTime.cpp hold the code that reads them. Words are UTF-16, as the parser's working copy.
#pragma once

#include <climits>
#include <initializer_list>
#include <string_view>

namespace fuzzy {

// Tab, CR and LF separate too: a pasted text of several lines must never put a line break into a name; 、
// and the semicolons part the items of a list, slashes the parts of a date (1990/6/15).
inline constexpr std::u16string_view kSeparators = u" ,.\"()[]\u3000，。“（）【】—-:：*#=\t\r\n、；;/／";

inline bool isSeparator(char16_t c) {
    if (c >= u'\u3400' && c < u'\uA000') return false;  // ideographs, the bulk of a text, answered at once
    return kSeparators.find(c) != std::u16string_view::npos;
}
inline bool isBlank(char16_t c) { return c == u' ' || c == u'\u3000'; }
inline bool isDecimalDigit(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'０' && c <= u'９'); }

inline constexpr std::u16string_view kChineseDigitChars = u"〇一二三四五六七八九";
inline int chineseDigit(char16_t c) {
    if (c == u'○' || c == u'零') return 0;
    const size_t d = kChineseDigitChars.find(c);
    return d == std::u16string_view::npos ? -1 : static_cast<int>(d);
}
inline bool isNumeralCharacter(char16_t c) {
    return chineseDigit(c) >= 0 || std::u16string_view(u"十两廿").find(c) != std::u16string_view::npos;
}

// A character a name is written with: none of a separator, a digit, a numeral or a date's or a time's unit.
// A word after one is joined to a name (李清晨, 张辰); after the others it stands apart (三点, 15日下午).
inline bool isNameCharacter(char16_t c) {
    return !isSeparator(c) && !isDecimalDigit(c) && !isNumeralCharacter(c) &&
           std::u16string_view(u"年月日号时点分").find(c) == std::u16string_view::npos;
}

// The hour or minute of a clock time in Chinese numerals: 两, 零 to 九, 十 to 十九, 二十 to 九十九 with its
// units, and 零 before a digit (三点零五分).
inline bool readClockNumeral(std::u16string_view s, int& n) {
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
inline bool readInteger(std::u16string_view s, int& value) {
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

inline constexpr std::u16string_view kHourBranches = u"子丑寅卯辰巳午未申酉戌亥";  // 子 0, 丑 2 ... 亥 22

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
// day's (晚子时 and 夜里子时 are 23时, 早子时 0时, 晚上丑时 the next day's 2时). An hour that names one
// hour of the day exactly (24点, 寅初, 子正) reads as that hour or the same hour of the next day, whichever
// the stretch holds, and is left unread where it holds neither.
// 晚, 早 and 夜 are the short forms of 晚上, 早上 and 夜里 (晚8点), and 当晚, 今夜, 今早 and their like are read
// as the word they end in. A longer word stands before any word it ends in (下半夜 before 半夜).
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
inline constexpr HalfDayWord kHalfDayWords[] = {
    {u"凌晨", 0, 6, false, false, false},   {u"早上", 4, 10, false, false, false},
    {u"早晨", 4, 10, false, false, false},  {u"清晨", 4, 10, false, false, false},
    {u"上午", 5, 12, false, false, false},  {u"中午", 11, 15, true, true, false},
    {u"下午", 12, 24, true, true, false},   {u"午后", 12, 24, true, true, false},
    {u"傍晚", 16, 23, false, true, false},  {u"黄昏", 16, 23, false, true, false},
    {u"晚上", 17, 28, false, true, false},  {u"晚间", 17, 28, false, true, false},
    {u"夜里", 18, 29, false, true, false},  {u"夜间", 18, 29, false, true, false},
    {u"深夜", 19, 29, false, true, false},  {u"上半夜", 18, 24, false, true, false},
    {u"前半夜", 18, 24, false, true, false}, {u"下半夜", 24, 29, false, true, false},
    {u"后半夜", 24, 29, false, true, false}, {u"半夜", 21, 29, false, true, false},
    {u"午夜", 23, 27, false, true, false},  {u"子夜", 23, 27, false, true, false},
    {u"当晚", 17, 28, false, true, false},  {u"今晚", 17, 28, false, true, false},
    {u"昨晚", 17, 28, false, true, false},  {u"夜晚", 17, 28, false, true, false},
    {u"当夜", 18, 29, false, true, false},  {u"今夜", 18, 29, false, true, false},
    {u"昨夜", 18, 29, false, true, false},  {u"今早", 4, 10, false, false, false},
    {u"清早", 4, 10, false, false, false},  {u"黎明", 3, 7, false, false, false},
    {u"拂晓", 3, 7, false, false, false},   {u"破晓", 3, 7, false, false, false},
    {u"正午", 11, 13, true, true, false},   {u"晌午", 11, 14, true, true, false},
    {u"晚", 17, 28, false, true, true},     {u"早", 4, 10, false, false, true},
    {u"夜", 18, 29, false, true, true}};

// A word and the number it says.
struct NumberWord {
    std::u16string_view word;
    int value;
};

// A day named before a part-of-day word or a clock time (当天晚上8点, 次日凌晨2点), in days after the day
// written.
inline constexpr NumberWord kDayWords[] = {{u"当天", 0}, {u"当日", 0}, {u"那天", 0}, {u"那日", 0}, {u"这天", 0},
                                        {u"是日", 0}, {u"同日", 0}, {u"次日", 1}, {u"翌日", 1}, {u"第二天", 1},
                                        {u"隔天", 1}};

// Right after a clock hour's unit, the minutes some write in words (三点半, 三点一刻, 三点过一刻, 三点差一刻).
inline constexpr NumberWord kMinuteWords[] = {{u"半", 30},  {u"一刻", 15}, {u"二刻", 30}, {u"两刻", 30}, {u"三刻", 45},
                                              {u"1刻", 15}, {u"2刻", 30},  {u"3刻", 45},  {u"１刻", 15}, {u"２刻", 30},
                                              {u"３刻", 45}};

// Kin words and terms of address. Ending a name (王女士之子, 刘先生的母亲, 李哥) or standing as a word of its
// own they name the person's sex, the word that ends the name winning over a title before it: the case is
// the relative's. A spouse's word of either sex (爱人, 老伴) names the sex opposite to the one named right
// before it (刘先生爱人 is his wife, 李女士的爱人 her husband), and none alone. Single characters are only
// those that end no common given name of the other sex (弟 is left out: 招弟 and 来弟 are girls' names).
enum class Kin { Female, Male, Spouse };
struct KinWord {
    std::u16string_view word;
    Kin sex;
};
inline constexpr KinWord kKinWords[] = {
    // Children and grandchildren.
    {u"之子", Kin::Male}, {u"长子", Kin::Male}, {u"次子", Kin::Male}, {u"独子", Kin::Male}, {u"幼子", Kin::Male},
    {u"犬子", Kin::Male}, {u"公子", Kin::Male}, {u"孙子", Kin::Male}, {u"外孙", Kin::Male}, {u"孙儿", Kin::Male},
    {u"侄子", Kin::Male}, {u"侄儿", Kin::Male}, {u"外甥", Kin::Male}, {u"女婿", Kin::Male},
    {u"之女", Kin::Female}, {u"长女", Kin::Female}, {u"次女", Kin::Female}, {u"独女", Kin::Female},
    {u"幼女", Kin::Female}, {u"小女", Kin::Female}, {u"千金", Kin::Female}, {u"闺女", Kin::Female},
    {u"孙女", Kin::Female}, {u"外孙女", Kin::Female}, {u"侄女", Kin::Female}, {u"外甥女", Kin::Female},
    {u"儿媳", Kin::Female}, {u"媳妇", Kin::Female}, {u"孙媳", Kin::Female},
    // The written forms after 之 or 的 (张先生之妻, 王女士之孙): alone these characters end given names too.
    {u"之妻", Kin::Female}, {u"的妻", Kin::Female}, {u"之夫", Kin::Male}, {u"的夫", Kin::Male},
    {u"之孙", Kin::Male}, {u"的孙", Kin::Male}, {u"之媳", Kin::Female},
    {u"的媳", Kin::Female}, {u"之婿", Kin::Male}, {u"的婿", Kin::Male}, {u"之弟", Kin::Male},
    {u"的弟", Kin::Male},
    // Spouses and partners.
    {u"丈夫", Kin::Male}, {u"老公", Kin::Male}, {u"前夫", Kin::Male}, {u"未婚夫", Kin::Male}, {u"男友", Kin::Male},
    {u"男朋友", Kin::Male}, {u"妻子", Kin::Female}, {u"老婆", Kin::Female}, {u"前妻", Kin::Female},
    {u"未婚妻", Kin::Female}, {u"女友", Kin::Female}, {u"女朋友", Kin::Female}, {u"爱人", Kin::Spouse},
    {u"老伴", Kin::Spouse}, {u"配偶", Kin::Spouse}, {u"伴侣", Kin::Spouse}, {u"对象", Kin::Spouse},
    // Parents, parents-in-law and grandparents.
    {u"父亲", Kin::Male}, {u"之父", Kin::Male}, {u"爸爸", Kin::Male}, {u"爸", Kin::Male}, {u"公公", Kin::Male},
    {u"岳父", Kin::Male}, {u"丈人", Kin::Male}, {u"继父", Kin::Male}, {u"养父", Kin::Male}, {u"义父", Kin::Male},
    {u"爷爷", Kin::Male}, {u"爷", Kin::Male}, {u"外公", Kin::Male}, {u"姥爷", Kin::Male}, {u"祖父", Kin::Male},
    {u"母亲", Kin::Female}, {u"之母", Kin::Female}, {u"妈妈", Kin::Female}, {u"妈", Kin::Female},
    {u"婆婆", Kin::Female}, {u"婆", Kin::Female}, {u"岳母", Kin::Female}, {u"丈母娘", Kin::Female},
    {u"继母", Kin::Female}, {u"养母", Kin::Female}, {u"义母", Kin::Female}, {u"奶奶", Kin::Female},
    {u"外婆", Kin::Female}, {u"姥姥", Kin::Female}, {u"祖母", Kin::Female},
    // Brothers, sisters, uncles and aunts, and the words for them by address.
    {u"哥", Kin::Male}, {u"兄", Kin::Male}, {u"弟弟", Kin::Male}, {u"表弟", Kin::Male}, {u"堂弟", Kin::Male},
    {u"小弟", Kin::Male}, {u"胞弟", Kin::Male}, {u"姐夫", Kin::Male}, {u"妹夫", Kin::Male}, {u"叔", Kin::Male},
    {u"伯", Kin::Male}, {u"舅", Kin::Male}, {u"姑父", Kin::Male}, {u"姨父", Kin::Male}, {u"姨夫", Kin::Male},
    {u"小伙", Kin::Male}, {u"小伙子", Kin::Male}, {u"老头", Kin::Male}, {u"男人", Kin::Male},
    {u"姐", Kin::Female}, {u"妹", Kin::Female}, {u"嫂", Kin::Female}, {u"嫂子", Kin::Female},
    {u"弟媳", Kin::Female}, {u"姨", Kin::Female}, {u"姑", Kin::Female}, {u"婶", Kin::Female},
    {u"舅妈", Kin::Female}, {u"舅母", Kin::Female}, {u"伯母", Kin::Female}, {u"娘", Kin::Female},
    {u"姑娘", Kin::Female}, {u"老太", Kin::Female}, {u"女人", Kin::Female}};

// What 生 (or 生一) says was born, written after the date or the hour (寅时生男, 生一女, 生一子): the sex,
// never the name.
inline constexpr KinWord kBornChildWords[] = {{u"男", Kin::Male},    {u"女", Kin::Female},   {u"子", Kin::Male},
                                              {u"男孩", Kin::Male},  {u"女孩", Kin::Female}, {u"儿子", Kin::Male},
                                              {u"女儿", Kin::Female}};
// The sex a word of them names (1 male, 0 female), -1 where the word is none.
inline int sexOfBirthWord(std::u16string_view run) {
    if (!run.starts_with(u"生")) return -1;
    run.remove_prefix(1);
    if (run.starts_with(u"一")) run.remove_prefix(1);
    for (const KinWord& k : kBornChildWords)
        if (run == k.word) return k.sex == Kin::Male ? 1 : 0;
    return -1;
}

// Words around a date or a time that name nothing: a run of them alone is never the name (出生, 生于, 时分,
// 左右, 时辰不详, 当天 ...). Single characters only where no one is called so.
inline constexpr std::u16string_view kEmptyWords[] = {
    u"出生", u"生", u"出生于", u"生于", u"出生在", u"生在", u"出世", u"诞生", u"生人", u"于", u"在", u"是", u"为",
    u"的", u"时分", u"多", u"多钟", u"来钟", u"左右", u"前后", u"大约", u"大概", u"约", u"时辰", u"时间", u"不详",
    u"不明", u"未知", u"不知", u"时辰不详", u"当天", u"当日", u"那天", u"那日", u"这天", u"是日", u"同日",
    u"当地时间", u"真太阳时", u"民国", u"公元", u"生日", u"生辰", u"日期", u"地点", u"出生日期", u"出生时间",
    u"出生时辰", u"出生地", u"出生地点"};

// Ending a name (张三生于1990年6月15日), these are no part of it; a longer word stands before one it ends in.
inline constexpr std::u16string_view kBirthVerbs[] = {u"出生于", u"出生在", u"诞生于", u"生于", u"生在", u"出生",
                                                      u"出世", u"诞生"};

// A form's labels (姓名：王芳 性别：女 出生日期：…), at the head of a word: they are read as labels, never the
// name, and what follows a name's label is the name.
struct Label {
    std::u16string_view word;
    bool name;
};
inline constexpr Label kLabels[] = {
    {u"姓名", true},       {u"名字", true},      {u"命主", true},       {u"案主", true},       {u"客户", true},
    {u"性别", false},      {u"出生日期", false}, {u"出生时间", false},  {u"出生时辰", false},  {u"出生地点", false},
    {u"出生地", false},    {u"出生年月日", false}, {u"出生年月", false}, {u"生日", false},      {u"生辰", false},
    {u"日期", false},      {u"时间", false},     {u"时辰", false},      {u"地点", false}};

// A weekday written by the date (星期五, 礼拜天, 周日): the head, then the day, Sunday first (天 is 日 too). It
// names no one; but 周 is a surname (周一, 周五 are names), so 周 and a day count only after the date read:
// right after it (1990年6月15日 周一), or further on naming its weekday. Before the date, where a name is
// written, they are a name.
inline constexpr std::u16string_view kWeekdayHeads[] = {u"星期", u"礼拜", u"周"};
inline constexpr std::u16string_view kWeekdayDays = u"日一二三四五六天";
inline int weekdayOf(char16_t c) {
    const size_t d = kWeekdayDays.find(c);
    return d == std::u16string_view::npos ? -1 : static_cast<int>(d % 7);
}

// Names of a time zone: no place (北京时间 is no birthplace) and no name.
inline constexpr std::u16string_view kTimeZoneWords[] = {u"北京标准时间", u"北京时间"};

}  // namespace fuzzy
