// The cast as the program runs it: options from dat/set.ini, validation, pillars and luck start from
// the calendar, the cast driver with its report seam, and the feature-test cast.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

#include "ChartFixture.h"
#include "platform/FileIdentity.h"
#include "tests/support/TempAppDir.h"

namespace cn = chart_names;

namespace {

TMlInfo Solar(int y, int m, int d, int h, int mi, bool male = true) {
    TMlInfo p;
    p.name = "张三";
    p.addrName = "北京市";
    p.date[0] = static_cast<int16_t>(y);
    p.date[1] = static_cast<int16_t>(m);
    p.date[2] = static_cast<int16_t>(d);
    p.date[3] = static_cast<int16_t>(h);
    p.date[4] = static_cast<int16_t>(mi);
    p.bMale = male ? 1 : 0;
    return p;
}

TMlInfo Lunar(int y, int m, int d, int h, int mi, bool leap) {
    TMlInfo p = Solar(y, m, d, h, mi);
    p.bLunar = 1;
    p.bLeap = leap ? 1 : 0;
    return p;
}

// The worked chart: 2000-08-16 04:00 Beijing time, female.
TMlInfo Worked() { return Solar(2000, 8, 16, 4, 0, false); }

class ChartCast : public ::testing::Test {
protected:
    void setOptions(const std::string& lines) { home.writeFile("dat/set.ini", "[terav]\r\n" + lines); }
    std::string pillars() {
        const TChartData& c = e.chart;
        return NameOfCycle(c.yearPillar) + NameOfCycle(c.monthPillar) + NameOfCycle(c.dayPillar) +
               NameOfCycle(c.hourPillar);
    }
    TempAppDir home;
    MTeravEx e;
};

TEST_F(ChartCast, OptionsDefaultWithoutFileAndReadAsBytes) {
    e.options.bShowLayer[3] = 1;  // the switches are the session's, never read
    e.LoadSettings();
    const TChartOptions& o = e.options;
    EXPECT_EQ(o.showfu, 1);
    EXPECT_EQ(o.showxiao, 1);
    for (uint8_t v : {o.bZiHua, o.bCellColor, o.bPreSymbol, o.bExplainNeutral, o.bExplainGood, o.bExplainBad})
        EXPECT_EQ(v, 1);
    for (int v : {int(o.tg5), int(o.tg7), int(o.tg9), int(o.tm), int(o.run), int(o.idate), int(o.save), o.ileft,
                  int(o.miaoxian), int(o.iYunLi), int(o.zishi), int(o.iMiaoSymbol)})
        EXPECT_EQ(v, 0);
    EXPECT_EQ(o.bShowLayer[3], 1);
    EXPECT_FALSE(home.readFile("dat/set.ini").size());  // nothing created

    home.writeFile("dat/set.ini",
                   "[terav]\r\nTG7=258\r\ntg5=1\r\nshowfu=x\r\nidate=7\r\niMiaoSymbol=2\r\nzishi=3\r\nileft=400\r\n"
                   "save=1\r\nbZiHua=0\r\nrun=1\r\n[set]\r\nbCellColor=0\r\n");
    e.LoadSettings();
    EXPECT_EQ(o.tg7, 2);    // low eight bits
    EXPECT_EQ(o.tg5, 1);
    EXPECT_EQ(o.showfu, 1); // not a number: default
    EXPECT_EQ(o.idate, 0);  // values no drawing knows read as 0
    EXPECT_EQ(o.iMiaoSymbol, 0);
    EXPECT_EQ(o.zishi, 3);
    EXPECT_EQ(o.ileft, 400);
    EXPECT_EQ(o.run, 1);
    EXPECT_TRUE(e.IsAutoSave());
    EXPECT_EQ(o.bZiHua, 0);
    EXPECT_EQ(o.bCellColor, 0);
}

// The file is read again only when it changed, but any change shows at the next cast: an edit in place
// by another program that keeps the size and sets the modification time back, a file replaced through
// a work file, a removed one. What the program keeps in memory is the file's, never a stale option.
TEST_F(ChartCast, SettingsChangedByAnotherProgramApplyAtTheNextCast) {
    const std::string path = home.dat("set.ini");
    setOptions("tg5=1\r\nshowfu=1\r\n");
    // Once the clock has passed the file's last change, the engine keeps what it read.
    const int64_t written = IdentityOf(path).changeNs;
    while (CurrentTimeNs() <= written) std::this_thread::yield();
    TMlInfo p = Worked();
    ASSERT_TRUE(e.Cast(&p)) << e.lastError;
    EXPECT_EQ(e.options.showfu, 1);
    e.options.showfu = 7;
    ASSERT_TRUE(e.Cast(&p));
    EXPECT_EQ(e.options.showfu, 1);

    struct stat before;
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(home.readFile("dat/set.ini").find("showfu=1") + 7));
        f.put('0');
    }
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    ASSERT_TRUE(e.Cast(&p));
    EXPECT_EQ(e.options.showfu, 0);
    EXPECT_EQ(e.options.tg5, 1);

    // Each change right after the one before, within one tick of the file clock.
    for (const char* value : {"1", "0", "1"}) {
        SCOPED_TRACE(value);
        setOptions(std::string("tg5=1\r\nshowfu=") + value + "\r\n");
        ASSERT_TRUE(e.Cast(&p));
        EXPECT_EQ(e.options.showfu, value[0] - '0');
    }
    ASSERT_EQ(::remove(path.c_str()), 0);
    ASSERT_TRUE(e.Cast(&p));
    EXPECT_EQ(e.options.tg5, 0);
}

TEST_F(ChartCast, RefusedDatesKeepThePreviousChart) {
    const struct { TMlInfo person; const char* error; } rows[] = {
        {Solar(2023, 2, 29, 10, 0), "不存在这个日期"},
        {Solar(1582, 10, 10, 10, 0), "不存在这个日期"},
        {Solar(2023, 13, 1, 10, 0), "不存在这个日期"},
        {Lunar(2024, 5, 1, 10, 0, true), "不存在这个农历日期，无法转换到公历！"},
        {Lunar(2024, 12, 30, 10, 0, false), "不存在这个农历日期，无法转换到公历！"},
        {Lunar(2024, 14, 1, 10, 0, false), "不存在这个农历日期，无法转换到公历！"},
        {Solar(9999, 12, 31, 23, 30), "公、农历正常转换年份在-4713到9999之间"},
    };
    for (const auto& r : rows) {
        MTeravEx fresh;
        EXPECT_FALSE(fresh.Cast(&r.person));
        EXPECT_EQ(fresh.lastError, r.error);
        EXPECT_EQ(fresh.castState, 0);
    }

    TMlInfo w = Worked();
    ASSERT_TRUE(e.Cast(&w)) << e.lastError;
    TChartData before = e.chart;
    std::string summary = e.summaryText;
    TMlInfo refused = Lunar(2024, 5, 1, 10, 0, true);
    EXPECT_FALSE(e.Cast(&refused));
    EXPECT_EQ(e.lastError, "不存在这个农历日期，无法转换到公历！");
    EXPECT_EQ(e.castState, 1);
    EXPECT_EQ(std::memcmp(&before, &e.chart, sizeof before), 0);
    EXPECT_EQ(e.person.date[0], 2000);
    EXPECT_EQ(e.summaryText, summary);
    EXPECT_EQ(e.lunarDate.day, 17);

    // 9999-12-31 23:30 passes under the rules that keep the day.
    setOptions("zishi=2\r\n");
    TMlInfo late = Solar(9999, 12, 31, 23, 30);
    EXPECT_TRUE(e.Cast(&late)) << e.lastError;
}

TEST_F(ChartCast, WorkedChartCast) {
    TMlInfo w = Worked();
    ASSERT_TRUE(e.Cast(&w)) << e.lastError;
    EXPECT_EQ(e.castState, 1);
    EXPECT_EQ(pillars(), "庚辰甲申丙午庚寅");
    EXPECT_EQ(NameOfCycle(e.chart.lunarYearCycle), "庚辰");
    EXPECT_EQ(e.lunarDate.year, 2000);
    EXPECT_EQ(e.lunarDate.month, 7);
    EXPECT_EQ(e.lunarDate.day, 17);
    EXPECT_EQ(e.chartMonth, 7);
    EXPECT_EQ(e.person.bLeap, 0);
    EXPECT_EQ(cn::BranchNames[e.LifeBranch()], std::string("午"));
    EXPECT_EQ(cn::BureauNames[e.chart.bureauIndex], std::string("木三局"));
    EXPECT_EQ(e.chart.termYear, 2000);
    EXPECT_EQ(e.chart.nayin[0], 4);  // 庚辰 白腊金

    // The same chart as built from its lunar data alone.
    MTeravEx ref;
    CastFromPillars(ref, "庚辰", 7, 17, "寅", false);
    for (int r = 0; r < 12; ++r) {
        EXPECT_EQ(e.chart.palaces[r].cycle, ref.chart.palaces[r].cycle);
        EXPECT_EQ(StarsOf(e.chart.palaces[r]), StarsOf(ref.chart.palaces[r]));
        EXPECT_EQ(std::memcmp(e.chart.palaces[r].marks, ref.chart.palaces[r].marks, sizeof ref.chart.palaces[r].marks),
                  0);
        EXPECT_EQ(std::memcmp(&e.chart.ziHua[r], &ref.chart.ziHua[r], sizeof(TZiHuaInfo)), 0);
    }
    EXPECT_EQ(std::memcmp(&e.stars[1], &ref.stars[1], sizeof(TStarInfo) * 30), 0);
    const std::string head =
        "命局简介:\r\n姓名:张三,北京市\r\n公历:2000年8月16日4时0分-星期三(北京时间)\r\n"
              "农历:二○○○年七月十七日寅时\r\n四柱:庚辰年 甲申月 丙午日 庚寅时\r\n"
              "命局:阳女(庚辰)　　木三局(杨柳木)\r\n命宫:午(破军)　　　身宫:戌(文昌)\r\n子年斗君:申\r\n"
              "\r\n四柱：庚辰年　甲申月　丙午日　庚寅时\r\n";
    EXPECT_EQ(e.summaryText.substr(0, head.size()), head);
    // Then the terms around the birth and the luck start (backward to 立秋 for a yang female).
    EXPECT_EQ(e.summaryText.substr(head.size(), 7), "立秋:");
    EXPECT_NE(e.summaryText.find("白露:2000年9月7日"), std::string::npos);
    EXPECT_NE(e.summaryText.find("(公历)。"), std::string::npos);
    EXPECT_EQ(e.summaryText.substr(e.summaryText.size() - 3), "。");

    // Casting the same record again gives the same chart.
    TChartData first = e.chart;
    ASSERT_TRUE(e.Cast(&w));
    EXPECT_EQ(std::memcmp(&first, &e.chart, sizeof first), 0);

    TMlInfo p;
    TChartData c;
    TYiDate solar, lunar;
    e.ExportChart(&p, &c, &solar, &lunar);
    e.ExportChart(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(p.name, "张三");
    EXPECT_EQ(solar.hour, 4);
    EXPECT_EQ(lunar.day, 17);
    uint8_t four[4];
    e.GetFourPillars(four);
    EXPECT_EQ(four[0], CycleOf("庚辰"));
    EXPECT_EQ(four[3], CycleOf("庚寅"));
}

TEST_F(ChartCast, SummaryUnderTrueSolarTime) {
    setOptions("idate=1\r\n");
    TMlInfo w = Worked();
    w.fLong = 116.5f;
    w.addrName = "新疆维吾尔自治区伊犁哈萨克自治州霍城县清水河镇";  // 24 characters
    ASSERT_TRUE(e.Cast(&w));
    const std::string s = e.summaryText;
    EXPECT_EQ(s.substr(0, s.find("\r\n公历")),
              "命局简介:\r\n姓名:张三," + w.addrName + "(经度116:30)");
    EXPECT_NE(s.find("(经度116:30)\r\n公历:2000年8月16日4时0分(北京时间)\r\n公历:2000年8月16日3时"),
              std::string::npos);
    EXPECT_NE(s.find("(真太阳时)\r\n农历:"), std::string::npos);
    MTeravEx::TCenterTexts t = e.ComposeCenterTexts();
    EXPECT_EQ(t.lines[0], "姓名:张三,新疆维吾尔自治区伊犁哈萨克自治(经度116:30)");
    EXPECT_EQ(t.title, "【本命盘-天盘】");

    // Minutes that round to 60 carry into the degrees; a west longitude keeps its degrees.
    const struct { float lon; const char* text; } rows[] = {
        {120.9999f, "(经度121:0)"}, {-73.5f, "(经度-73:30)"}, {0.25f, "(经度0:15)"}, {-0.5f, "(经度-0:30)"}};
    for (const auto& r : rows) {
        e.person.fLong = r.lon;
        EXPECT_NE(e.ComposeCenterTexts().lines[0].find(r.text), std::string::npos) << r.text;
    }
    setOptions("idate=0\r\n");
    ASSERT_TRUE(e.Cast(&w));
    EXPECT_EQ(e.ComposeCenterTexts().lines[0], "姓名:张三,新疆维吾尔自治区伊犁哈萨克自治州霍城县清");
}

TEST_F(ChartCast, LateHourRulesOnADay) {
    // 2000-01-07 is a 甲子 day.
    const struct { int zishi; const char* day; const char* hour; int lunarDay; } rows[] = {
        {0, "乙丑", "丙子", 2}, {1, "乙丑", "甲子", 2}, {2, "甲子", "丙子", 1}, {3, "甲子", "甲子", 1}};
    for (const auto& r : rows) {
        setOptions("zishi=" + std::to_string(r.zishi) + "\r\n");
        TMlInfo p = Solar(2000, 1, 7, 23, 10);
        ASSERT_TRUE(e.Cast(&p));
        EXPECT_EQ(NameOfCycle(e.chart.dayPillar), r.day) << r.zishi;
        EXPECT_EQ(NameOfCycle(e.chart.hourPillar), r.hour) << r.zishi;
        EXPECT_EQ(e.chart.hourCycle, e.chart.hourPillar);
        // 2000-01-07 is lunar 1999-12-01.
        EXPECT_EQ(e.lunarDate.day, r.lunarDay) << r.zishi;
    }
}

TEST_F(ChartCast, TimeCorrectionMovesTheDayNotTheYear) {
    // Local mean time 90 degrees east is two hours behind: 00:20 becomes 22:20 the day before.
    setOptions("idate=2\r\n");
    TMlInfo p = Solar(2000, 1, 7, 0, 20);
    p.fLong = 90.0f;
    ASSERT_TRUE(e.Cast(&p));
    EXPECT_EQ(e.enteredDate.day, 7);
    EXPECT_EQ(e.solarDate.day, 6);
    EXPECT_EQ(e.solarDate.hour, 22);
    EXPECT_EQ(NameOfCycle(e.chart.dayPillar), "癸亥");
    EXPECT_EQ(e.lunarDate.day, 30);  // lunar 1999-11-30
    TYiDate entered{2000, 1, 7, 0, 20};
    EXPECT_DOUBLE_EQ(e.birthJd, e.calendar.DateToJd(&entered));
}

TEST_F(ChartCast, LeapMonthBirth) {
    // 2023-03-22 begins the leap second month of 2023; day 20 of it is 2023-04-10.
    const struct { int run, day, month; } rows[] = {{0, 20, 3}, {1, 20, 2}, {2, 20, 3}, {2, 10, 2}};
    for (const auto& r : rows) {
        setOptions("run=" + std::to_string(r.run) + "\r\n");
        TMlInfo p = Lunar(2023, 2, r.day, 8, 0, true);
        ASSERT_TRUE(e.Cast(&p)) << e.lastError;
        EXPECT_EQ(e.person.bLeap, 1);
        EXPECT_EQ(e.chartMonth, r.month) << "run " << r.run << " day " << r.day;
    }
}

TEST_F(ChartCast, YearAndMonthChangeTogetherAtLiChun) {
    TYiDate lichun{};
    e.calendar.GetJieQiTime(2023, 2, true, &lichun);
    ASSERT_EQ(lichun.day, 4);
    TMlInfo before = Solar(2023, 2, 4, lichun.hour, lichun.minute - 1);
    ASSERT_TRUE(e.Cast(&before));
    EXPECT_EQ(NameOfCycle(e.chart.yearPillar) + NameOfCycle(e.chart.monthPillar), "壬寅癸丑");
    EXPECT_EQ(e.chart.termYear, 2022);
    TMlInfo at = Solar(2023, 2, 4, lichun.hour, lichun.minute);
    ASSERT_TRUE(e.Cast(&at));
    EXPECT_EQ(NameOfCycle(e.chart.yearPillar) + NameOfCycle(e.chart.monthPillar), "癸卯甲寅");
    EXPECT_EQ(e.chart.termYear, 2023);
    // In every year the minute of 立春 opens both the year and the 寅 month.
    for (int year = 1950; year <= 2050; ++year) {
        e.calendar.GetJieQiTime(year, 2, true, &lichun);
        TMlInfo p = Solar(year, lichun.month, lichun.day, lichun.hour, lichun.minute);
        ASSERT_TRUE(e.Cast(&p));
        EXPECT_EQ(e.chart.termYear, year);
        EXPECT_EQ(e.chart.monthPillar % 12, 3) << year;
        EXPECT_EQ(e.luckMinutes >= 0, true);
    }
    // Between 立春 and the lunar new year (2021: 02-03 and 02-12) the pillar is a year ahead of the stars.
    TMlInfo gap = Solar(2021, 2, 8, 12, 0);
    ASSERT_TRUE(e.Cast(&gap));
    EXPECT_EQ(NameOfCycle(e.chart.yearPillar), "辛丑");
    EXPECT_EQ(NameOfCycle(e.chart.lunarYearCycle), "庚子");
}

// Whole minutes between two moments given to the minute.
long long MinutesBetween(MTeravEx& e, TYiDate a, TYiDate b) {
    TYiDate a0 = a, b0 = b;
    a0.hour = a0.minute = b0.hour = b0.minute = 0;
    long long days = std::llround(e.calendar.DateToJd(&b0) - e.calendar.DateToJd(&a0));
    return days * 1440 + (b.hour * 60 + b.minute) - (a.hour * 60 + a.minute);
}

TEST_F(ChartCast, LuckMinutesAreWholeMinutesToTheJie) {
    int checked = 0;
    for (int i = 0; i < 120; ++i) {
        TMlInfo p = Solar(1990 + i / 12, i % 12 + 1, 1 + (i * 7) % 28, (i * 5) % 24, (i * 13) % 60, i % 2);
        ASSERT_TRUE(e.Cast(&p));
        TYiDate prev{}, next{};
        MYiDateEx::JdToDate(e.prevJieJd, &prev);
        MYiDateEx::JdToDate(e.nextJieJd, &next);
        TYiDate birth = e.enteredDate;
        bool forward = p.bMale ? e.chart.yearPillar % 2 == 1 : e.chart.yearPillar % 2 == 0;
        long long expect = forward ? MinutesBetween(e, birth, next) : MinutesBetween(e, prev, birth);
        EXPECT_EQ(e.luckMinutes, expect) << i;
        EXPECT_GE(e.luckMinutes, 0);
        ++checked;
    }
    EXPECT_EQ(checked, 120);
}

TEST_F(ChartCast, LuckStartByMethod) {
    TMlInfo w = Worked();
    ASSERT_TRUE(e.Cast(&w));
    // Exactly 4320 minutes are one year: the date moves one year on.
    e.ComputeLuckStart(4320);
    EXPECT_EQ(e.chart.luckStartDate[0], 2001);
    EXPECT_EQ(e.chart.luckStartDate[1], 8);
    EXPECT_EQ(e.chart.luckStartDate[2], 16);
    EXPECT_EQ(e.chart.luckStartAge, 2);
    // 4319 minutes: 11 months 29 days, counted on from 2001-07-16 through the end of July.
    e.ComputeLuckStart(4319);
    EXPECT_EQ(e.chart.luckStartDate[0], 2001);
    EXPECT_EQ(e.chart.luckStartDate[1], 8);
    EXPECT_EQ(e.chart.luckStartDate[2], 14);

    // Whole days to the jie (民间简算): 0..4 days age 1, 5..7 age 2, 8..10 age 3.
    setOptions("iYunLi=2\r\n");
    ASSERT_TRUE(e.Cast(&w));
    const TYiDate born = e.enteredDate;
    for (int days = 0; days <= 10; ++days) {
        TYiDate jie = born;
        jie.hour = 2;
        double jd = e.calendar.DateToJd(&jie) - days;  // backward: the jie lies before the birth
        e.ComputeDayLuckStart(0, jd);
        int expect = days < 5 ? 1 : (days - 5) / 3 + 2;
        EXPECT_EQ(e.chart.luckStartAge, expect) << days;
    }
    TYiDate lichun{};
    e.calendar.GetJieQiTime(2000 + e.chart.luckStartAge - 1, 2, true, &lichun);
    EXPECT_EQ(e.chart.luckStartDate[1], lichun.month);
    EXPECT_EQ(e.chart.luckStartDate[2], lichun.day);
    EXPECT_NE(e.summaryText.find("(立春)后开始起运。"), std::string::npos);

    // 农历精算 keeps a lunar date.
    setOptions("iYunLi=1\r\n");
    ASSERT_TRUE(e.Cast(&w));
    TYiDate solar{e.chart.luckStartDate[0], e.chart.luckStartDate[1], e.chart.luckStartDate[2], 12, 0};
    TYiDate back{};
    std::string err;
    EXPECT_TRUE(e.calendar.LunarToSolar(&solar, &back, false, err));
    EXPECT_NE(e.summaryText.find("(农历)。"), std::string::npos);

    // 盲派: a year of 金 纳音 (庚辰 白腊金) changes luck at 处暑 16:01.
    setOptions("iYunLi=3\r\n");
    ASSERT_TRUE(e.Cast(&w));
    TYiDate chushu{};
    e.calendar.GetJieQiTime(e.chart.luckStartDate[0], 8, false, &chushu);
    EXPECT_EQ(e.chart.luckStartDate[1], chushu.month);
    EXPECT_EQ(e.chart.luckStartDate[2], chushu.day);
    EXPECT_GE(e.chart.luckStartDate[0], 2000);
    EXPECT_NE(e.summaryText.find("(处暑当日申时)"), std::string::npos);

    setOptions("iYunLi=9\r\n");
    ASSERT_TRUE(e.Cast(&w));
    EXPECT_EQ(e.chart.luckStartAge, 0);
    EXPECT_EQ(e.chart.luckStartDate[0], 0);
}

// Records which report steps ran and what they saw.
class RecordingReport : public IChartReport {
public:
    void SetOptions(const TChartOptions& o) override { log += "options "; }
    void BuildPalaceAnalysis(MTeravEx& e) override { log += e.stars[1].starId == 1 ? "analysis " : "analysis? "; }
    void ExplainNatal(MTeravEx& e) override { log += e.summaryText.empty() ? "natal? " : "natal "; }
    void ExplainPeriods(MTeravEx& e) override { log += "periods "; }
    void BuildDecadeTimeline(MTeravEx& e) override { log += "timeline"; }
    std::string log;
};

TEST_F(ChartCast, ReportStepsRunInOrderAfterTheDrawing) {
    auto report = std::make_unique<RecordingReport>();
    RecordingReport* r = report.get();
    e.SetReport(std::move(report));
    TMlInfo bad = Solar(2023, 2, 30, 0, 0);
    EXPECT_FALSE(e.Cast(&bad));
    EXPECT_EQ(r->log, "");
    TMlInfo w = Worked();
    ASSERT_TRUE(e.Cast(&w));
    EXPECT_EQ(r->log, "options analysis natal periods timeline");
}

TEST_F(ChartCast, RecastRedoesMarksOnly) {
    TMlInfo w = Worked();
    ASSERT_TRUE(e.Cast(&w));
    e.selBranch = 3;
    e.selFlags[3] = 1;
    const int16_t extra[4] = {1, 2, 3, 4};
    e.ApplySiHua(6, extra);
    setOptions("tg7=1\r\n");
    e.Recast();
    EXPECT_EQ(e.selBranch, -1);
    EXPECT_EQ(e.selFlags[3], 0);
    // 庚 with tg7 1: 太阴 科 (仆役), 天同 忌 (疾厄); the star index keeps the cast's view.
    EXPECT_EQ(e.chart.palaces[7].marks[0].kind, 3);
    EXPECT_EQ(e.chart.palaces[5].marks[0].kind, 4);
    EXPECT_EQ(e.chart.palaces[3].marks[1].kind, 0);
    EXPECT_EQ(e.stars[8].natalHuaIndex, 3);
}

TEST_F(ChartCast, FeatureTestLeavesTheShownChartAlone) {
    TMlInfo w = Worked();
    ASSERT_TRUE(e.Cast(&w));
    TChartData shown = e.chart;
    TChartCondition any;
    TMlInfo other = Solar(1985, 3, 3, 15, 30);
    EXPECT_TRUE(e.CastAndMatch(&other, &any));
    TChartCondition branchOnly;
    branchOnly.palaceBranch = 4;
    EXPECT_TRUE(e.CastAndMatch(&other, &branchOnly));
    TMlInfo bad = Solar(2023, 2, 30, 0, 0);
    EXPECT_FALSE(e.CastAndMatch(&bad, &any));
    EXPECT_EQ(std::memcmp(&shown, &e.chart, sizeof shown), 0);
    EXPECT_EQ(e.person.date[0], 2000);
    EXPECT_EQ(e.castState, 1);

    // The worked chart: 庚 year (index 6), 寅 hour (2); 紫微 in 命宫 on 午 (6); body palace 官禄 holds 廉贞.
    const struct { int16_t stem, hour, palace, star, branch; bool match; } rows[] = {
        {6, 2, 0, 0, 6, true},       {5, 100, 100, 100, 100, false}, {100, 3, 100, 100, 100, false},
        {100, 100, 0, 0, 5, false},  {100, 100, 12, 5, 100, true},   {100, 100, 12, 0, 100, false},
        {100, 100, 0, 100, 5, true}, {100, 100, 4, 25, 2, true},
    };
    for (const auto& r : rows) {
        TChartCondition c{r.stem, r.hour, r.palace, r.star, r.branch};
        EXPECT_EQ(e.CastAndMatch(&w, &c), r.match) << r.stem << " " << r.hour << " " << r.palace << " " << r.star;
    }
}

// The last day of every month a user can enter (-4713..9999 as written) casts, and the day after it is
// refused as no such date. Among them April of -4694, July of -4627 and September of -1846 (astronomical),
// once refused for a difference of Julian days just short of their length. The lengths come from the leap
// rules: Julian before 1582-10-15, Gregorian from then on.
TEST_F(ChartCast, EveryMonthEndCasts) {
    auto lastDay = [](int year, int month) {
        static const int common[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const bool leap = year < 1582 ? (year % 4 + 4) % 4 == 0 : (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        return common[month - 1] + (month == 2 && leap ? 1 : 0);
    };
    int failures = 0;
    for (int year = -4712; year <= 9999 && failures < 20; ++year)
        for (int month = 1; month <= 12; ++month) {
            const int last = lastDay(year, month);
            TMlInfo end = Solar(year, month, last, 12, 0), after = Solar(year, month, last + 1, 12, 0);
            const bool cast = e.Cast(&end) && e.enteredDate == TYiDate{end.date[0], end.date[1], end.date[2], 12, 0};
            const bool refused = !e.Cast(&after) && e.lastError == "不存在这个日期";
            if (!cast || !refused) {
                ++failures;
                ADD_FAILURE() << year << "-" << month << "-" << last << (cast ? "" : " not cast")
                              << (refused ? "" : ", the day after not refused");
            }
        }
}

}  // namespace
