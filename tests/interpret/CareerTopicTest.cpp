// The career topic: its row table, the 天刑 rows, the 命宫's place, the flank of the body palace,
// and the rows built from a lead-in and clauses whose kind the clauses decide.
#include <gtest/gtest.h>

#include <set>

#include "tests/interpret/TopicFixture.h"

using namespace rules;

namespace {

const TopicSpec& Career() { return kNatalTopics[2]; }

std::string T(const std::string& key) { return KeyedText(Career().texts, key); }

}  // namespace

TEST(CareerTopic, RowTable) {
    TopicTables t = CareerTables();
    ASSERT_EQ(t.rows.size(), 83u);
    ASSERT_EQ(t.ext.size(), 74u);
    std::array<int, 4> kinds = {};
    TallyRows(t.rows, "Y", 1, kinds);
    TallyRows(t.ext, "Z", 1, kinds);
    EXPECT_EQ(kinds[N], 84);
    EXPECT_EQ(kinds[G], 51);
    EXPECT_EQ(kinds[B], 18);
    EXPECT_EQ(kinds[V], 4);
    for (int z : {7, 61, 65, 69}) EXPECT_EQ(t.ext[z - 1].kind, V) << z;
    EXPECT_EQ(Groups(t.rows), (std::vector<size_t>{27, 11, 1, 30, 13, 1}));
    EXPECT_EQ(Groups(t.ext), (std::vector<size_t>{13, 4, 12, 1, 10, 7, 5, 8, 2, 10, 2}));
}

// 天刑 in 官禄: Y7–Y11 only with a transformation between 官禄 and 父母, never without 天刑.
TEST(CareerTopic, PunishmentInOffice) {
    auto rows = [](ChartFixture& f) {
        static const std::set<std::string> punishment = {"Y7", "Y8", "Y9", "Y10", "Y11"};
        std::vector<std::string> ids;
        for (auto& r : f.fire(Career()))
            if (punishment.count(r.id)) ids.push_back(r.id);
        return ids;
    };
    ChartFixture f;  // 官禄 壬午, 父母 己卯; their stars wait in 兄弟
    f.put(TianXing, GuanLu).build();
    EXPECT_TRUE(rows(f).empty());
    f.put(WuQu, FuMu).build();  // 壬 sends 忌 to 武曲 in 父母
    EXPECT_EQ(rows(f), std::vector<std::string>{"Y7"});
    ChartFixture g;
    g.put(WuQu, FuMu).build();
    EXPECT_TRUE(rows(g).empty());
}

TEST(CareerTopic, LifePalacePlaceAndBodyFlank) {
    ChartFixture horse;  // 命宫 at 寅 with two main stars
    horse.put(ZiWei, Ming).put(TianFu, Ming).build();
    auto fired = horse.fire(Career());
    EXPECT_TRUE(Find(fired, "Y21") && Find(fired, "Y22") && !Find(fired, "Y23"));
    ChartFixture tomb(Chou);
    tomb.put(ZiWei, Ming).put(PoJun, Ming).build();
    fired = tomb.fire(Career());
    EXPECT_TRUE(!Find(fired, "Y21") && Find(fired, "Y23"));

    // 擎羊 and 陀罗 either side of the body palace (官禄); the longer sentence when it turns 忌.
    ChartFixture body;
    body.body(GuanLu).put(QingYang, TianZhai).put(TuoLuo, PuYi).build();
    std::string p;
    body.fire(Career(), &p);
    EXPECT_NE(p.find("　☆" + T("Y25.平") + "\r\n"), std::string::npos);
    body.put(WuQu, GuanLu).build();  // 壬午 turns its own 武曲 忌
    body.fire(Career(), &p);
    EXPECT_NE(p.find("　☆羊、陀夹身宫，主其人易招怨恨，若身官再有化忌，则主其人灾病破败。\r\n"), std::string::npos);

    // 天机, 巨门 and 禄存 together in 迁移 with at most one evil star around 官禄.
    ChartFixture noble;
    noble.put(TianJi, QianYi).put(JuMen, QianYi).put(LuCun, QianYi).build();
    EXPECT_NE(Find(noble.fire(Career()), "Y83"), nullptr);
    noble.put(QingYang, GuanLu).put(HuoXing, Ming).build();
    EXPECT_EQ(Find(noble.fire(Career()), "Y83"), nullptr);
}

// Lead-ins with clauses: Z65 unfavourable once 武曲 opposite turns 忌, Z69 favourable without 煞.
TEST(CareerTopic, LeadInsAndClauses) {
    ChartFixture wolf(Zi, 9);  // 壬申: 武曲 忌; 官禄 on 辰, 夫妻 on 戌
    wolf.put(TanLang, GuanLu).put(WuQu, FuQi).put(LuCun, GuanLu).put(WenChang, Ming).put(WenQu, CaiBo).build();
    ASSERT_EQ(wolf.e.stars[TanLang].branch, Chen);
    std::string p;
    auto fired = wolf.fire(Career(), &p);
    FoundRow r = Find(fired, "Z65");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->kind, B);
    EXPECT_NE(p.find("　☆贪狼于辰、戌二宫入官禄官，会吉曜。则其人可从政，利于任财赋之官。见武曲在对宫化忌，主其人经济周转困难。\r\n"),
              std::string::npos);

    ChartFixture emperor(Hai);  // 官禄 on 卯 with 紫微 and 贪狼
    emperor.put(TanLang, GuanLu).put(ZiWei, GuanLu).put(ZuoFu, Ming).put(YouBi, CaiBo).build();
    fired = emperor.fire(Career(), &p);
    ASSERT_NE(r = Find(fired, "Z69"), nullptr);
    EXPECT_EQ(r->kind, G);
    EXPECT_NE(p.find("　★贪狼入官禄宫，与紫微同宫。有辅星，主其人能文能武。\r\n"), std::string::npos);
    emperor.put(QingYang, Ming).put(TuoLuo, CaiBo).put(HuoXing, FuQi).build();
    ASSERT_NE(r = Find(emperor.fire(Career()), "Z69"), nullptr);
    EXPECT_EQ(r->kind, N);

    // Z7 says nothing when 太阳 with 巨门 in 父母 carries no transformation.
    ChartFixture sun(Yin, 1);  // 甲子: 太阳 忌
    sun.put(TaiYang, FuMu).put(JuMen, FuMu).build();
    ASSERT_NE(r = Find(sun.fire(Career()), "Z7"), nullptr);
    EXPECT_EQ(r->kind, N);
    ChartFixture plain(Yin, 4);  // 丁卯: 太阳 untouched, nor turned by its palace (癸) or the one opposite
    plain.put(TaiYang, FuMu).put(JuMen, FuMu).build();
    ASSERT_LT(plain.e.stars[TaiYang].ziHuaIndex, 0);
    EXPECT_EQ(Find(plain.fire(Career()), "Z7"), nullptr);
}
