// The parents topic: its row table, two sentences on one condition, the kinds the chart decides
// (F21 with nothing, F69 by the night birth, F96), the rows by sex and the squares of 天机's palace.
#include <gtest/gtest.h>

#include "tests/interpret/TopicFixture.h"

using namespace rules;

namespace {

const TopicSpec& Parents() { return kNatalTopics[6]; }
std::string T(const std::string& key) { return KeyedText(Parents().texts, key); }

// Spare stars wait in 迁移, outside the squares of 兄弟 and 父母.
struct Chart : ChartFixture {
    explicit Chart(int life = Yin, int year = 7, bool male = true) : ChartFixture(life, year, male, QianYi) {}
};

// A life branch that puts star, standing in role, at 平 or 陷.
int DimLife(int star, int role) {
    for (int life = 0; life < 12; ++life) {
        Chart f(life);
        f.put(star, role).build();
        if (f.e.stars[star].brightness >= Ping) return life;
    }
    ADD_FAILURE() << "no branch dims star " << star;
    return Yin;
}

}  // namespace

TEST(ParentsTopic, RowTable) {
    TopicTables t = ParentsTables();
    ASSERT_EQ(t.rows.size(), 53u);
    ASSERT_EQ(t.ext.size(), 56u);
    std::array<int, 4> kinds = {};
    TallyRows(t.rows, "F", 1, kinds);
    TallyRows(t.ext, "F", 54, kinds);
    EXPECT_EQ(kinds[N], 24);
    EXPECT_EQ(kinds[G], 24);
    EXPECT_EQ(kinds[B], 52);
    EXPECT_EQ(kinds[V], 9);
    for (int f : {9, 21, 42}) EXPECT_EQ(t.rows[f - 1].kind, V) << f;
    for (int f : {58, 65, 69, 70, 80, 96}) EXPECT_EQ(t.ext[f - 54].kind, V) << f;
    EXPECT_EQ(Groups(t.rows), (std::vector<size_t>{3, 13, 8, 16, 11, 2}));
    EXPECT_EQ(Groups(t.ext), (std::vector<size_t>{3, 1, 7, 13, 2, 10, 8, 8, 4}));
}

TEST(ParentsTopic, QuotedSentences) {
    struct Case {
        const char* key;
        const char* text;
    } cases[] = {
        {"F1", "子午宫天机最不宜与火铃同度，主幼年即离父母，或父母境遇有变动，以致影响幼年时的福荫。"},
        {"F25", "一般而言，天机入兄弟宫者，主其人兄弟分离，同胞兄弟少或无。"},
        {"F41", "天机入父母宫，主其人宜远离父母，否则有刑克。"},
        {"F42.庙", "天机入父母宫，天机入庙，主其人的父母和蔼可亲，对子女呵护备至。受父母恩泽不小，父母有福禄，且不刑克父母。"},
        {"F79.女", "凡太阴入命，主幼年刑克母亲，女命，中年不利自己。"},
        {"F97.曲", "再有文曲同宫，主有人会去进谗。"},
        {"F98.庙", "贪狼庙旺，可有兄弟二三人，其人不仅与兄弟之间的关系好，而目与友人及下属的人缘亦好。"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(T(c.key), c.text);
    }
}

TEST(ParentsTopic, TwoSentencesOnOneCondition) {
    // 天机 in 兄弟 at 平 or 陷: F27 ☆ and F36 ●.
    Chart f(DimLife(TianJi, XiongDi));
    f.put(TianJi, XiongDi).build();
    auto fired = f.fire(Parents());
    FoundRow a = Find(fired, "F27");
    FoundRow b = Find(fired, "F36");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->kind, B);
    EXPECT_EQ(b->kind, N);

    // 太阴 in the 命宫 on 辰: F79 by sex, and F78 beside it.
    for (bool male : {true, false}) {
        Chart m(Chen, 7, male);
        m.put(TaiYin, Ming).build();
        std::string p;
        m.fire(Parents(), &p);
        const char* sex = male ? "男" : "女";
        EXPECT_TRUE(Says(p, "☆", T(std::string("F79.") + sex)) && Says(p, "☆", T(std::string("F78.") + sex))) << p;
    }
}

TEST(ParentsTopic, DecidedKinds) {
    // F21: 紫微 and 七杀 in 父母; nothing with few stars around, ☆ with three evil ones, ★ once two
    // good ones join.
    Chart f;
    f.put(ZiWei, FuMu).put(QiSha, FuMu).build();
    EXPECT_FALSE(Fired(f.fire(Parents()), "F21"));
    f.put(QingYang, ZiNv).put(TuoLuo, JiE).build();
    EXPECT_FALSE(Fired(f.fire(Parents()), "F21"));
    f.put(HuoXing, PuYi).build();
    FoundRow r = Find(f.fire(Parents()), "F21");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->kind, B);
    f.put(WenChang, FuMu).put(WenQu, ZiNv).build();
    ASSERT_NE(r = Find(f.fire(Parents()), "F21"), nullptr);
    EXPECT_EQ(r->kind, G);

    // F96: 太阴 turned 忌 (乙 year) in 父母: ☆, but ● once 天寿 and 天梁 share the palace.
    Chart moon(Yin, 2);
    moon.put(TaiYin, FuMu).build();
    ASSERT_NE(r = Find(moon.fire(Parents()), "F96"), nullptr);
    EXPECT_EQ(r->kind, B);
    moon.put(TianShou, FuMu).put(TianLiang, FuMu).build();
    std::string p;
    ASSERT_NE(r = Find(moon.fire(Parents(), &p), "F96"), nullptr);
    EXPECT_EQ(r->kind, N);
    EXPECT_FALSE(Says(p, "☆", T("F96.忌")));
}

// F69: 太阳 dim in 兄弟 with 巨门 around; ☆ only for a birth between the 戌 and 寅 hours.
TEST(ParentsTopic, NightBirth) {
    Chart f(DimLife(TaiYang, XiongDi));
    f.put(TaiYang, XiongDi).put(JuMen, PuYi).build();
    struct Case {
        int hour;
        int kind;
    } cases[] = {{Mao, N}, {Chen, N}, {Wu, N}, {Shen, N}, {Xu, B}, {Hai, B}, {Zi, B}, {Chou, B}, {Yin, B}};
    for (auto& c : cases) {
        f.e.chart.hourCycle = int16_t(12 + c.hour);
        FoundRow r = Find(f.fire(Parents()), "F69");
        ASSERT_NE(r, nullptr) << c.hour;
        EXPECT_EQ(r->kind, c.kind) << c.hour;
    }
}

// F53 reads the squares of whatever palace holds 天机.
TEST(ParentsTopic, SquaresOfTheMachinePalace) {
    Chart f;
    f.put(TianJi, CaiBo).put(QingYang, CaiBo).put(TuoLuo, GuanLu).put(HuoXing, FuDe).put(LingXing, Ming).build();
    EXPECT_FALSE(Fired(f.fire(Parents()), "F53"));
    f.put(JuMen, GuanLu).build();
    EXPECT_TRUE(Fired(f.fire(Parents()), "F53"));
}
