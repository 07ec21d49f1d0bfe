// The pattern analysis: the notice, 命无正曜, order when several hold, the quoted paragraphs and
// the patterns whose reading was decided here.
#include <gtest/gtest.h>

#include "interpret/NatalReport.h"
#include "interpret/PatternAnalysis.h"
#include "interpret/ReportTexts.h"
#include "tests/interpret/ChartFixture.h"

using namespace rules;

TEST(PatternAnalysis, NoPatternGivesTheNotice) {
    ChartFixture f;  // 天同 alone in the 命宫, the other stars wait in 兄弟
    f.put(TianTong, Ming).build();
    EXPECT_TRUE(HeldPatterns(f.x()).empty());
    RecordingReportPane pane;
    AnalysePatterns(f.x(), pane);
    ASSERT_EQ(pane.lines(), (std::vector<std::string>{"格局分析", "此命没有明显格局。", ""}));
    EXPECT_EQ(pane.rows[0].attr.color, report_color::Red);
    EXPECT_TRUE(pane.rows[0].attr.bold);
}

TEST(PatternAnalysis, SeveralPatternsInTableOrder) {
    // An empty 命宫 flanked by 禄存 and the year's 禄 star (庚: 太阳).
    ChartFixture f;
    f.put(LuCun, XiongDi).put(TaiYang, FuMu).put(TianTong, CaiBo).build();
    EXPECT_EQ(HeldPatterns(f.x()), (std::vector<int>{21, 39}));
    EXPECT_EQ(PatternText(f.x()),
              "【双禄夹命格】：禄存和化禄在邻宫来夹命宫是也。经云：“化禄及禄存夹身命，主富贵”。\r\n\r\n" +
                  KeyedText("patterns", "39") + "\r\n\r\n");
    EXPECT_EQ(KeyedText("patterns", "37"),
              "【明禄暗禄格】：即命宫有化禄（或禄存），而暗合宫有禄存（或化禄）是也。可起“锦上添花”的作用。");
}

// 七杀朝斗 is read without a transformation of 七杀 (none exists); 丹墀桂墀 holds for either light.
TEST(PatternAnalysis, DecidedPatterns) {
    ChartFixture sha(Zi);
    sha.put(QiSha, Ming).put(ZuoFu, CaiBo).put(YouBi, GuanLu).put(WenChang, QianYi).build();
    EXPECT_TRUE(PatternHolds(sha.x(), 17));
    sha.put(WenChang, XiongDi).build();  // two good stars only
    EXPECT_FALSE(PatternHolds(sha.x(), 17));

    ChartFixture sun(Chen);  // 太阳 at 辰 is 庙
    sun.put(TaiYang, Ming).build();
    ASSERT_LE(sun.e.stars[TaiYang].brightness, 2);
    EXPECT_TRUE(PatternHolds(sun.x(), 33));
    ChartFixture moon(You);  // 太阴 at 酉
    moon.put(TaiYin, Ming).build();
    EXPECT_EQ(PatternHolds(moon.x(), 33), moon.e.stars[TaiYin].brightness <= 2);
    ChartFixture off(Wu);
    off.put(TaiYang, Ming).build();
    EXPECT_FALSE(PatternHolds(off.x(), 33));
}

// The flanks and the 六合 palace.
TEST(PatternAnalysis, FlanksAndHiddenPartner) {
    // 命宫 at 寅: its 六合 partner 亥 is the 子女 palace.
    ChartFixture f;
    f.put(LuCun, Ming).put(TianTong, Ming).put(TaiYang, ZiNv).build();  // 庚: 太阳 禄
    EXPECT_TRUE(PatternHolds(f.x(), 37));
    f.put(TaiYang, CaiBo).build();
    EXPECT_FALSE(PatternHolds(f.x(), 37));

    ChartFixture fire(Wu, 7);  // a 午 year pillar for 火铃夹命
    fire.put(HuoXing, XiongDi).put(LingXing, FuMu).put(TianTong, Ming).build();
    EXPECT_TRUE(PatternHolds(fire.x(), 58));
    ChartFixture kong(Zi);  // 天空 in 父母, 地劫 in 兄弟, 命宫 at 子
    kong.put(TianKong, FuMu).put(DiJie, XiongDi).put(TianTong, Ming).put(DiKong, CaiBo).build();
    EXPECT_TRUE(PatternHolds(kong.x(), 59));
}
