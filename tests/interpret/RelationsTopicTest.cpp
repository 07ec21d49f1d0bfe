// The relations topic: its row table, the facing 巨门 of R1, R27's 命宫, the kind R102 computes,
// R112's lead-in with its clause, and the blank line that closes the natal topics.
#include <gtest/gtest.h>

#include "tests/interpret/TopicFixture.h"

using namespace rules;

namespace {

const TopicSpec& Relations() { return kNatalTopics[8]; }
std::string T(const std::string& key) { return KeyedText(Relations().texts, key); }

}  // namespace

TEST(RelationsTopic, RowTable) {
    TopicTables t = RelationsTables();
    ASSERT_EQ(t.rows.size(), 52u);
    ASSERT_EQ(t.ext.size(), 61u);
    std::array<int, 4> kinds{};
    TallyRows(t.rows, "R", 1, kinds);
    TallyRows(t.ext, "R", 53, kinds);
    EXPECT_EQ(kinds, (std::array<int, 4>{19, 36, 53, 5}));
    for (int r : {3, 39, 82, 102, 112}) EXPECT_EQ((r <= 52 ? t.rows[r - 1] : t.ext[r - 53]).kind, V) << r;
    EXPECT_EQ(Groups(t.rows), (std::vector<size_t>{2, 10, 13, 2, 10, 15}));
    EXPECT_EQ(Groups(t.ext), (std::vector<size_t>{1, 4, 1, 8, 1, 5, 9, 11, 1, 11, 8, 1}));
}

TEST(RelationsTopic, QuotedSentences) {
    struct Case {
        const char* key;
        const char* text;
    } cases[] = {
        {"intro", "【仆役宫：无论其人为主或为仆，此宫用于推断其上、下、左、右之人际关系的好坏，以及部属的忠诚度、辅佐能力等情况，还用于推断其人能否服众。】"},
        {"empty1", "迁移宫无主星,论人际关系可看对宫-命宫。"},
        {"R1", "丑未宫天机主擅口才，若羊陀同度，又见巨门化忌来会，则口才化为口舌。"},
        {"R2", "田宅宫不宜坐天干为丙、丁、己、辛、壬之宫，最易导致事非、口舌、官司。"},
        {"R3.恶", "紫微入仆役宫，见煞、忌、刑、耗并会，主其人的人际关系恶劣。"},
        {"R13", "紫微入迁移宫，主其人外出时会有人敬重。"},
        {"R27", "天机入命于寅、申：天机与太阴同宫者难免跋涉他乡。"},
        {"R28", "天机是活动多变的星曜，所以天机入迁移宫，则出门反而有利，居留本地便会多生是非、心烦意乱。但在现代社会，由于不必背井离乡亦可以得外地之财，所以有时天机亦仅主变动，如转业、调换工作等。其人结交的朋友中，有人很聪明。"},
        {"R38", "天机入仆役宫，主其人交友广阔，有各阶层及各方面的朋友，但会时时变换，结交的朋友流动性大。"},
        {"R51", "天机入仆役宫，与火星、铃星同宫或会照，主其人与朋友或部属之间多争斗、多气恼。"},
        {"R53", "太阳在亥宫落陷，为“失辉”，再与巨门相对，则主其人与人寡合招非。"},
        {"R54", "太阳入迁移宫者，主其人出外则多福，多有贵人扶助，不宜静守。太阳主动，性格外向，故其人不宜静守，出门则能近贵而发。"},
        {"R77.子", "尤其当迁移宫位于子宫时更验。"},
        {"R84.昌曲", "再加会昌、曲，主其人下属众多。"},
        {"R97", "贪狼入迁移宫，与六吉星同宫，主其人外出可发财，旦颇能享乐。"},
        {"R102", "贪狼于子、午二宫入迁移宫、见吉曜吉化，则其人出门朋友众多，且有应酬之乐。"},
        {"R102.忌", "但不宜化忌，主其人虽多应酬，却无收获。"},
        {"R102.煞", "如果再有煞，则主其人会有争夺之事。"},
        {"R112", "贪狼于辰、戌入仆役宫。"},
        {"R112.吉", "有吉曜，则下属得力。"},
        {"R112.凶", "无吉曜，主其人的下属吝啬，易生侵吞之心。"},
    };
    for (auto& c : cases) EXPECT_EQ(T(c.key), c.text) << c.key;
}

TEST(RelationsTopic, PlacedRows) {
    // R1: 天机 at 丑 with 擎羊, 巨门 turned 忌 by a 丁 year in one of the other three squares;
    // not when 巨门 shares 天机's palace.
    struct Case {
        int juMen;
        bool fires;
    } r1[] = {{QianYi, true}, {CaiBo, true}, {GuanLu, true}, {Ming, false}, {XiongDi, false}};
    for (auto& c : r1) {
        ChartFixture f(Chou, 4);  // 丁卯
        f.put(TianJi, Ming).put(QingYang, Ming).put(JuMen, c.juMen).build();
        ASSERT_EQ(f.e.stars[JuMen].natalHuaIndex, Ji);
        EXPECT_EQ(Fired(f.fire(Relations()), "R1"), c.fires) << c.juMen;
    }

    // R27: 天机 and 太阴 at 寅 in the 命宫, not at 寅 in another palace.
    ChartFixture life(Yin);
    life.put(TianJi, Ming).put(TaiYin, Ming).build();
    EXPECT_TRUE(Fired(life.fire(Relations()), "R27"));
    ChartFixture brothers(Mao);  // 兄弟 on 寅
    brothers.put(TianJi, XiongDi).put(TaiYin, XiongDi).build();
    ASSERT_EQ(brothers.e.stars[TianJi].branch, Yin);
    EXPECT_FALSE(Fired(brothers.fire(Relations()), "R27"));
}

// R102: ★ bare; ● once 贪狼 turns 忌, with that clause; ☆ with three evil stars around, with both.
TEST(RelationsTopic, WolfAbroadComputesItsKind) {
    auto sentence = [](int yearCycle, bool evil, std::string* p) {
        ChartFixture f(Wu, yearCycle);  // 迁移 on 子
        f.put(TanLang, QianYi).put(PoJun, QianYi).put(LuCun, QianYi).put(WenChang, FuDe).put(WenQu, Ming);
        if (evil) f.put(QingYang, FuQi).put(TuoLuo, Ming).put(HuoXing, FuDe);
        f.build();
        EXPECT_EQ(f.e.stars[TanLang].branch, Zi);
        return Find(f.fire(Relations(), p), "R102");
    };
    std::string p;
    FoundRow r = sentence(5, false, &p);  // 戊辰: 贪狼 禄
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->kind, G);
    EXPECT_TRUE(Says(p, "★", T("R102")));
    ASSERT_NE(r = sentence(10, false, &p), nullptr);  // 癸酉: 破军 禄, 贪狼 忌
    EXPECT_EQ(r->kind, N);
    EXPECT_TRUE(Says(p, "●", T("R102") + T("R102.忌")));
    ASSERT_NE(r = sentence(10, true, &p), nullptr);
    EXPECT_EQ(r->kind, B);
    EXPECT_TRUE(Says(p, "☆", T("R102") + T("R102.忌") + T("R102.煞")));
}

// R112: the lead-in with the good clause as ★ or the bad one as ☆; the topic's paragraph is
// followed by the blank line that closes the natal topics.
TEST(RelationsTopic, WolfAmongFriendsAndTheClosingLine) {
    ChartFixture g(Hai, 7, true, TianZhai);  // 仆役 on 辰; the spare stars out of its squares
    g.put(TanLang, PuYi).build();
    ASSERT_EQ(g.e.stars[TanLang].branch, Chen);
    std::string p;
    FoundRow r = Find(g.fire(Relations(), &p), "R112");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->kind, B);
    EXPECT_TRUE(Says(p, "☆", T("R112") + T("R112.凶")));
    g.put(WenChang, PuYi).put(TianKui, FuMu).build();
    ASSERT_NE(r = Find(g.fire(Relations(), &p), "R112"), nullptr);
    EXPECT_EQ(r->kind, G);
    EXPECT_TRUE(Says(p, "★", T("R112") + T("R112.吉")));

    TChartOptions o;
    MExplainFilter filter;
    filter.SetOptions(&o);
    RecordingReportPane pane;
    WriteTopic(Relations(), g.x(), filter, &pane);
    auto lines = pane.lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 1], " ");
    EXPECT_EQ(lines[lines.size() - 2], "");
    EXPECT_EQ(lines[lines.size() - 3].rfind("　", 0), 0u);
}
