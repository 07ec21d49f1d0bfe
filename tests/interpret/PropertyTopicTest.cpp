// The property topic: its row table, the home's place and the homes bought (纳音 of the 子女
// palace), the 田宅 frame, the lead-in with clauses of 贪狼, and the kinds the chart decides.
#include <gtest/gtest.h>

#include "tests/interpret/TopicFixture.h"

using namespace rules;

namespace {

const TopicSpec& Property() { return kNatalTopics[5]; }
std::string T(const std::string& key) { return KeyedText(Property().texts, key); }

}  // namespace

TEST(PropertyTopic, RowTable) {
    TopicTables t = PropertyTables();
    ASSERT_EQ(t.rows.size(), 61u);
    ASSERT_EQ(t.ext.size(), 32u);
    std::array<int, 4> kinds = {};
    TallyRows(t.rows, "T", 1, kinds);
    TallyRows(t.ext, "T", 62, kinds);
    EXPECT_EQ(kinds[N], 27);
    EXPECT_EQ(kinds[G], 23);
    EXPECT_EQ(kinds[B], 41);
    EXPECT_EQ(kinds[V], 2);
    EXPECT_EQ(t.rows[57].kind, V);  // T58
    EXPECT_EQ(t.ext[15].kind, V);   // T77
    EXPECT_EQ(Groups(t.rows), (std::vector<size_t>{11, 32, 18}));
    EXPECT_EQ(Groups(t.ext), (std::vector<size_t>{1, 8, 1, 4, 12, 6}));
}

TEST(PropertyTopic, QuotedSentences) {
    struct Case {
        const char* key;
        const char* text;
    } cases[] = {
        {"T3.墓", "田宅宫位于四墓之地(辰、戌、丑、未)，主其人的房子在市区。"},
        {"T5", "田宅宫有火星、太阳、廉贞等属火之星，并且宫干支也是火源，住宅容易发生火宅。"},
        {"T8", "田宅宫的宫干为甲，引发太阳化忌，而太阳入子女宫，主其人的家宅中没有窗。"},
        {"T44", "天机入田宅宫，多主其人难以守业。也主其人常搬家，家住马路旁，对面有柱子。"},
        {"T58.煞", "天机入田宅宫，加六煞，则产业全无。"},
        {"T79", "太阴入田宅宫，表示房内光线暗。"},
        {"T90", "贪狼入田宅宫，加会煞星、大耗、空、劫，主其人会遭遇兵灾火烧。"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(T(c.key), c.text);
    }
    EXPECT_EQ(T("T1").rfind("田宅官自化忌:主其人购置第一间房子易出问题", 0), 0u);
}

// Every chart: the home's place by the branch group of 田宅, the homes by the 纳音 of 子女.
TEST(PropertyTopic, HomePlaceAndHomesBought) {
    struct Case {
        int life, year;
        const char* place;
        const char* homes;
    } cases[] = {
        {Yin, 7, "马", "子女宫位于丁亥宫，其人一生购屋数：5。"},   // 庚午: 田宅 巳, 子女 丁亥 屋上土
        {Mao, 5, "败", "子女宫位于甲子宫，其人一生购屋数：4。"},   // 戊辰: 田宅 午, 子女 甲子 海中金
        {Si, 1, "马", "子女宫位于丙寅宫，其人一生购屋数：2。"},    // 甲子: 田宅 申, 子女 丙寅 炉中火
        {Wu, 1, "败", "子女宫位于丁卯宫，其人一生购屋数：2。"},    // 甲子: 田宅 酉, 子女 丁卯 炉中火
        {Si, 3, "马", "子女宫位于庚寅宫，其人一生购屋数：3。"},    // 丙寅: 子女 庚寅 松柏木
        {Chen, 3, "墓", "子女宫位于辛丑宫，其人一生购屋数：5。"},  // 丙寅: 田宅 未, 子女 辛丑 壁上土
        {Zi, 2, "败", "子女宫位于乙酉宫，其人一生购屋数：1。"},    // 乙丑: 田宅 卯, 子女 乙酉 泉中水
        {Yin, 4, "马", "子女宫位于辛亥宫，其人一生购屋数：4。"},   // 丁卯: 子女 辛亥 钗钏金
    };
    for (auto& c : cases) {
        ChartFixture f(c.life, c.year);
        f.build();
        std::string p;
        auto fired = f.fire(Property(), &p);
        SCOPED_TRACE(c.homes);
        ASSERT_TRUE(Fired(fired, "T3") && Fired(fired, "T4"));
        EXPECT_TRUE(Says(p, "●", T(std::string("T3.") + c.place))) << p;
        EXPECT_TRUE(Says(p, "●", c.homes)) << p;
    }
}

TEST(PropertyTopic, Frame) {
    // No star below 29 in 田宅: both empty-palace sentences before any other.
    ChartFixture empty;
    empty.build();
    std::string p;
    empty.fire(Property(), &p);
    EXPECT_NE(p.find("】\r\n\r\n　●田宅宫无主星,论祖业房产可看对宫-子女宫。\r\n　●田宅宫无主星，表示其人的住宅附近有空地。\r\n"),
              std::string::npos)
        << p;

    // Main-star texts and no transformation texts.
    ChartFixture home;
    home.put(TianFu, TianZhai).build();
    home.fire(Property(), &p);
    EXPECT_TRUE(Says(p, "●", NumberedText(967)));
    EXPECT_EQ(p.find("宫化"), std::string::npos);
}

TEST(PropertyTopic, RowsOfAnyChart) {
    // 太阳 in the 命宫 gives T62 whatever 田宅 holds.
    ChartFixture sun;
    sun.put(TaiYang, Ming).build();
    EXPECT_TRUE(Fired(sun.fire(Property()), "T62"));

    // 天机 in 田宅 with 巨门 opposite in 子女 still has T53.
    ChartFixture gate;
    gate.put(TianJi, TianZhai).put(JuMen, ZiNv).build();
    EXPECT_TRUE(Fired(gate.fire(Property()), "T53"));
}

// T89: nothing when 贪狼 is bright and no clause applies; otherwise one sentence with every
// clause that applies, in order.
TEST(PropertyTopic, WolfClauses) {
    ChartFixture f(Chou, 7, true, QianYi);  // 田宅 on 辰; the other stars wait outside its squares
    f.put(TanLang, TianZhai).build();
    ASSERT_LE(f.e.stars[TanLang].brightness, 2);
    EXPECT_FALSE(Fired(f.fire(Property()), "T89"));

    std::string p;
    f.put(HuoXing, TianZhai).build();  // 火星 beside it, 铃星 not around
    f.fire(Property(), &p);
    EXPECT_TRUE(Says(p, "●", T("T89") + T("T89.火铃同宫") + T("T89.火星"))) << p;

    f.put(LingXing, ZiNv).build();  // 铃星 opposite
    f.fire(Property(), &p);
    EXPECT_TRUE(Says(p, "●", T("T89") + T("T89.火铃会照") + T("T89.火铃同宫") + T("T89.火星"))) << p;
}

TEST(PropertyTopic, DecidedKinds) {
    // T58: 天机 in 田宅 with an evil star; ☆ alone, ● with 天梁 around.
    ChartFixture f(Yin, 7, true, QianYi);
    f.put(TianJi, TianZhai).put(QingYang, TianZhai).build();
    FoundRow r = Find(f.fire(Property()), "T58");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->kind, B);
    f.put(TianLiang, ZiNv).build();
    ASSERT_NE(r = Find(f.fire(Property()), "T58"), nullptr);
    EXPECT_EQ(r->kind, N);

    // T77: 太阴 dim in 田宅; ● plain, ☆ with three evil stars and 天刑 around.
    for (int life : {Yin, Shen, Wu, Zi}) {
        ChartFixture m(life, 7, true, QianYi);
        m.put(TaiYin, TianZhai).build();
        if (m.e.stars[TaiYin].brightness < Xian) continue;
        ASSERT_NE(r = Find(m.fire(Property()), "T77"), nullptr);
        EXPECT_EQ(r->kind, N);
        m.put(QingYang, TianZhai).put(TuoLuo, ZiNv).put(HuoXing, JiE).put(TianXing, TianZhai).build();
        ASSERT_NE(r = Find(m.fire(Property()), "T77"), nullptr);
        EXPECT_EQ(r->kind, B);
        return;
    }
    FAIL() << "no life branch puts 太阴 dim in 田宅";
}
