// The period tables and relations of an age: the 1990 sample (a male born in 庚午 with 命宫 戊寅 and
// 土五局), the child limit, the rings' directions, and relation cases on hand-built palace records.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "chart/ChartNames.h"
#include "interpret/PeriodRelations.h"
#include "interpret/PeriodTables.h"
#include "platform/Text.h"
#include "tests/support/TempAppDir.h"

namespace {

enum Branch { Hai, Zi, Chou, Yin, Mao, Chen, Si, Wu, Wei, Shen, You, Xu };

// Lunar 1990-02-15, 丑 hour, male: 命宫 戊寅, body palace at 辰, 土五局.
TMlInfo Sample1990() {
    TMlInfo p;
    p.name = "样本";
    p.bLunar = 1;
    p.date[0] = 1990;
    p.date[1] = 2;
    p.date[2] = 15;
    p.date[3] = 2;
    p.bMale = 1;
    return p;
}

struct CastChart {
    TempAppDir dir;
    MTeravEx e;
    TPeriodTables t;
    explicit CastChart(const TMlInfo& p) {
        bool ok = e.Cast(&p);
        EXPECT_TRUE(ok) << e.lastError;
    }
    void at(int age) {
        SetPeriodAge(e, static_cast<short>(age));
        BuildPeriodTables(PeriodSourceOf(e), t);
    }
    TPeriodRelationData relations() const {
        TPeriodRelationData d;
        FillPeriodPalaces(PeriodSourceOf(e), d);
        return d;
    }
};

std::vector<int> Labels(const TPeriodRelationData& d) {
    TPeriodRelation out[31];
    int n = FindPeriodRelations(d, out);
    std::vector<int> labels;
    for (int i = 0; i < n; ++i) labels.push_back(out[i].label);
    return labels;
}

}  // namespace

TEST(PeriodTables, Sample1990) {
    CastChart c(Sample1990());
    const TChartData& ch = c.e.chart;
    ASSERT_EQ(ch.lunarYearCycle, 7);
    ASSERT_EQ(ch.palaces[0].cycle, 15) << "戊寅";
    ASSERT_EQ(ch.bureau, 5);

    c.at(5);
    EXPECT_EQ(c.t.flowYearCycle, 11) << "甲戌";
    EXPECT_EQ(c.e.flow.flowYearCycle, 11);
    EXPECT_EQ(c.e.flow.flowLunar.year, 1994);
    EXPECT_EQ(c.e.flow.xiaoXianBranch, Shen);
    EXPECT_EQ(c.e.chart.age, 5);
    EXPECT_EQ(c.t.decadePalace, 0);
    EXPECT_EQ(c.t.decadeBranch, Yin);
    EXPECT_EQ(c.t.flowYearBranch, Xu);
    EXPECT_EQ(c.t.yearGrid.palaces[0].natalRole, 4) << "the flow-year palace is 财帛";
    // The 博士 ring starts at 甲's 禄存 (寅) and runs forward for a yang-year male.
    EXPECT_EQ(c.t.yearRings[0], (TYearRing{8, 4, 0})) << "病符, 华盖, 岁建";
    EXPECT_EQ(c.t.yearRings[8].boshiPos, 0) << "寅 holds 博士";
    // 甲 turns 太阳 忌; the decade stem 戊 turns 天机 忌.
    EXPECT_EQ(c.t.starPeriodFlags[3].yearHua, 3);
    EXPECT_EQ(c.t.starPeriodFlags[2].decadeHua, 3);
    // Flow-year stars sit by year role; the decade never places 红鸾 and 天喜.
    EXPECT_EQ(c.t.yearStarPos[3].branch, Yin);
    EXPECT_EQ(c.t.yearStarPos[3].yearRole, 8);
    for (const TGridPalace& e : c.t.decadeGrid.palaces)
        for (int j = 0; j < e.decadeCodeCount; ++j) EXPECT_TRUE(e.decadeCodes[j] != 8 && e.decadeCodes[j] != 9);
    EXPECT_TRUE(StarInPeriodLayer(c.t, 0, 0, 2)) << "岁建 in the flow-year palace";
    EXPECT_TRUE(StarInPeriodLayer(c.t, 3, 8, 11)) << "flow 禄存 at 寅";
    EXPECT_FALSE(StarInPeriodLayer(c.t, 3, 8, 5));

    c.at(1);
    EXPECT_EQ(c.t.flowYearCycle, ch.lunarYearCycle);
    EXPECT_EQ(c.t.yearRings[0].suiJianPos, 0);
    EXPECT_EQ(c.t.yearGrid.palaces[0].natalRole, 8) << "the 午 palace is 官禄";
    EXPECT_EQ(c.e.flow.xiaoXianBranch, Chen);
}

TEST(PeriodTables, ChildLimitAndTheEndOfTheDecades) {
    TChartData c;
    c.bureau = 6;
    for (int r = 0; r < 12; ++r) c.palaces[r].decadeStartAge = static_cast<int16_t>(6 + 10 * ((12 - r) % 12));
    const int child[5] = {0, 4, 5, 2, 10};
    for (int age = 1; age <= 5; ++age) EXPECT_EQ(DecadeForAge(c, age), child[age - 1]) << age;
    EXPECT_EQ(DecadeForAge(c, 6), 0);
    EXPECT_EQ(DecadeForAge(c, 16), 11);
    EXPECT_EQ(DecadeForAge(c, 125), 1);
    EXPECT_EQ(DecadeForAge(c, 126), 0) << "past the twelfth decade";
}

TEST(PeriodTables, BoshiRingDirection) {
    struct Case {
        int yearCycle;
        bool male;
        int posAtMao;  // ring position at 卯, the ring starting at 寅 in a 甲 flow year
    } cases[] = {
        {1, true, 1},    // 甲子 male: forward
        {2, false, 0},   // 乙丑 female: forward from 卯 (乙's 禄存)
        {1, false, 11},  // 甲子 female: backward
        {2, true, 0},    // 乙丑 male: backward, start at 卯
    };
    for (const Case& k : cases) {
        TChartData c;
        c.lunarYearCycle = static_cast<int16_t>(k.yearCycle);
        TYearRing rings[12];
        ComputeYearRings(c, k.male, 1, rings);
        const int yb = k.yearCycle % 12;
        EXPECT_EQ(rings[text::floorMod(yb - Mao, 12)].boshiPos, k.posAtMao) << k.yearCycle << k.male;
    }
}

TEST(PeriodTables, MapTransformsToPalaces) {
    TChartData c;
    c.palaces[3].starCount = 3;
    c.palaces[3].starIds[0] = 9;   // 贪狼
    c.palaces[3].starIds[1] = 14;  // 破军
    c.palaces[3].starIds[2] = 22;
    const int16_t gui[4] = {14, 10, 8, 9};  // 癸: 破军 巨门 太阴 贪狼
    int16_t kinds[12][4], slots[12][4];
    MapTransformsToPalaces(c, gui, kinds, slots);
    EXPECT_EQ(std::vector<int16_t>(kinds[3], kinds[3] + 4), (std::vector<int16_t>{3, 0, -1, -1})) << "star order";
    EXPECT_EQ(std::vector<int16_t>(slots[3], slots[3] + 4), (std::vector<int16_t>{1, -1, -1, 0}));
    EXPECT_EQ(std::vector<int16_t>(kinds[0], kinds[0] + 4), (std::vector<int16_t>{-1, -1, -1, -1})) << "no stars";
}

// An age whose decade and flow-year stems are equal turns the same four stars in both layers.
TEST(PeriodTables, EqualStemsGiveBothLayers) {
    CastChart c(Sample1990());
    int age = 1;
    for (; age <= 104; ++age) {
        c.at(age);
        if (c.t.decadeStem == c.t.flowYearStem) break;
    }
    ASSERT_LE(age, 104);
    for (int k = 0; k < 4; ++k) {
        const TStarPeriodFlag& f = c.t.starPeriodFlags[c.t.yearHuaStars[k]];
        EXPECT_EQ(f.decadeHua, k);
        EXPECT_EQ(f.yearHua, k);
        EXPECT_GE(f.huaLayers[k], 2);
    }
    const std::vector<int> labels = Labels(c.relations());
    EXPECT_NE(std::find(labels.begin(), labels.end(), 4), labels.end()) << "限禄叠流禄";
    EXPECT_NE(std::find(labels.begin(), labels.end(), 5), labels.end()) << "限忌叠流忌";
    for (int never : {0, 1, 2, 8, 9, 11, 12, 13, 14, 15, 17, 18})
        EXPECT_EQ(std::find(labels.begin(), labels.end(), never), labels.end()) << PeriodRelationLabels[never];
}

// A decade-built square sums flags over its four palaces; the decade star index keeps rows it does not place.
TEST(PeriodTables, SquaresAndStaleRows) {
    CastChart c(Sample1990());
    c.at(5);
    c.t.decadeStarPos[8] = TFlowStarPos{8, 1, 2, 3, 4};
    c.at(6);
    EXPECT_EQ(c.t.decadeStarPos[8], (TFlowStarPos{8, 1, 2, 3, 4}));
    for (int i = 0; i < 12; ++i) {
        int ji = 0;
        for (int off : {0, 4, 6, 8}) {
            const TGridPalace& e = c.t.yearGrid.palaces[(i + off) % 12];
            ji += e.natalHuaFlags[3] || e.decadeHuaFlags[3] || e.yearHuaFlags[3];
        }
        EXPECT_EQ(c.t.yearGrid.squares[i].huaSum[3], ji) << i;
    }
}

namespace {

// Twelve palaces whose year role is their natal role and that hold no transformation.
TPeriodRelationData EmptyRelations() {
    TPeriodRelationData d;
    for (int r = 0; r < 12; ++r) {
        d.periodPalaces[r].yearRole = static_cast<uint8_t>(r);
        d.periodPalaces[r].yearFlowIdx[0] = -1;
    }
    d.natalHua[3] = 100;  // star ids no palace holds; only the slots below matter
    d.decadeHua[0] = 101, d.decadeHua[3] = 102, d.yearHua[0] = 103, d.yearHua[3] = 104;
    return d;
}

}  // namespace

// Palaces 4, 6 and 8 surround palace 0; 4 and 8 always see a 忌, palace 6 is set by each case.
TEST(PeriodRelations, SeesAJiOverrides) {
    struct Case {
        const char* what;
        int natalJi, decadeJi, yearJi;  // slots of the 忌 of each layer, -1 none
        int decadeGood, yearGood;       // slot of a decade 科 and of a year 禄, -1 none
        bool sees;
    } cases[] = {
        {"birth 忌 alone", 0, -1, -1, -1, -1, true},
        {"birth 忌 on a star with the decade 科", 0, -1, -1, 0, -1, false},
        {"birth 忌 on a star with the year 禄", 0, -1, -1, -1, 0, false},
        {"birth 忌 with the year 禄 on another star", 0, -1, -1, -1, 1, true},
        {"decade 忌 cancelled by the year 禄 overrides a birth 忌", 0, 1, -1, -1, 1, false},
        {"decade 忌 alone", -1, 1, -1, -1, -1, true},
        {"year 忌 overrides everything", 0, 1, 2, -1, 1, true},
        {"no 忌", -1, -1, -1, 0, 0, false},
    };
    for (const Case& k : cases) {
        TPeriodRelationData d = EmptyRelations();
        d.periodPalaces[4].natalSlot[3] = 0;
        d.periodPalaces[8].natalSlot[3] = 0;
        TPeriodPalace& q = d.periodPalaces[6];
        q.natalSlot[3] = static_cast<int16_t>(k.natalJi);
        q.decadeSlot[3] = static_cast<int16_t>(k.decadeJi);
        q.yearSlot[3] = static_cast<int16_t>(k.yearJi);
        q.decadeSlot[2] = static_cast<int16_t>(k.decadeGood);
        q.yearSlot[0] = static_cast<int16_t>(k.yearGood);
        TPeriodRelation out[31];
        const int n = FindPeriodRelations(d, out);
        const bool told = std::any_of(out, out + n, [](const TPeriodRelation& r) { return r.label == 19 && r.yearRole == 0; });
        EXPECT_EQ(told, k.sees) << k.what;
    }
}

// Decade 忌 and year 忌 on two stars of the palace between the flow 擎羊 and 陀罗: only the joint flank.
TEST(PeriodRelations, FlankedByTheFlowGoat) {
    TPeriodRelationData d = EmptyRelations();
    d.periodPalaces[4].yearFlowIdx[0] = 3;  // flow 擎羊 in palace 4: the flanked palace is 5
    d.periodPalaces[4].yearFlowIdx[1] = -1;
    TPeriodPalace& p = d.periodPalaces[5];
    p.decadeKinds[0] = 3, p.decadeSlot[3] = 0;
    p.yearKinds[0] = 3, p.yearSlot[3] = 1;
    d.periodPalaces[3].decadeKinds[0] = 0, d.periodPalaces[3].decadeSlot[0] = 0;
    d.periodPalaces[2].yearKinds[0] = 0, d.periodPalaces[2].yearSlot[0] = 0;
    EXPECT_EQ(Labels(d), (std::vector<int>{15, 8, 11})) << "同宫, the joint flank, then 化禄 of the uncounted 禄";
    TPeriodRelation out[31];
    FindPeriodRelations(d, out);
    EXPECT_EQ(out[1].yearRole, 5);

    // The same star 忌 in both layers: 限忌叠流忌 and the year 忌 flanked alone.
    d.decadeHua[3] = d.yearHua[3];
    d.decadeJiIsYearJi = true;
    p.yearSlot[3] = 0;
    EXPECT_EQ(Labels(d), (std::vector<int>{5, 10, 11}));
}

// Over random births and every age: at most 30 records, each a known label told of a year role.
TEST(PeriodRelations, RandomBirthsStayInBounds) {
    TempAppDir dir;
    MTeravEx e;
    std::mt19937 rng(31);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    int most = 0;
    for (int i = 0; i < 60; ++i) {
        TMlInfo p;
        p.date[0] = int16_t(pick(1900, 2050));
        p.date[1] = int16_t(pick(1, 12));
        p.date[2] = int16_t(pick(1, 28));
        p.date[3] = int16_t(pick(0, 23));
        p.bMale = uint8_t(pick(0, 1));
        ASSERT_TRUE(e.Cast(&p)) << e.lastError;
        for (int age = 1; age <= e.chart.bureau + 99; ++age) {
            SetPeriodAge(e, static_cast<short>(age));
            TPeriodRelationData d;
            FillPeriodPalaces(PeriodSourceOf(e), d);
            TPeriodRelation out[31];
            const int n = FindPeriodRelations(d, out);
            ASSERT_LE(n, MaxPeriodRelations);
            most = std::max(most, n);
            for (int k = 0; k < n; ++k) {
                ASSERT_TRUE(out[k].label >= 0 && out[k].label < 20);
                ASSERT_TRUE(out[k].yearRole >= 0 && out[k].yearRole < 12);
            }
        }
    }
    EXPECT_GT(most, 2);
}
