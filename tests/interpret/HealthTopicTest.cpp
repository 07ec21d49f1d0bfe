// The health topic: its row table, the build row H2, the 疾厄 frame, the rows whose kind or clause
// the chart decides, the rows of two groups on one condition, and the quoted sentences.
#include <gtest/gtest.h>

#include "tests/interpret/TopicFixture.h"

using namespace rules;

namespace {

const TopicSpec& Health() { return kNatalTopics[4]; }
std::string T(const std::string& key) { return KeyedText(Health().texts, key); }

}  // namespace

TEST(HealthTopic, RowTable) {
    TopicTables t = HealthTables();
    ASSERT_EQ(t.rows.size(), 56u);
    ASSERT_EQ(t.ext.size(), 46u);
    std::array<int, 4> kinds = {};
    TallyRows(t.rows, "H", 1, kinds);
    TallyRows(t.ext, "H", 57, kinds);
    EXPECT_EQ(kinds[N], 15);
    EXPECT_EQ(kinds[G], 5);
    EXPECT_EQ(kinds[B], 81);
    EXPECT_EQ(kinds[V], 1);
    EXPECT_EQ(t.rows[15].kind, V);  // H16
    EXPECT_EQ(Groups(t.rows), (std::vector<size_t>{11, 19, 7, 17, 2}));
    EXPECT_EQ(Groups(t.ext), (std::vector<size_t>{6, 3, 13, 3, 7, 5, 9}));
}

TEST(HealthTopic, QuotedSentences) {
    struct Case {
        const char* key;
        const char* text;
    } cases[] = {
        {"H1", "子午宫天机，丁年生人多劳累，疾厄宫又有天相，易患胆石、肾石。"},
        {"H2.中", "四化入命宫、田宅宫，逢贪狼—身高中等。"},
        {"H3", "疾厄化忌入命宫或福德，体质弱，疾病不易根治。"},
        {"H7", "凡四煞星之中有入身命者，其人破相难免。"},
        {"H16.吉", "紫微入疾厄宫，与天府同宫，主其人的身体很好，一生少灾。"},
        {"H63", "日、月人疾厄宫或命宫，又逢空亡，必主其人腰驼目瞽。"},
        {"H83.月忌", "太阴化忌则偏右边痛。"},
        {"H89.辰", "在辰宫入命者必身材高大。且其配偶肥胖。"},
        {"H92", "女命，贪狼入命，其人的脸型大多是圆脸但有下巴，其眼晴大小适中，是公认的美女。"},
        {"H98", "贪狼入疾厄宫，与火、铃同宫，其人会有眼病或日昏之疾。"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(T(c.key), c.text);
    }
    EXPECT_EQ(T("H38").rfind("天机入疾厄宫，天机抵抗煞、刑诸曜的力量不强，其人易受疾病侵扰。天机入疾厄宫，天机主思虑，", 0), 0u);
}

// H2: the first star of the list in 命宫 or 田宅 with a birth-year transformation gives the
// height, its transformation the build.
TEST(HealthTopic, BuildFromTheFirstTransformedStar) {
    struct Case {
        int year;
        int star1, role1, star2, role2;
        const char* says;  // null: no H2
    } cases[] = {
        // 甲: 廉贞 禄 in 田宅.
        {1, LianZhen, TianZhai, TianJi, Ming, "四化入命宫、田宅宫，逢廉贞、破军、巨门、天梁—身材高。身材胖大。"},
        // 丙: 天机 权 in the 命宫, 廉贞 忌 in 田宅; the list puts 廉贞 first.
        {3, TianJi, Ming, LianZhen, TianZhai, "四化入命宫、田宅宫，逢廉贞、破军、巨门、天梁—身材高。身材消瘦。"},
        // 戊: 贪狼 禄 in the 命宫, 太阴 权 in 田宅.
        {5, TaiYin, TianZhai, TanLang, Ming, "四化入命宫、田宅宫，逢贪狼—身高中等。身材胖大。"},
        // 乙: 天机 禄 but in 疾厄, 太阴 忌 in the 命宫.
        {2, TianJi, JiE, TaiYin, Ming, "四化入命宫、田宅宫，逢天同、天机、太阴—身高较矮。身材消瘦。"},
        // 庚: 太阳 武曲 太阴 天同 transformed; 廉贞 in 田宅 untouched.
        {7, LianZhen, TianZhai, TianXiang, Ming, nullptr},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.year);
        ChartFixture f(Yin, c.year);
        f.put(c.star1, c.role1).put(c.star2, c.role2).build();
        std::string p;
        auto fired = f.fire(Health(), &p);
        EXPECT_EQ(Fired(fired, "H2"), c.says != nullptr);
        if (c.says) {
            EXPECT_TRUE(Says(p, "●", c.says)) << p;
        }
    }
}

// Stars with ids above 28 only: the empty-palace sentence, no star texts, the four stem texts;
// the star texts stop at the first star above 14.
TEST(HealthTopic, Frame) {
    ChartFixture empty;  // 疾厄 on 酉 (乙酉): 天机 禄, 天梁 权, 紫微 科, 太阴 忌
    empty.put(TianXing, JiE).build();
    std::string p;
    empty.fire(Health(), &p);
    EXPECT_TRUE(Says(p, "●", "疾厄宫无主星,论体质健康可看对宫-父母宫。"));
    for (int id = 881; id <= 894; ++id) EXPECT_FALSE(Says(p, "●", NumberedText(id))) << id;
    const auto& roles = empty.a.palaceAnalysis[JiE].stemHuaRoles;
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(Says(p, "●", NumberedText(400 + 20 * k + roles[k]))) << k;

    ChartFixture stars;
    stars.put(ZiWei, JiE).put(QingYang, JiE).put(TianFu, JiE).build();
    auto& pal = stars.e.chart.palaces[JiE];  // 紫微, 天府, 擎羊: both texts
    stars.fire(Health(), &p);
    EXPECT_TRUE(Says(p, "●", NumberedText(881)) && Says(p, "●", NumberedText(887)));
    pal.starIds[1] = QingYang;  // 紫微, 擎羊, 天府: the list stops at 擎羊
    pal.starIds[2] = TianFu;
    stars.fire(Health(), &p);
    EXPECT_TRUE(Says(p, "●", NumberedText(881)) && !Says(p, "●", NumberedText(887)));
}

TEST(HealthTopic, DecidedKindsAndClauses) {
    // H16: 紫微 and 天府 in 疾厄 (酉, 乙 stem); ★ without an evil star there, ☆ with one, the
    // 武曲 sentence once 武曲 turns 忌 with two 忌 and two evil stars around.
    ChartFixture pair(Yin, 7);
    pair.put(ZiWei, JiE).put(TianFu, JiE).build();
    FoundRow r = Find(pair.fire(Health()), "H16");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->kind, G);
    pair.put(HuoXing, JiE).build();
    std::string p;
    ASSERT_NE(r = Find(pair.fire(Health(), &p), "H16"), nullptr);
    EXPECT_EQ(r->kind, B);
    EXPECT_TRUE(Says(p, "☆", T("H16.煞")));
    // 壬申: 武曲 忌 by the year in 田宅, 父母 癸卯 turns its own 贪狼 忌.
    ChartFixture armed(Yin, 9);
    armed.put(ZiWei, JiE).put(TianFu, JiE).put(HuoXing, JiE).put(WuQu, TianZhai).put(TanLang, FuMu)
        .put(LingXing, TianZhai).build();
    armed.fire(Health(), &p);
    EXPECT_TRUE(Says(p, "☆", T("H16.忌"))) << p;

    // H83: 太阳 and 太阴 in 疾厄; the 太阳 clause wins when both turn 忌.
    struct Case {
        int life, year;
        const char* clause;
    } cases[] = {
        {Chen, 1, "日忌"},  // 甲子: 太阳 忌 by the year, 疾厄 乙亥 turns 太阴 忌
        {Yin, 2, "月忌"},   // 乙丑: 太阴 忌 by the year and by 疾厄 乙酉
        {Yin, 3, ""},       // 丙寅: 疾厄 丁酉 turns 太阴 禄
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.year);
        ChartFixture f(c.life, c.year);
        f.put(TaiYang, JiE).put(TaiYin, JiE).build();
        f.fire(Health(), &p);
        std::string want = T("H83") + (*c.clause ? T(std::string("H83.") + c.clause) : "");
        EXPECT_TRUE(Says(p, "☆", want)) << p;
    }
}

// One condition in two places, and one star pair read by two groups.
TEST(HealthTopic, SharedConditions) {
    // H62 and H81: the sun and moon in the 命宫 with 擎羊 and 陀罗 around it.
    ChartFixture f;
    f.put(TaiYang, Ming).put(TaiYin, Ming).put(QingYang, CaiBo).put(TuoLuo, QianYi).build();
    auto fired = f.fire(Health());
    EXPECT_TRUE(Fired(fired, "H62") && Fired(fired, "H81"));

    // 红鸾 and 天喜 in a woman's 疾厄: H29 under 紫微, H43 under 天机, neither under 天同.
    for (int star : {ZiWei, TianJi, TianTong}) {
        ChartFixture w(Yin, 7, false);
        w.put(star, JiE).put(HongLuan, JiE).put(TianXi, JiE).build();
        fired = w.fire(Health());
        EXPECT_EQ(Fired(fired, "H29"), star == ZiWei) << star;
        EXPECT_EQ(Fired(fired, "H43"), star == TianJi) << star;
    }
    ChartFixture man(Yin, 7, true);
    man.put(ZiWei, JiE).put(HongLuan, JiE).put(TianXi, JiE).build();
    EXPECT_FALSE(Fired(man.fire(Health()), "H29"));
}
