// The period report: the 1990 sample's headings and blocks in the pane, the stars' period paragraphs
// with their GBK length threshold, and year rows that repeat a sentence by design.
#include <gtest/gtest.h>

#include <algorithm>

#include "interpret/ChartReport.h"
#include "interpret/NatalReport.h"
#include "interpret/PeriodReport.h"
#include "interpret/ReportTexts.h"
#include "platform/IniFile.h"
#include "tests/interpret/ChartFixture.h"
#include "tests/support/TempAppDir.h"

using namespace rules;

namespace {

TMlInfo LunarBirth(int year, int month, int day, int hour, bool male) {
    TMlInfo p;
    p.bLunar = 1;
    p.date[0] = static_cast<int16_t>(year);
    p.date[1] = static_cast<int16_t>(month);
    p.date[2] = static_cast<int16_t>(day);
    p.date[3] = static_cast<int16_t>(hour);
    p.bMale = male ? 1 : 0;
    return p;
}

// Lunar 1990-02-15, 丑 hour, male: 命宫 戊寅, body palace at 辰 (福德), 土五局.
TMlInfo Sample1990() {
    TMlInfo p = LunarBirth(1990, 2, 15, 2, true);
    p.name = "样本";
    return p;
}

bool StartsWith(const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; }

// Period tables in which no star stands in a layer's life palace and no stem turns anything.
TPeriodTables QuietTables() {
    TPeriodTables t;
    for (TStarPeriodFlag& f : t.starPeriodFlags) f = {PuYi, PuYi, -1, -1, {}};
    for (int k = 0; k < 4; ++k) t.decadeHuaStars[k] = t.yearHuaStars[k] = 0;
    return t;
}

}  // namespace

class PeriodReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        e.SetReport(std::make_unique<MTeravReport>());
        e.AttachView(nullptr, &pane, 12, "宋体", 1);
        TMlInfo p = Sample1990();
        ASSERT_TRUE(e.Cast(&p)) << e.lastError;
        lines = pane.lines();
        start = std::find(lines.begin(), lines.end(), "【1岁流年:1990年庚午，壬午(官禄宫)，小限:辰】");
        ASSERT_NE(start, lines.end());
    }
    const RecordingReportPane::Line* row(const std::string& text) const {
        for (const auto& r : pane.rows)
            if (r.text == text) return &r;
        return nullptr;
    }
    TempAppDir dir;
    RecordingReportPane pane;
    MTeravEx e;
    std::vector<std::string> lines;
    std::vector<std::string>::iterator start;
};

TEST_F(PeriodReportTest, SampleHeadingsAndBlocks) {
    ASSERT_EQ(e.chart.bureau, 5);
    const std::vector<std::string> period(start, lines.end());
    const auto count = [&](const char* part) {
        return std::count_if(period.begin(), period.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
    };
    EXPECT_EQ(count("岁流年:"), 5 + 99);
    EXPECT_EQ(count("步大限:"), 10);
    for (const char* h : {"第一步大限:戊寅(命宫)，管1994-2003年(5-14岁)", "【5岁流年:1994年甲戌，丙戌(财帛宫)，小限:申】",
                          "第二步大限:己卯(父母宫)，管2004-2013年(15-24岁)",
                          "【11岁流年:2000年庚辰，庚辰(福德宫-身宫)，小限:寅】", "第十步大限:丁亥(子女宫)，管2084-2093年(95-104岁)"})
        EXPECT_EQ(std::count(period.begin(), period.end(), h), 1) << h;
    // The first decade heading comes between the year blocks of ages 4 and 5, the last year block is S + 99.
    auto decade = std::find(period.begin(), period.end(), "第一步大限:戊寅(命宫)，管1994-2003年(5-14岁)");
    auto year4 = std::find_if(period.begin(), period.end(), [](auto& l) { return StartsWith(l, "【4岁流年:"); });
    auto year5 = std::find_if(period.begin(), period.end(), [](auto& l) { return StartsWith(l, "【5岁流年:"); });
    EXPECT_TRUE(year4 < decade && decade < year5);
    EXPECT_TRUE(StartsWith(*(decade + 1), "※")) << "the decade's transformations follow its heading";
    EXPECT_TRUE(StartsWith(*(year5 + 1), "※"));
    EXPECT_NE(std::find_if(period.begin(), period.end(), [](auto& l) { return StartsWith(l, "【104岁流年:2093年"); }),
              period.end());
    // The year line of 甲: 廉贞 禄, 破军 权, 武曲 科, 太阳 忌, each in its palace counted from the flow year.
    EXPECT_TRUE(StartsWith(*(year5 + 1), "※廉贞化禄在")) << *(year5 + 1);
    // Relation lines and the legend.
    EXPECT_GT(std::count_if(period.begin(), period.end(), [](auto& l) { return StartsWith(l, "　○"); }), 0);
    for (const std::string& l : period)
        if (StartsWith(l, "　○")) {
            EXPECT_EQ(l.substr(l.size() - 3), "。") << l;
        }
    EXPECT_EQ(period.back(), "[提示：命=本命，限=大限，流=流年。●=中性断语，★=吉利断语，☆=不利断语]");
    EXPECT_EQ(period[period.size() - 2], "");
    EXPECT_EQ(pane.caret, 0);
    // Headings: decades blue and bold, years red.
    const auto* d = row("第二步大限:己卯(父母宫)，管2004-2013年(15-24岁)");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->attr.color, report_color::Blue);
    EXPECT_TRUE(d->attr.bold);
    const auto* y = row("【5岁流年:1994年甲戌，丙戌(财帛宫)，小限:申】");
    ASSERT_TRUE(y);
    EXPECT_EQ(y->attr.color, report_color::Red);
    // Afterwards the engine describes the last age.
    EXPECT_EQ(e.chart.age, 104);
}

TEST_F(PeriodReportTest, EveryDecadeMenuLineFindsItsHeading) {
    std::vector<std::string> menu;
    e.ListDecades(menu);
    ASSERT_EQ(menu.size(), 11u);
    const std::string all = pane.text();
    EXPECT_NE(all.find("1岁流年:"), std::string::npos);
    for (size_t i = 1; i < menu.size(); ++i) {
        const std::string key = menu[i].substr(0, menu[i].find("："));
        EXPECT_NE(all.find(key), std::string::npos) << key;
    }
}

// A birth before 1 AD shows its years without a year 0.
TEST(PeriodReport, YearsBeforeTheEraSkipYearZero) {
    EXPECT_EQ(ShownPeriodYear(0), -1);
    EXPECT_EQ(ShownPeriodYear(-5), -6);
    EXPECT_EQ(ShownPeriodYear(1), 1);
    TempAppDir dir;
    RecordingReportPane pane;
    MTeravEx e;
    e.SetReport(std::make_unique<MTeravReport>());
    e.AttachView(nullptr, &pane, 12, "宋体", 1);
    TMlInfo p;
    p.date[0] = -10;
    p.date[1] = 6;
    p.date[2] = 1;
    p.date[3] = 12;
    ASSERT_TRUE(e.Cast(&p)) << e.lastError;
    const std::string all = pane.text();
    EXPECT_EQ(all.find("岁流年:0年"), std::string::npos);
    EXPECT_NE(all.find("岁流年:-1年"), std::string::npos);
    EXPECT_NE(all.find("岁流年:1年"), std::string::npos);
}

TEST(PeriodReport, StarParagraphsAndTheirThreshold) {
    // 太阳 at 卯 and 紫微 with 天机 elsewhere; a 丙 birth year.
    ChartFixture f(Yin, 3);
    f.put(TaiYang, FuMu).put(ZiWei, FuQi).put(TianJi, FuQi).build();
    ASSERT_EQ(f.e.stars[TaiYang].branch, Mao);
    TPeriodTables t = QuietTables();
    RuleContext x = f.x();
    x.period = &t;
    // Line (p - 1) * 11 + s: 卯酉 is pair 4, 丙 is 3, so line 36.
    std::vector<std::string> mx = {"[TaiYang]"};
    for (int i = 1; i <= 66; ++i) mx.push_back(i == 36 ? "  凡丙年生人，日照雷门。 " : "x" + std::to_string(i));
    mx.push_back("[end]");
    EXPECT_EQ(ExplainStarInPeriodPalace(x, mx, 1), "") << "太阳 is not in the flow-year palace";
    t.starPeriodFlags[TaiYang].yearOffset = 0;
    EXPECT_EQ(ExplainStarInPeriodPalace(x, mx, 1), "流年宫位于卯、酉，太阳入此二宫，则在此期间：凡丙年生人，日照雷门。");
    EXPECT_EQ(ExplainStarInPeriodPalace(x, mx, 0), "");
    t.starPeriodFlags[TaiYang].decadeOffset = 0;
    EXPECT_TRUE(StartsWith(ExplainStarInPeriodPalace(x, mx, 0), "大限宫位于卯、酉"));

    // At least 10 GBK bytes: four Chinese characters are 8 (12 in UTF-8) and stand for no text.
    for (auto [line, kept] : {std::pair{"凡乙", false}, std::pair{"一二三四", false}, std::pair{"123456789", false},
                              std::pair{"一二三四五", true}}) {
        mx[36] = line;
        EXPECT_EQ(ExplainStarInPeriodPalace(x, mx, 1).empty(), !kept) << line;
    }

    // Two stars in the palace: two paragraphs, 紫微 first, added as one neutral sentence.
    mx = {"[Terav]"};
    for (int i = 1; i <= 66; ++i) mx.push_back("凡某年生人，紫微" + std::to_string(i));
    mx.insert(mx.end(), {"[end]", "[TianJi]"});
    for (int i = 1; i <= 66; ++i) mx.push_back("凡某年生人，天机" + std::to_string(i));
    mx.push_back("[end]");
    t.starPeriodFlags[ZiWei].yearOffset = t.starPeriodFlags[TianJi].yearOffset = 0;
    t.starPeriodFlags[TaiYang].yearOffset = PuYi;
    const std::string both = ExplainStarInPeriodPalace(x, mx, 1);
    const int line = (f.e.stars[ZiWei].branch % 6 == 0 ? 5 : f.e.stars[ZiWei].branch % 6 - 1) * 11 + 3;
    EXPECT_EQ(both, "流年宫位于子、午，紫微入此二宫，则在此期间：凡某年生人，紫微" + std::to_string(line) +
                        "\r\n流年宫位于子、午，天机入此二宫，则在此期间：凡某年生人，天机" + std::to_string(line));
    TChartOptions o;
    MExplainFilter filter;
    filter.SetOptions(&o);
    const std::string year = ExplainYear(x, filter, mx);
    EXPECT_NE(year.find("　●" + both + "\r\n"), std::string::npos) << "one neutral sentence of two lines: " << year;
}

// 太阴 in the flow year's 子女 palace: Y14 (ages 20..49) and Y22 (18..55) tell the same sentence.
TEST(PeriodReport, DaughterSentenceByAge) {
    ChartFixture f;
    f.build();
    TPeriodTables t = QuietTables();
    t.starPeriodFlags[TaiYin].yearOffset = ZiNv;
    RuleContext x = f.x();
    x.period = &t;
    TChartOptions o;
    MExplainFilter filter;
    filter.SetOptions(&o);
    const std::string sentence = "太阴入流年子女宫，定生女。";
    for (auto [age, times] : {std::pair{30, 2}, std::pair{19, 1}, std::pair{56, 0}}) {
        f.e.chart.age = static_cast<int16_t>(age);
        const std::string text = ExplainYear(x, filter, {});
        size_t n = 0;
        for (size_t at = text.find(sentence); at != std::string::npos; at = text.find(sentence, at + 1)) ++n;
        EXPECT_EQ(n, size_t(times)) << age;
    }
    // With 太阳 there too, only the year range of Y22 remains.
    t.starPeriodFlags[TaiYang].yearOffset = ZiNv;
    f.e.chart.age = 30;
    std::vector<FiredRow> trace;
    ExplainYear(x, filter, {}, &trace);
    EXPECT_EQ(Ids(trace), (std::vector<std::string>{"Y22"}));
}

// TY4 is a neutral sentence: in the year block it stands with the ● lines and follows the neutral
// switch, while TY3, which always holds with it, stays unfavourable.
TEST(PeriodReport, TanLangWithLianZhenAtSiHaiIsNeutral) {
    TempAppDir dir;
    const std::string ty3 = "　☆贪狼与廉贞同入流年宫，主其人在该年交际繁忙，易陷于酒色是非，钱财进出频繁。";
    const std::string ty4 = "　●贪狼与廉贞在巳、亥同入流年宫者，在此期间交际应酬机会多，少回家。在此期间所遇的困扰，多与酒色财气有关。";
    // Lunar 1961-06-10, 辰 hour, male: 廉贞 and 贪狼 together at 亥, so the 癸亥 year 1983 (age 23)
    // puts the flow-year palace on them.
    const TMlInfo p = LunarBirth(1961, 6, 10, 8, true);
    // The year block of 1983 as the pane shows it, with the explanation switches as given.
    auto block = [&](int neutral, int bad) {
        IniFile set(dir.dat("set.ini"));
        set.WriteInteger("terav", "bExplainNeutral", neutral);
        set.WriteInteger("terav", "bExplainBad", bad);
        RecordingReportPane pane;
        MTeravEx e;
        e.SetReport(std::make_unique<MTeravReport>());
        e.AttachView(nullptr, &pane, 12, "宋体", 1);
        EXPECT_TRUE(e.Cast(&p)) << e.lastError;
        EXPECT_EQ(e.stars[TanLang].branch, Hai);
        EXPECT_EQ(e.stars[LianZhen].branch, Hai);
        const std::vector<std::string> lines = pane.lines();
        auto at = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return StartsWith(l, "【23岁流年:1983年癸亥"); });
        EXPECT_NE(at, lines.end());
        if (at == lines.end()) return std::vector<std::string>{};
        auto end = std::find_if(at + 1, lines.end(), [](const std::string& l) { return StartsWith(l, "【"); });
        return std::vector<std::string>(at, end);
    };
    auto position = [](const std::vector<std::string>& b, const std::string& line) {
        return std::find(b.begin(), b.end(), line) - b.begin();
    };
    const std::vector<std::string> all = block(1, 1);
    ASSERT_LT(position(all, ty4), position(all, ty3)) << "neutral lines come before unfavourable ones";
    ASSERT_LT(position(all, ty3), static_cast<long>(all.size()));
    const std::vector<std::string> noNeutral = block(0, 1), noBad = block(1, 0);
    EXPECT_EQ(position(noNeutral, ty4), static_cast<long>(noNeutral.size()));
    EXPECT_LT(position(noNeutral, ty3), static_cast<long>(noNeutral.size()));
    EXPECT_LT(position(noBad, ty4), static_cast<long>(noBad.size()));
    EXPECT_EQ(position(noBad, ty3), static_cast<long>(noBad.size()));
}
