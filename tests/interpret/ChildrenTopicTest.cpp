// The children topic: its row table, the 紫微 group's count of harm, 太阳's rows by branch and
// brightness, the 天机 and 太阴 pair, and the quoted sentences.
#include <gtest/gtest.h>

#include "tests/interpret/TopicFixture.h"

using namespace rules;

namespace {

const TopicSpec& Children() { return kNatalTopics[7]; }
std::string T(const std::string& key) { return KeyedText(Children().texts, key); }

}  // namespace

TEST(ChildrenTopic, RowTable) {
    TopicTables t = ChildrenTables();
    ASSERT_EQ(t.rows.size(), 41u);
    ASSERT_EQ(t.ext.size(), 31u);
    std::array<int, 4> kinds{};
    TallyRows(t.rows, "K", 1, kinds);
    TallyRows(t.ext, "K", 42, kinds);
    EXPECT_EQ(kinds, (std::array<int, 4>{32, 15, 21, 4}));
    for (int k : {33, 37, 39, 50}) EXPECT_EQ((k <= 41 ? t.rows[k - 1] : t.ext[k - 42]).kind, V) << k;
    EXPECT_EQ(Groups(t.rows), (std::vector<size_t>{27, 14}));
    EXPECT_EQ(Groups(t.ext), (std::vector<size_t>{1, 13, 9, 8}));
}

TEST(ChildrenTopic, QuotedSentences) {
    struct Case {
        const char* key;
        const char* text;
    } cases[] = {
        {"intro", "【从子女宫中星曜的吉凶，并配合三方四正可推断:其人有无子女、多寡，是否孝顺，子女将来发展的情况。还可推断子女的健康、优劣，生产时是否顺利，以及其人的生殖能力强弱、夫妻生活关系、与子女的缘分厚薄等。】"},
        {"empty1", "子女宫无主星,论子女后代可看对宫-田宅宫。"},
        {"K1", "紫微入子女宫，主其人的子女以迟得为佳，而且门生弟子以及得力的主要下属，皆主迟得(注:这一点比较独特!)。其人的子女优秀，但性情倔强，志气高。有三男二女。"},
        {"K28", "天机入子女宫，多主其人子女稀少，或得子极迟。而且其人的下属或追随其的晚辈稀少(或时时更换配偶，关系不长久)。子女具有特殊技能，好动活泼，头脑灵活，会有杰出表现，自己的性生活(无论是与配偶或外遇)均会满意。子女中可能会有同父异母或同母异父的现象。"},
        {"K42", "太阳入命者，无论男女，皆主其人晚年克子，或与子无缘。"},
        {"K43", "太阳入子女宫者，其人的子女活泼爽朗，慷慨大方。晚年可得贵子。夫妻性生活美满。"},
        {"K44", "凡太阳在六阳宫(子、寅、辰、午、申、戌)入子女宫者，主先生男。"},
        {"K50.庙旺", "太阳入子女宫，庙旺，有贵子，有子女三男二女。"},
        {"K58", "太阴入子女宫，主其人先花后果，且女多子少。太阴庙旺，可有子女三人，先女后男。"},
    };
    for (auto& c : cases) EXPECT_EQ(T(c.key), c.text) << c.key;
}

// m counts four or more evil stars, two 忌 and 天刑 around 子女: with m ≥ 2 the few-children
// sentence of K4 and K5 beside it, else the three-children sentence alone.
TEST(ChildrenTopic, ZiWeiWithTanLangByHarm) {
    ChartFixture f;
    f.put(ZiWei, ZiNv).put(TanLang, ZiNv).build();
    std::string p;
    auto fired = f.fire(Children(), &p);
    EXPECT_TRUE(Says(p, "●", T("K4.三")));
    EXPECT_FALSE(Fired(fired, "K5"));

    f.put(QingYang, PuYi).put(TuoLuo, TianZhai).put(HuoXing, FuMu).build();  // m = 1
    EXPECT_FALSE(Fired(f.fire(Children()), "K5"));
    f.put(TianXing, ZiNv).build();  // m = 2
    fired = f.fire(Children(), &p);
    EXPECT_TRUE(Says(p, "●", T("K4.少")));
    EXPECT_FALSE(Says(p, "●", T("K4.三")));
    EXPECT_TRUE(Fired(fired, "K5"));
}

// 太阳 in 子女 on each branch: K44 on the six yang branches only; K50 adds exactly one sentence,
// ★ when bright, ☆ when not (the 煞 sentence once three evil stars stand around).
TEST(ChildrenTopic, SunInChildrenByBranch) {
    for (int life = 0; life < 12; ++life) {
        for (bool evil : {false, true}) {
            ChartFixture f(life);
            f.put(TaiYang, ZiNv);
            if (evil) f.put(QingYang, PuYi).put(TuoLuo, TianZhai).put(LingXing, FuMu);
            f.build();
            const int branch = f.e.stars[TaiYang].branch;
            SCOPED_TRACE(branch);
            std::string p;
            auto fired = f.fire(Children(), &p);
            EXPECT_EQ(Fired(fired, "K44"), branch % 2 == 1);
            ASSERT_EQ(std::count_if(fired.begin(), fired.end(), [](auto& r) { return r.id == "K50"; }), 1);
            const bool bright = f.e.stars[TaiYang].brightness <= Wang;
            EXPECT_EQ(Find(fired, "K50")->kind, bright ? G : B);
            EXPECT_TRUE(Says(p, bright ? "★" : "☆", T(bright ? "K50.庙旺" : evil ? "K50.煞" : "K50.陷")));
        }
    }
}

// 天机 and 太阴 together in 子女 speak of the pair three times; K37's kind follows the good stars
// and the 忌 around.
TEST(ChildrenTopic, TianJiRows) {
    ChartFixture pair;
    pair.put(TianJi, ZiNv).put(TaiYin, ZiNv).build();
    auto fired = pair.fire(Children());
    for (const char* id : {"K35", "K38", "K60"}) EXPECT_TRUE(Fired(fired, id)) << id;

    ChartFixture f;
    f.put(TianJi, ZiNv).put(QingYang, ZiNv).put(TuoLuo, PuYi).put(HuoXing, TianZhai).put(LingXing, FuMu)
        .put(DiJie, ZiNv).put(DiKong, PuYi).build();
    FoundRow r = Find(f.fire(Children()), "K37");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->kind, B);  // no good stars
    f.put(LuCun, ZiNv).put(WenChang, PuYi).put(WenQu, FuMu).build();
    std::string p;
    ASSERT_NE(r = Find(f.fire(Children(), &p), "K37"), nullptr);
    ASSERT_EQ(f.a.squareAnalysis[ZiNv].huaCount[Ji], 1);  // 父母's 己 turns its own 文曲 忌
    EXPECT_TRUE(Says(p, "☆", T("K37.忌")));
    f.put(WenQu, ZiNv).build();  // 忌 gone: the good stars relieve
    ASSERT_NE(r = Find(f.fire(Children(), &p), "K37"), nullptr);
    ASSERT_EQ(f.a.squareAnalysis[ZiNv].huaCount[Ji], 0);
    EXPECT_TRUE(Says(p, "●", T("K37.解")));
}
