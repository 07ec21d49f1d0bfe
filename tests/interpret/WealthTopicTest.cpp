// The wealth topic: its row table, the 甲 palace and 三奇 rows, the rows whose kind or clause
// the chart decides, and the quoted sentences.
#include <gtest/gtest.h>

#include "tests/interpret/TopicFixture.h"

using namespace rules;

namespace {

const TopicSpec& Wealth() { return kNatalTopics[1]; }

}  // namespace

TEST(WealthTopic, RowTable) {
    TopicTables t = WealthTables();
    ASSERT_EQ(t.rows.size(), 39u);
    ASSERT_EQ(t.ext.size(), 42u);
    std::array<int, 4> kinds = {};
    TallyRows(t.rows, "W", 1, kinds);
    TallyRows(t.ext, "X", 1, kinds);
    EXPECT_EQ(kinds[N], 31);
    EXPECT_EQ(kinds[G], 35);
    EXPECT_EQ(kinds[B], 13);
    EXPECT_EQ(kinds[V], 2);
    EXPECT_EQ(t.ext[12].kind, V);  // X13
    EXPECT_EQ(t.ext[32].kind, V);  // X33
    EXPECT_EQ(Groups(t.rows), (std::vector<size_t>{12, 10, 1, 16}));
    EXPECT_EQ(Groups(t.ext), (std::vector<size_t>{3, 13, 1, 2, 7, 3, 11, 2}));
}

TEST(WealthTopic, QuotedSentences) {
    struct Case {
        const char* key;
        const char* text;
    } cases[] = {
        {"W3", "本命盘中兄弟宫、命宫、父母宫这三宫皆有财星，则主其人容易发财。"},
        {"W9", "八字有三奇来会，主其人的财运好。"},
        {"W15.平", "紫微入财帛宫，与天府同宫，并且天府见禄，主其人一生富足。"},
        {"W31", "天机入财帛宫，天机居子、午，与巨门相对，竞争尤其剧烈，求财甚为费神。"},
        {"X13.陷", "太阳入财帛宫者，与禄存、天马照会。但太阳落陷，主其人会财来财去，费心劳力。"},
        {"X25", "太阴入财帛宫，有乙干引发太阴化忌，且有煞同宫，主其人会受引诱而破财。"},
        {"X31.禄", "再有廉贞化禄或破军化禄会照，则主大利，且其人一生的财帛由多种事业而来。"},
        {"X33.煞", "见四煞、刑、耗、空、劫，每当进财的同时必然伴有损耗。"},
        {"X42", "贪狠入田宅宫，主其人的财富多散少聚。"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(KeyedText(Wealth().texts, c.key), c.text);
    }
}

// The palace stems run on from 寅, so some palace always has 甲; the first in role order is named.
TEST(WealthTopic, SafeFacesTheJiaPalace) {
    struct Case {
        int lifeBranch, yearCycle;
        const char* palace;
    } cases[] = {
        {Yin, 7, "迁移宫"},  // 庚午, 命宫 戊寅: 甲申 is the 迁移 palace
        {Xu, 1, "命宫"},     // 甲子, 命宫 甲戌
        {Yin, 5, "命宫"},    // 戊辰: 甲 on 寅 and on 子; the 命宫 on 寅 comes first
        {Zi, 5, "命宫"},
        {Chou, 5, "兄弟宫"},  // 命宫 乙丑, 兄弟 甲子 before 田宅 甲寅
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.palace);
        ChartFixture f(c.lifeBranch, c.yearCycle);
        f.build();
        std::string p;
        ASSERT_NE(Find(f.fire(Wealth(), &p), "W2"), nullptr);
        std::string want = std::string("甲干位于") + c.palace + "，说明保险柜(或金库)朝向" + c.palace + "时，助力最大。";
        EXPECT_NE(p.find("　●" + want + "\r\n"), std::string::npos);
    }
}

// 三奇: 乙 丙 丁 (or 卯 巳 午) once each in the year, month and day pillars; the hour is not read.
TEST(WealthTopic, ThreeWonders) {
    auto cycle = [](int stem, int branch) { return chart_rules::CycleOfBranchStem(stem, branch); };
    struct Case {
        int year, month, day, hour;
        bool fires;
    } cases[] = {
        {cycle(Yi, Chou), cycle(Bing, Zi), cycle(Ding, Mao), cycle(Jia, Zi), true},
        {cycle(Ding, You), cycle(Yi, Hai), cycle(Bing, Wu), cycle(Jia, Zi), true},
        {cycle(Yi, Chou), cycle(Yi, Hai), cycle(Ding, Mao), cycle(Bing, Zi), false},  // 乙 twice
        {cycle(Jia, Zi), cycle(Bing, Wu), cycle(Ding, Mao), cycle(Yi, Si), false},    // 乙 only in the hour
        {cycle(Gui, Mao), cycle(Ji6, Si), cycle(Jia, Wu), cycle(Jia, Zi), true},      // 卯 巳 午
    };
    for (auto& c : cases) {
        ChartFixture f;
        f.build();
        f.e.chart.yearPillar = int16_t(c.year);
        f.e.chart.monthPillar = int16_t(c.month);
        f.e.chart.dayPillar = int16_t(c.day);
        f.e.chart.hourPillar = int16_t(c.hour);
        EXPECT_EQ(Find(f.fire(Wealth()), "W9") != nullptr, c.fires) << c.year << " " << c.month << " " << c.day;
    }
}

TEST(WealthTopic, DecidedKindsAndClauses) {
    // X25: 太阴 in 财帛 (乙酉 with the 命宫 at 丑) turns 忌 by the palace's own 乙; only with an
    // evil star beside it.
    ChartFixture moon(Chou);
    moon.put(TaiYin, CaiBo).build();
    EXPECT_EQ(moon.e.stars[TaiYin].ziHuaIndex, Ji);
    EXPECT_EQ(Find(moon.fire(Wealth()), "X25"), nullptr);
    moon.put(HuoXing, CaiBo).build();
    EXPECT_NE(Find(moon.fire(Wealth()), "X25"), nullptr);

    // X33: 贪狼 in 财帛 turned 禄 (a 戊 year), 廉贞 opposite, three good stars around.
    ChartFixture wolf(Yin, 5);  // 戊辰
    wolf.put(TanLang, CaiBo).put(LianZhen, FuDe).put(LuCun, CaiBo).put(WenChang, Ming).put(WenQu, GuanLu).build();
    FoundRow r = nullptr;
    std::string p;
    auto fired = wolf.fire(Wealth(), &p);
    ASSERT_NE(r = Find(fired, "X33"), nullptr);
    EXPECT_EQ(r->kind, G);
    // Three evil stars and 天刑 around: neutral, with the clause.
    wolf.put(QingYang, GuanLu).put(TuoLuo, Ming).put(HuoXing, CaiBo).put(TianXing, CaiBo).build();
    fired = wolf.fire(Wealth(), &p);
    ASSERT_NE(r = Find(fired, "X33"), nullptr);
    EXPECT_EQ(r->kind, N);
    EXPECT_NE(p.find(KeyedText(Wealth().texts, "X33") + KeyedText(Wealth().texts, "X33.煞")), std::string::npos);

    // X13: 太阳 in 财帛 with 禄存 and 天马 around; bright ★, fallen ●.
    for (int life : {Shen, Yin}) {
        ChartFixture sun(life);
        sun.put(TaiYang, CaiBo).put(LuCun, GuanLu).put(TianMa, FuDe).build();
        bool bright = sun.e.stars[TaiYang].brightness <= 2;
        ASSERT_NE(r = Find(sun.fire(Wealth()), "X13"), nullptr);
        EXPECT_EQ(r->kind, bright ? G : N);
    }
}
