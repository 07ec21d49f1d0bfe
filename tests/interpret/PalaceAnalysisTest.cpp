// The per-palace analysis and the predicates of the rule notation, on hand-built charts.
#include <gtest/gtest.h>

#include "tests/interpret/ChartFixture.h"

using namespace rules;

// The fixture's default chart is a 庚午 year with the 命宫 at 寅: palace stems 戊寅 己丑 戊子 丁亥
// 丙戌 乙酉 甲申 癸未 壬午 辛巳 庚辰 己卯 by role.
TEST(PalaceAnalysis, GroupCountsAndPairs) {
    ChartFixture f;
    f.put(DiKong, CaiBo).put(DiJie, CaiBo).put(TianKong, CaiBo).put(HongLuan, CaiBo).put(TianMa, CaiBo);
    f.put(QingYang, GuanLu).put(TuoLuo, Ming).build();
    const TPalaceAnalysis& p = f.a.palaceAnalysis[CaiBo];
    EXPECT_EQ(p.kongCount, 2);    // 地空 and 天空; 地劫 is no void
    EXPECT_EQ(p.shaCount, 2);     // 地空 counts as evil as well
    EXPECT_EQ(p.taoHuaCount, 1);
    EXPECT_EQ(p.jiCount, 1);
    // The 命宫's squares are 命 财 迁 官.
    const TSquareAnalysis& s = f.a.squareAnalysis[Ming];
    EXPECT_EQ(s.kongSum, 2);
    EXPECT_EQ(s.shaSum, 4);
    EXPECT_EQ(s.siShaCount, 2);
    EXPECT_TRUE(s.pairJieKong && s.pairYangTuo);
    EXPECT_FALSE(s.pairChangQu || s.pairHuoLing);
    EXPECT_TRUE(s.has[DiJie - 15] && s.has[TianMa - 15] && !s.has[WenChang - 15]);
    EXPECT_FALSE(f.a.squareAnalysis[XiongDi].pairJieKong);
    // One of a pair in the squares is not the pair.
    f.put(TuoLuo, XiongDi).build();
    EXPECT_FALSE(f.a.squareAnalysis[Ming].pairYangTuo);
    EXPECT_EQ(f.a.squareAnalysis[Ming].siShaCount, 1);
}

TEST(PalaceAnalysis, FlankAndPresenceFlags) {
    ChartFixture f;
    f.put(ZuoFu, XiongDi).put(YouBi, FuMu).put(TianXing, QianYi).put(TianFu, GuanLu).build();
    EXPECT_EQ(f.a.palaceAnalysis[Ming].zuoYouJia, 1);
    EXPECT_TRUE(f.x().flank(Ming, YouBi, ZuoFu));
    EXPECT_EQ(f.a.palaceAnalysis[XiongDi].zuoYouJia, 0);
    EXPECT_TRUE(f.a.squareAnalysis[Ming].hasTianXing && f.a.squareAnalysis[Ming].hasTianFu);
    EXPECT_FALSE(f.a.squareAnalysis[XiongDi].hasTianXing);
    f.put(YouBi, XiongDi).build();  // both on one side
    EXPECT_EQ(f.a.palaceAnalysis[Ming].zuoYouJia, 0);
}

// A star in R+6 is in the squares of R, R+2, R+6 and R+10, and of no other palace.
TEST(PalaceAnalysis, StarInFourSquares) {
    ChartFixture f;
    f.put(SanTai, QianYi).build();
    for (int r = 0; r < 12; ++r) {
        SCOPED_TRACE(r);
        bool want = r == Ming || r == FuQi || r == QianYi || r == FuDe;
        EXPECT_EQ(StarInFourSquares(f.e.chart, SanTai, r), want);
        EXPECT_EQ(f.a.squareAnalysis[r].hasSanTai != 0, want);
    }
    EXPECT_TRUE(StarInPalace(f.e.chart, SanTai, QianYi));
    EXPECT_FALSE(StarInPalace(f.e.chart, SanTai, Ming));
}

// Transformations: where the birth year and each palace's stem send them, and the square counts.
TEST(PalaceAnalysis, TransformationsAndSelfTransformation) {
    ChartFixture f;  // 庚: 太阳 禄, 武曲 权, 天同 科, 太阴 忌
    // 迁移 is 甲申: 廉贞 禄, 破军 权, 武曲 科, 太阳 忌; 太阳 there turns 忌 by its own palace.
    f.put(TaiYang, QianYi).put(LianZhen, ZiNv).put(PoJun, FuDe).put(WuQu, Ming).build();
    EXPECT_EQ(f.a.natalHuaRoles[Lu], QianYi);
    EXPECT_EQ(f.a.natalHuaRoles[Quan], Ming);
    EXPECT_EQ(f.a.natalHuaRoles[Ji], XiongDi);  // 太阴 waits in 兄弟
    uint8_t out[4] = {99, 99, 99, 99};
    FindTransformPalaces(f.e, QianYi, out);
    EXPECT_EQ(out[Lu], ZiNv);
    EXPECT_EQ(out[Quan], FuDe);
    EXPECT_EQ(out[Ke], Ming);
    EXPECT_EQ(out[Ji], QianYi);
    EXPECT_TRUE(f.x().huaIn(QianYi, Ji) && f.x().ji(QianYi));
    EXPECT_TRUE(f.x().huaIn(QianYi, Lu));   // the natal 禄
    EXPECT_FALSE(f.x().huaIn(ZiNv, Lu));    // a 禄 sent there from elsewhere
    EXPECT_TRUE(f.x().huaAny(TaiYang, Lu) && f.x().huaAny(TaiYang, Ji));

    // 忌 counts: the self-忌 of 迁移 in the records of 命 夫妻 迁移 福德; the natal 忌 of 兄弟 (and
    // 兄弟's own 文曲 忌, counted once with it) in those of 兄弟 疾厄 仆役 田宅.
    for (int r = 0; r < 12; ++r) {
        SCOPED_TRACE(r);
        bool want = r != ZiNv && r != CaiBo && r != GuanLu && r != FuMu;
        EXPECT_EQ(f.a.squareAnalysis[r].huaCount[Ji], want ? 1 : 0);
    }
}

TEST(PalaceAnalysis, RingPositions) {
    ChartFixture f;
    f.e.chart.palaces[ZiNv].jiangXingPos = 4;   // 华盖
    f.e.chart.palaces[FuMu].jiangXingPos = 5;   // 劫煞
    f.e.chart.palaces[FuQi].boshiPos = 5;
    f.build();
    EXPECT_EQ(f.a.palaceAnalysis[ZiNv].huaGai, 1);
    EXPECT_EQ(f.a.palaceAnalysis[FuMu].huaGai, 0);
    EXPECT_TRUE(f.a.squareAnalysis[TianZhai].hasHuaGai);  // 田宅's squares include 子女
    EXPECT_FALSE(f.a.squareAnalysis[Ming].hasHuaGai);
    // 疾厄's squares: 疾厄 田宅 父母 兄弟.
    EXPECT_TRUE(AttrInFourSquares(f.e.chart, 5, 1, JiE));
    EXPECT_FALSE(AttrInFourSquares(f.e.chart, 5, 0, JiE));
    EXPECT_FALSE(AttrInFourSquares(f.e.chart, 5, 1, Ming));
    EXPECT_FALSE(AttrInFourSquares(f.e.chart, 5, 7, JiE));  // no such ring
}
