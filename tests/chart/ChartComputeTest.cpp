// The natal chart from given lunar data: palaces, bureau, stars, transformations, rings, the star
// index and the flow-star placement. No calendar involved.
#include <gtest/gtest.h>

#include "ChartFixture.h"

namespace cn = chart_names;

namespace {

class ChartCompute : public ::testing::Test {
protected:
    MTeravEx e;
};

// The worked chart: lunar 庚辰年七月十七 寅时, female, 天盘.
TEST_F(ChartCompute, WorkedChartPalacesAndStars) {
    CastFromPillars(e, "庚辰", 7, 17, "寅", false);
    const TChartData& c = e.chart;
    EXPECT_EQ(c.direction, -1);
    EXPECT_EQ(c.bureau, 3);
    EXPECT_EQ(c.bureauIndex, 4);
    EXPECT_EQ(cn::BranchNames[c.bodyCycle % 12], std::string("戌"));
    EXPECT_EQ(cn::BranchNames[c.douJun], std::string("申"));
    EXPECT_EQ(c.bodyRole, 8);
    EXPECT_EQ(c.age, 1);

    struct Row { const char* cycle; const char* stars; int decade; int xiao; const char* stage; };
    const Row rows[12] = {
        {"壬午", "紫微 文曲 天福 凤阁 蜚廉", 3, 5, "衰"},
        {"辛巳", "天机 天喜 孤辰 天空", 13, 6, "病"},
        {"庚辰", "七杀 火星 右弼 封诰", 23, 7, "死"},
        {"己卯", "太阳 天梁 天刑", 33, 8, "墓"},
        {"戊寅", "武曲 天相 天马 天哭 解神 天巫 阴煞 三台 天寿 天厨", 43, 9, "绝"},
        {"己丑", "天同 巨门 地劫 天魁 寡宿 破碎 天伤", 53, 10, "胎"},
        {"戊子", "贪狼 铃星 八座", 63, 11, "养"},
        {"丁亥", "太阴 红鸾 天月 恩光 天官 天使 月德 大耗", 73, 12, "长生"},
        {"丙戌", "廉贞 天府 左辅 天虚 天才 岁破", 83, 1, "沐浴"},
        {"乙酉", "擎羊 地空 天贵 咸池", 93, 2, "冠带"},
        {"甲申", "破军 禄存 文昌 台辅 龙池 旬空", 103, 3, "临官"},
        {"癸未", "陀罗 天钺 天姚 截空", 113, 4, "帝旺"},
    };
    for (int r = 0; r < 12; ++r) {
        SCOPED_TRACE(cn::PalaceNames[r]);
        EXPECT_EQ(NameOfCycle(c.palaces[r].cycle), rows[r].cycle);
        EXPECT_EQ(StarsOf(c.palaces[r]), rows[r].stars);
        EXPECT_EQ(c.palaces[r].decadeStartAge, rows[r].decade);
        EXPECT_EQ(c.palaces[r].xiaoXianAge, rows[r].xiao);
        EXPECT_EQ(cn::GrowthStageNames[c.palaces[r].growthStage], std::string(rows[r].stage));
        EXPECT_EQ(e.GrowthStageName(c.palaces[r].cycle % 12), rows[r].stage);
    }
    EXPECT_EQ(StarsOf(c.bodyPalace), rows[8].stars);
    // Rings at the life palace: 博士 on 申 running backward, 将星 ring 灾煞, 岁建 on 辰.
    EXPECT_EQ(cn::BoshiNames[c.palaces[0].boshiPos], std::string("青龙"));
    EXPECT_EQ(cn::JiangXingNames[c.palaces[0].jiangXingPos], std::string("灾煞"));
    EXPECT_EQ(cn::SuiJianNames[c.palaces[0].suiJianPos], std::string("丧门"));
    EXPECT_EQ(c.palaces[10].boshiPos, 0);  // 博士 in the 禄存 palace
    EXPECT_EQ(c.palaces[2].suiJianPos, 0);  // 岁建 on the year branch 辰
    EXPECT_EQ(c.palaces[11].boshiPos, 1);  // 力士 on 未: a backward chart runs the ring backward
}

TEST_F(ChartCompute, WorkedChartTransformations) {
    CastFromPillars(e, "庚辰", 7, 17, "寅", false);
    const TChartData& c = e.chart;
    // Natal 庚 (tg7 0): 太阳禄 子女, 武曲权 财帛, 天同科 疾厄, 太阴忌 仆役.
    struct M { int role; const char* star; int kind; };
    const M marks[4] = {{3, "太阳", 1}, {4, "武曲", 2}, {5, "天同", 3}, {7, "太阴", 4}};
    int total = 0;
    for (const TPalaceInfo& p : c.palaces)
        for (int i = 0; i < 28 && p.marks[i].kind; ++i) ++total;
    EXPECT_EQ(total, 4);
    for (const M& m : marks) {
        const TSiHuaMark& k = c.palaces[m.role].marks[0];
        EXPECT_EQ(k.kind, m.kind);
        EXPECT_EQ(cn::StarNames[k.starId], std::string(m.star));
        EXPECT_EQ(k.order, 0);
        EXPECT_EQ(c.palaces[m.role].starIds[k.starSlot], k.starId);
    }

    // Self transformations: role -> (transformation, star, source, slot).
    struct Z { int role, t; const char* star; int source, slot; };
    const Z self[] = {{0, 1, "紫微", 1, 0}, {3, 2, "天梁", 1, 1}, {6, 0, "贪狼", 1, 0}, {7, 0, "太阴", 1, 0},
                      {7, 2, "天机", 7, 0}, {8, 3, "廉贞", 1, 0}, {9, 1, "天梁", 7, 1}, {10, 1, "破军", 1, 0},
                      {10, 2, "武曲", 7, 0}, {11, 1, "巨门", 7, 1}};
    int expectedCount[12] = {};
    for (const Z& z : self) {
        SCOPED_TRACE(cn::PalaceNames[z.role]);
        const TZiHuaInfo& info = c.ziHua[z.role];
        EXPECT_EQ(info.huaSource[z.t], z.source);
        EXPECT_EQ(info.huaSlot[z.t], z.slot);
        EXPECT_EQ(cn::StarNames[info.huaStar[z.t]], std::string(z.star));
        ++expectedCount[z.role];
    }
    for (int r = 0; r < 12; ++r) {
        SCOPED_TRACE(cn::PalaceNames[r]);
        EXPECT_EQ(c.ziHua[r].huaCount, expectedCount[r]);
        bool opposite = r == 7 || r == 9 || r == 10 || r == 11;
        EXPECT_EQ(c.ziHua[r].fromOpposite, opposite ? 1 : 0);
    }
    EXPECT_EQ(c.ziHua[0].hasMajorStar, 1);
    EXPECT_EQ(c.ziHua[9].hasMajorStar, 1);  // 擎羊 counts: ids below 29

    const TStarInfo& z = e.stars[1];
    EXPECT_EQ(z.role, 0);
    EXPECT_EQ(cn::BranchNames[z.branch], std::string("午"));
    EXPECT_EQ(z.brightness, 1);
    EXPECT_EQ(z.natalHuaIndex, -1);
    EXPECT_EQ(z.ziHuaIndex, 1);
    EXPECT_EQ(std::string(cn::BranchNames[z.squareBranch[0]]) + cn::BranchNames[z.squareBranch[1]] +
                  cn::BranchNames[z.squareBranch[2]],
              "戌子寅");
    EXPECT_EQ(z.squareRole[1], 4);
    EXPECT_EQ(z.squareRole[2], 6);
    EXPECT_EQ(z.squareRole[3], 8);
    EXPECT_EQ(z.jiCount, 1);
    EXPECT_EQ(z.changQuCount, 1);
    EXPECT_EQ(z.kuiYueChangQuCount, 1);
    EXPECT_EQ(z.singleMain, 1);
    EXPECT_EQ(e.stars[3].natalHuaIndex, 0);    // 太阳 禄
    EXPECT_EQ(e.stars[12].ziHuaIndex, 2);      // 天梁 自化科 in 子女
    EXPECT_EQ(e.stars[9].singleMain, 1);
    EXPECT_EQ(e.stars[4].singleMain, 0);       // 武曲 shares 财帛 with 天相
    EXPECT_EQ(e.stars[15].withSha[0], 1);      // 擎羊 sees itself
    EXPECT_EQ(e.stars[15].withSha[5], 1);      // and 地空 in 田宅
    EXPECT_EQ(e.stars[15].siShaCount, 1);
    EXPECT_EQ(e.stars[15].kongJieCount, 1);
    EXPECT_EQ(e.stars[15].shaCount, 2);
}

TEST_F(ChartCompute, SecondBrightnessTable) {
    e.options.miaoxian = 1;
    CastFromPillars(e, "庚辰", 7, 17, "寅", false);
    EXPECT_EQ(e.stars[1].brightness, 1);   // 紫微 in 午
    EXPECT_EQ(e.stars[8].brightness, 1);   // 太阴 in 亥: 1 under either table
    EXPECT_EQ(e.stars[3].brightness, 1);   // 太阳 in 卯
    EXPECT_EQ(e.stars[12].brightness, 1);  // 天梁 in 卯
    EXPECT_EQ(e.stars[6].brightness, 4);   // 廉贞 in 戌: 旺 (2) under 起法一, 平 (4) here
    for (int id = 27; id <= 30; ++id) EXPECT_EQ(e.stars[id].brightness, 0) << id;
    e.options.miaoxian = 0;
    e.BuildStarIndex();
    EXPECT_EQ(e.stars[6].brightness, 2);
    EXPECT_EQ(e.stars[27].brightness, 1);  // 左辅 in 戌
}

TEST_F(ChartCompute, ZiWeiByBureauAndDay) {
    const struct { int bureau; const char* branches; } rows[] = {
        {2, "丑寅寅卯卯辰辰巳巳午午未未申申酉酉戌戌亥亥子子丑丑寅寅卯卯辰"},
        {3, "辰丑寅巳寅卯午卯辰未辰巳申巳午酉午未戌未申亥申酉子酉戌丑戌亥"},
        {6, "酉午亥辰丑寅戌未子巳寅卯亥申丑午卯辰子酉寅未辰巳丑戌卯申巳午"},
    };
    for (const auto& row : rows) {
        for (int day = 1; day <= 30; ++day) {
            e.chart = TChartData{};
            e.chart.bureau = static_cast<int16_t>(row.bureau);
            e.chart.lunarYearCycle = 1;
            e.chartMonth = 1;
            e.lunarDate.day = static_cast<int16_t>(day);
            e.chart.palaces[0].cycle = 3;  // life on 寅
            e.PlaceStars();
            std::string got;
            for (int r = 0; r < 12; ++r)
                for (int j = 0; j < e.chart.palaces[r].starCount; ++j)
                    if (e.chart.palaces[r].starIds[j] == 1) got = cn::BranchNames[text::floorMod(3 - r, 12)];
            EXPECT_EQ(got, std::string(row.branches).substr(static_cast<size_t>((day - 1) * 3), 3))
                << "bureau " << row.bureau << " day " << day;
        }
    }
}

// Relations every chart keeps, over a spread of inputs.
TEST_F(ChartCompute, StarRelationsHoldEverywhere) {
    int maxStars = 0;
    for (int year = 0; year < 60; year += 7)
        for (int month = 1; month <= 12; month += 5)
            for (int day = 1; day <= 30; day += 4)
                for (int hour = 0; hour < 12; hour += 5) {
                    CastFromPillars(e, NameOfCycle(year), month, day, cn::BranchNames[hour], year % 2 == 0);
                    int where[65] = {};
                    for (int r = 0; r < 12; ++r) {
                        const TPalaceInfo& p = e.chart.palaces[r];
                        maxStars = std::max<int>(maxStars, p.starCount);
                        for (int j = 0; j < p.starCount; ++j) {
                            if (j) {
                                EXPECT_LT(p.starIds[j - 1], p.starIds[j]);
                            }
                            where[p.starIds[j]] = p.cycle % 12 + 1;
                        }
                    }
                    for (int id = 1; id <= 64; ++id) ASSERT_NE(where[id], 0) << id;
                    auto br = [&](int id) { return where[id] - 1; };
                    EXPECT_EQ(br(15), (br(21) + 1) % 12);
                    EXPECT_EQ(br(16), (br(21) + 11) % 12);
                    EXPECT_EQ(br(33), (br(29) + 6) % 12);
                    EXPECT_EQ(br(2), (br(1) + 11) % 12);
                    EXPECT_EQ(br(7), text::floorMod(6 - br(1), 12));
                }
    EXPECT_LE(maxStars, 16);
}

TEST_F(ChartCompute, LifeBodyDouJunAndBureau) {
    struct { int month; const char* hour; const char* life; const char* body; } rows[] = {
        {1, "子", "寅", "寅"}, {1, "亥", "卯", "丑"}, {7, "寅", "午", "戌"}};
    for (const auto& r : rows) {
        CastFromPillars(e, "甲子", r.month, 1, r.hour, true);
        EXPECT_EQ(cn::BranchNames[e.LifeBranch()], std::string(r.life));
        EXPECT_EQ(cn::BranchNames[e.chart.bodyCycle % 12], std::string(r.body));
    }
    CastFromPillars(e, "甲子", 1, 1, "子", true);
    EXPECT_EQ(cn::BranchNames[e.chart.douJun], std::string("子"));
    CastFromPillars(e, "甲子", 2, 1, "子", true);
    EXPECT_EQ(cn::BranchNames[e.chart.douJun], std::string("亥"));

    // The bureau is the 纳音 element of the life palace: find a chart whose life palace is each cycle.
    struct { const char* cycle; const char* bureau; } bureaus[] = {
        {"甲子", "金四局"}, {"丙子", "水二局"}, {"丙寅", "火六局"}, {"庚午", "土五局"}, {"戊辰", "木三局"}};
    for (const auto& b : bureaus) {
        bool found = false;
        for (int year = 0; year < 10 && !found; ++year)
            for (int hour = 0; hour < 12 && !found; ++hour) {
                CastFromPillars(e, NameOfCycle(year == 0 ? 60 - 10 : year), 1, 1, cn::BranchNames[hour], true);
                if (NameOfCycle(e.chart.palaces[0].cycle) != b.cycle) continue;
                found = true;
                EXPECT_EQ(cn::BureauNames[e.chart.bureauIndex], std::string(b.bureau)) << b.cycle;
            }
        EXPECT_TRUE(found) << b.cycle;
    }
}

TEST_F(ChartCompute, PalaceStemsFollowTheYearStem) {
    // 寅 is 丙寅 in 甲 and 己 years, 戊寅 in 乙 庚, 庚寅 in 丙 辛, 壬寅 in 丁 壬, 甲寅 in 戊 癸; the run
    // ends on 丑 one stem later.
    const char* yin[10] = {"甲", "丙", "戊", "庚", "壬", "甲", "丙", "戊", "庚", "壬"};  // by year stem 癸 甲 .. 壬
    for (int cycle = 1; cycle <= 10; ++cycle) {
        e.chart.lunarYearCycle = static_cast<int16_t>(cycle);
        const int stem = cycle % 10;
        EXPECT_EQ(cn::StemNames[e.PalaceStem(BranchOf("寅"))], std::string(yin[stem])) << NameOfCycle(cycle);
        EXPECT_EQ(e.PalaceStem(BranchOf("丑")), (e.PalaceStem(BranchOf("寅")) + 1) % 10) << NameOfCycle(cycle);
    }
}

TEST_F(ChartCompute, PanShiMovesOnlyTheLifePalace) {
    // 庚辰 female 七月 寅时: life 午, body 戌, 福德 申.
    CastFromPillars(e, "庚辰", 7, 17, "寅", false, 2);
    EXPECT_EQ(cn::BranchNames[e.LifeBranch()], std::string("申"));
    for (int k = 1; k < 12; ++k) EXPECT_EQ(e.chart.palaces[k].cycle % 12, text::floorMod(9 - k, 12));
    auto branchOf = [&](int id) {
        for (const TPalaceInfo& p : e.chart.palaces)
            for (int j = 0; j < p.starCount; ++j)
                if (p.starIds[j] == id) return p.cycle % 12;
        return -1;
    };
    const int y = 4;  // 辰 year
    EXPECT_EQ(branchOf(52), (9 + y) % 12);             // 天才 from the moved life palace
    EXPECT_EQ(branchOf(55), (9 + 7) % 12);             // 天伤 (backward chart)
    EXPECT_EQ(branchOf(56), (9 + 5) % 12);             // 天使
    EXPECT_EQ(branchOf(53), (11 + y) % 12);            // 天寿 stays with the body palace 戌
    EXPECT_EQ(e.chart.palaces[e.chart.bodyRole].cycle % 12, 11);

    // 地盘 with the body palace in the life palace is the 天盘 chart.
    CastFromPillars(e, "甲子", 1, 5, "子", true, 0);
    TChartData sky = e.chart;
    CastFromPillars(e, "甲子", 1, 5, "子", true, 1);
    for (int r = 0; r < 12; ++r) EXPECT_EQ(StarsOf(e.chart.palaces[r]), StarsOf(sky.palaces[r]));
}

TEST_F(ChartCompute, DecadesAndMinorLimits) {
    // 水二局: find one, then check both directions.
    for (int male = 0; male <= 1; ++male) {
        bool done = false;
        for (int year = 1; year <= 60 && !done; ++year)
            for (int hour = 0; hour < 12 && !done; ++hour) {
                CastFromPillars(e, NameOfCycle(year % 60), 1, 1, cn::BranchNames[hour], male);
                if (e.chart.bureau != 2) continue;
                done = true;
                const TPalaceInfo* p = e.chart.palaces;
                EXPECT_EQ(p[0].decadeStartAge, 2);
                if (e.chart.direction == 1) {
                    EXPECT_EQ(p[11].decadeStartAge, 12);
                    EXPECT_EQ(p[10].decadeStartAge, 22);
                    EXPECT_EQ(p[1].decadeStartAge, 112);
                } else {
                    EXPECT_EQ(p[1].decadeStartAge, 12);
                    EXPECT_EQ(p[11].decadeStartAge, 112);
                }
                EXPECT_TRUE(e.AgeWithinDecades(1));
                EXPECT_TRUE(e.AgeWithinDecades(121));
                EXPECT_FALSE(e.AgeWithinDecades(122));
            }
        EXPECT_TRUE(done);
    }

    // Minor limit start and direction: age -> branch.
    struct { const char* year; bool male; int age; const char* branch; } rows[] = {
        {"丙寅", true, 1, "辰"}, {"丙寅", true, 2, "巳"}, {"丙寅", false, 1, "辰"}, {"丙寅", false, 2, "卯"},
        {"甲子", true, 1, "戌"}, {"甲子", true, 2, "亥"}, {"甲子", false, 2, "酉"}, {"甲子", true, 14, "亥"},
        {"乙丑", true, 1, "未"}, {"丁卯", false, 1, "丑"}};
    for (const auto& r : rows) {
        e.chart.lunarYearCycle = static_cast<int16_t>(CycleOf(r.year));
        e.person.bMale = r.male;
        e.chart.age = static_cast<int16_t>(r.age);
        EXPECT_EQ(cn::BranchNames[e.XiaoXianPalace()], std::string(r.branch)) << r.year << r.age;
    }
}

TEST_F(ChartCompute, SiHuaByStemAndSchool) {
    struct { int stem; int tg5, tg7, tg9; const char* stars; } rows[] = {
        {1, 0, 0, 0, "廉贞破军武曲太阳"}, {2, 0, 0, 0, "天机天梁紫微太阴"}, {3, 0, 0, 0, "天同天机文昌廉贞"},
        {4, 0, 0, 0, "太阴天同天机巨门"}, {5, 0, 0, 0, "贪狼太阴右弼天机"}, {5, 1, 0, 0, "贪狼太阴太阳天机"},
        {5, 7, 0, 0, "贪狼太阴太阳天机"}, {6, 0, 0, 0, "武曲贪狼天梁文曲"}, {7, 0, 0, 0, "太阳武曲天同太阴"},
        {7, 0, 1, 0, "太阳武曲太阴天同"}, {7, 0, 2, 0, "太阳武曲天府天同"}, {7, 0, 9, 0, "太阳武曲天府天同"},
        {8, 0, 0, 0, "巨门太阳文曲文昌"}, {9, 0, 0, 0, "天梁紫微左辅武曲"}, {9, 0, 0, 1, "天梁紫微天府武曲"},
        {0, 0, 0, 0, "破军巨门太阴贪狼"}, {10, 1, 2, 1, "破军巨门太阴贪狼"}};
    for (const auto& r : rows) {
        e.options.tg5 = static_cast<uint8_t>(r.tg5);
        e.options.tg7 = static_cast<uint8_t>(r.tg7);
        e.options.tg9 = static_cast<uint8_t>(r.tg9);
        int16_t out[4];
        e.SiHuaOfStem(r.stem, out);
        std::string got;
        for (int16_t id : out) got += cn::StarNames[id];
        EXPECT_EQ(got, r.stars) << "stem " << r.stem;
    }
}

TEST_F(ChartCompute, MarksStackAndClear) {
    CastFromPillars(e, "庚辰", 7, 17, "寅", false);
    TPalaceInfo& p = e.chart.palaces[3];  // 子女: 太阳 天梁 天刑, natal 太阳禄
    const int16_t decade[4] = {12, 8, 4, 3};  // 天梁 禄, then 太阳 忌 (layer 1)
    const int16_t year[4] = {3, 9, 12, 10};   // 太阳 禄, 天梁 科 (layer 2)
    e.ApplySiHua(1, decade);
    e.ApplySiHua(2, year);
    auto list = [&] {
        std::string s;
        for (int i = 0; i < 28 && p.marks[i].kind; ++i)
            s += std::to_string(p.marks[i].kind) + "/" + std::to_string(p.marks[i].starSlot) + "/" +
                 std::to_string(p.marks[i].order) + " ";
        return s;
    };
    // Slot 0 太阳: natal 禄 (1), decade 忌 (8), year 禄 (9); slot 1 天梁: decade 禄 (5), year 科 (11).
    EXPECT_EQ(list(), "1/0/0 8/0/1 5/1/0 9/0/2 11/1/1 ");
    e.ClearSiHua(1);
    EXPECT_EQ(list(), "1/0/0 9/0/1 11/1/0 ");
    e.ClearSiHua(0);
    EXPECT_EQ(list(), "9/0/0 11/1/0 ");
    e.ClearSiHua(2);
    EXPECT_EQ(list(), "");
    // A recast step wipes every layer and puts back the natal marks.
    e.ApplySiHua(6, year);
    e.ComputeNatalCycles();
    EXPECT_EQ(list(), "1/0/0 ");
}

TEST_F(ChartCompute, GrowthStageStartsAndRingsByDirection) {
    // 水二局 / 土五局 forward: 长生 申, 沐浴 酉; backward: 沐浴 未. 金 巳, 木 亥, 火 寅.
    struct { int bureau, dir; const char* branch; int stage; } rows[] = {
        {2, 1, "申", 0}, {2, 1, "酉", 1}, {5, 1, "申", 0}, {2, -1, "未", 1}, {3, 1, "亥", 0},
        {4, -1, "巳", 0}, {6, 1, "寅", 0}, {6, -1, "丑", 1}};
    for (const auto& r : rows) {
        e.chart.bureau = static_cast<int16_t>(r.bureau);
        e.chart.direction = static_cast<int16_t>(r.dir);
        EXPECT_EQ(e.GrowthStageStart(BranchOf(r.branch)), r.stage) << r.bureau << r.branch;
    }
    // 岁建 starts on the year branch whatever the direction.
    for (bool male : {true, false}) {
        CastFromPillars(e, "丙寅", 3, 9, "午", male);
        for (const TPalaceInfo& p : e.chart.palaces)
            if (p.cycle % 12 == BranchOf("寅")) {
                EXPECT_EQ(p.suiJianPos, 0);
            }
    }
}

TEST_F(ChartCompute, FlowStarPlacement) {
    TStarList lists[12];
    const int life = BranchOf("子");
    auto where = [&](int code) {
        std::vector<std::string> out;
        for (int i = 0; i < 12; ++i)
            for (int k = 0; k < lists[i].count; ++k)
                if (lists[i].ids[k] == code) out.push_back(cn::BranchNames[text::floorMod(life - i, 12)]);
        return out.size() == 1 ? out[0] : std::string("?");
    };
    e.PlaceFlowStars(life, CycleOf("甲子"), 1, lists);
    EXPECT_EQ(where(3), "寅");
    EXPECT_EQ(where(4), "卯");
    EXPECT_EQ(where(5), "丑");
    EXPECT_EQ(where(1), "丑");
    EXPECT_EQ(where(2), "未");
    EXPECT_EQ(where(8), "卯");
    EXPECT_EQ(where(9), "酉");
    EXPECT_EQ(where(10), "寅");
    const TStarList& chou = lists[text::floorMod(life - BranchOf("丑"), 12)];
    ASSERT_EQ(chou.count, 2);
    EXPECT_EQ(chou.ids[0], 1);
    EXPECT_EQ(chou.ids[1], 5);

    // 癸卯 year of the worked chart's flow: 魁卯 钺巳 禄子 羊丑 陀亥 昌卯 曲亥 鸾子 喜午 马巳.
    e.PlaceFlowStars(life, CycleOf("癸卯"), 1, lists);
    const char* expect[11] = {"", "卯", "巳", "子", "丑", "亥", "卯", "亥", "子", "午", "巳"};
    for (int code = 1; code <= 10; ++code) EXPECT_EQ(where(code), expect[code]) << code;

    // The decade layer stores code + 50 and has no 红鸾 or 天喜.
    e.PlaceFlowStars(life, CycleOf("庚辰"), 2, lists);
    int total = 0;
    for (const TStarList& l : lists) {
        total += l.count;
        for (int k = 0; k < l.count; ++k) EXPECT_TRUE(l.ids[k] > 50 && l.ids[k] != 58 && l.ids[k] != 59);
    }
    EXPECT_EQ(total, 8);
    const char* decade[11] = {"", "丑", "未", "申", "酉", "未", "亥", "卯", "", "", "寅"};
    for (int code : {1, 2, 3, 4, 5, 6, 7, 10}) EXPECT_EQ(where(code + 50), decade[code]) << code;

    // A full list takes nothing more.
    TStarList full[12];
    full[0].count = 19;
    e.flowStarMode = 1;
    e.AddFlowStar(life, life, 3, full);
    EXPECT_EQ(full[0].count, 19);
}

TEST_F(ChartCompute, LeapMonthAndLateHourRules) {
    struct { int month, day; bool leap; int run, expect; } months[] = {
        {4, 20, true, 0, 5}, {4, 20, true, 1, 4}, {4, 20, true, 2, 5}, {4, 10, true, 2, 4},
        {12, 3, true, 0, 1}, {4, 20, false, 0, 4}, {12, 20, true, 5, 1}};
    for (const auto& m : months)
        EXPECT_EQ(chart_rules::MonthAfterLeapRule(m.month, m.day, m.leap, m.run), m.expect)
            << m.month << "/" << m.day << " run " << m.run;

    // 23:10 on a 甲子 day under each rule; a 癸 day gives its 子 hour the stem 壬.
    struct { int civil, hour, zishi; const char* day; const char* hourPillar; } rows[] = {
        {1, 23, 0, "乙丑", "丙子"}, {1, 23, 1, "乙丑", "甲子"}, {1, 23, 2, "甲子", "丙子"},
        {1, 23, 3, "甲子", "甲子"}, {1, 0, 0, "甲子", "甲子"},   {1, 4, 0, "甲子", "丙寅"},
        {10, 0, 0, "癸酉", "壬子"}, {5, 0, 3, "戊辰", "壬子"}};
    for (const auto& r : rows) {
        int day, hour;
        chart_rules::DayHourCycles(r.civil, r.hour, r.zishi, &day, &hour);
        EXPECT_EQ(NameOfCycle(day), r.day) << r.hour << " zishi " << r.zishi;
        EXPECT_EQ(NameOfCycle(hour), r.hourPillar) << r.hour << " zishi " << r.zishi;
    }
}

}  // namespace
