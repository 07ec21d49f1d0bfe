// The character topic: its row table, its group guards and chains, the variants of its rows, its
// star-nature text, and the quoted sentences.
#include <gtest/gtest.h>

#include <set>

#include "chart/ChartNames.h"
#include "tests/interpret/TopicFixture.h"

using namespace rules;

namespace {

const TopicSpec& Character() { return kNatalTopics[0]; }

int RowNumber(const std::string& id) { return std::stoi(id.substr(1)); }

// Ids of fired rows in a group, given by letter and number range.
std::vector<std::string> InRange(const std::vector<FiredRow>& rows, char letter, int from, int to) {
    std::vector<std::string> out;
    for (auto& r : rows)
        if (r.id[0] == letter && RowNumber(r.id) >= from && RowNumber(r.id) <= to) out.push_back(r.id);
    return out;
}

}  // namespace

// Ids in order, the kinds and the groups as the topic's table gives them.
TEST(CharacterTopic, RowTable) {
    TopicTables t = CharacterTables();
    ASSERT_EQ(t.rows.size(), 71u);
    ASSERT_EQ(t.ext.size(), 95u);
    std::array<int, 4> kinds = {};
    TallyRows(t.rows, "C", 1, kinds);
    TallyRows(t.ext, "E", 1, kinds);
    EXPECT_EQ(kinds[N], 68);
    EXPECT_EQ(kinds[G], 33);
    EXPECT_EQ(kinds[B], 63);
    EXPECT_EQ(kinds[V], 2);
    EXPECT_EQ(t.ext[32].kind, V);  // E33
    EXPECT_EQ(t.ext[41].kind, V);  // E42

    EXPECT_EQ(Groups(t.rows), (std::vector<size_t>{12, 15, 30, 14}));
    EXPECT_EQ(Groups(t.ext), (std::vector<size_t>{17, 8, 4, 33, 10, 1, 17, 5}));
    EXPECT_EQ(t.rows[0].guard, nullptr);
    EXPECT_EQ(t.ext[25].guard, nullptr);  // E26
    EXPECT_EQ(t.ext[72].guard, nullptr);  // E73
}

// The sentences the table quotes, exactly (their slips kept).
TEST(CharacterTopic, QuotedSentences) {
    struct Case {
        const char* key;
        const char* text;
    } cases[] = {
        {"C2", "官禄宫的四化入父母宫，化禄+化权：适合从政当官，名列前矛。"},
        {"C10", "命宫无主星者，其人往往有空虚不实或迟疑不决的性格特点，喜怒哀乐常受外界的影响而起落。其人较自私小气，六亲缘薄，少小离家或由他人带养。"},
        {"E21.平", "太阳入福德宫，若与巨门同宫，主其人最为劳碌操心。"},
        {"E30.亥", "太阴入亥宫，名曰“月朗天门”，又称“朝天格”。主其人大富，或得意外财，多计谋，善策书。"},
        {"E42.凶", "太阴在丑宫人庙，太阳在丑宫落陷，主其人做事先勤后懒，有始无终。"},
        {"E80", "贪狼入命，破军入身宫，会煞曜，"},
        {"E85.吉", "有吉曜加会，可减轻。"},
        {"E89.酉", "同宫于酉，庚年生人较为不利。"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(KeyedText(Character().texts, c.key), c.text);
    }
    EXPECT_EQ(KeyedText(Character().texts, "C28"),
              "凡天机人命，主其人眼光锐利，性格温和、有礼貌，聪明秀丽。性急好动，机谋多变。多心机，情绪不稳定，"
              "充满热情，口才好，心思灵敏，颇劳心，对事物颇有分析能力。而且为人坦白、乐助他人，重感情，说话很实在，"
              "多愁善感。既能会为自己的利益动脑筋，也会热心公益，心地仁慈，乐善好施，但有时会脾气暴躁。做事认真、辛苦。"
              "能孝顺父母。会有子女，且能为子女操心。有多才多艺的表现，如跳舞、演艺等。天机入命之人，好的方面是机变灵活，"
              "不好的方面则是游移不定。");
}

// 天机 in the 命宫 and 太阳 in 福德: those two groups run, the other groups add nothing.
TEST(CharacterTopic, GroupGuards) {
    ChartFixture f;
    f.put(TianJi, Ming).put(TaiYang, FuDe).build();
    auto fired = f.fire(Character());
    EXPECT_TRUE(Fired(fired, "C28"));
    EXPECT_TRUE(Fired(fired, "E18"));
    EXPECT_TRUE(InRange(fired, 'C', 13, 27).empty());
    EXPECT_TRUE(InRange(fired, 'C', 58, 71).empty());
    EXPECT_TRUE(InRange(fired, 'E', 1, 17).empty());
    EXPECT_TRUE(InRange(fired, 'E', 30, 72).empty());
    EXPECT_TRUE(InRange(fired, 'E', 74, 95).empty());

    // Each group's opening row for the star in its palace.
    struct Case {
        int star, role;
        const char* first;
    } cases[] = {
        {ZiWei, FuDe, nullptr},  // 紫微 in 福德 has no row without a condition
        {TianJi, FuDe, "C58"},
        {TaiYang, Ming, "E2"},
        {TaiYin, Ming, "E31"},
        {TaiYin, FuDe, "E72"},
        {TanLang, Ming, "E74"},
    };
    for (auto& c : cases) {
        ChartFixture g;
        g.put(c.star, c.role).build();
        auto rows = g.fire(Character());
        if (c.first) {
            EXPECT_TRUE(Fired(rows, c.first)) << c.first;
        }
    }
    // 紫微 bright in 福德: its group runs; elsewhere the same brightness does nothing.
    ChartFixture z(Chen);  // 福德 on 午, where 紫微 is 庙
    z.put(ZiWei, FuDe).build();
    EXPECT_LE(z.e.stars[ZiWei].brightness, 2);
    EXPECT_TRUE(Fired(z.fire(Character()), "C13"));
    z.put(ZiWei, XiongDi).build();
    EXPECT_FALSE(Fired(z.fire(Character()), "C13"));
}

// The 官禄 palace's transformations into 父母: the first of C2..C8 that holds, and no other.
TEST(CharacterTopic, OfficeToParentsChain) {
    // 命宫 at 寅 in a 庚 year: 官禄 is 壬午 (梁 禄, 紫 权, 辅 科, 武 忌), 父母 is 己卯.
    struct Case {
        std::vector<int> inParents;
        const char* row;
    } cases[] = {
        {{TianLiang, ZiWei, ZuoFu, WuQu}, "C2"},
        {{ZiWei, ZuoFu}, "C3"},
        {{TianLiang, ZuoFu}, "C4"},
        {{TianLiang, WuQu}, "C5"},
        {{ZuoFu}, "C6"},
        {{ZiWei}, "C7"},
        {{TianLiang}, "C8"},
        {{}, nullptr},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.row ? c.row : "none");
        ChartFixture f;
        f.put(TianLiang, Ming).put(ZiWei, Ming).put(ZuoFu, Ming).put(WuQu, Ming);
        for (int s : c.inParents) f.put(s, FuMu);
        f.build();
        auto chain = InRange(f.fire(Character()), 'C', 2, 8);
        if (c.row)
            EXPECT_EQ(chain, std::vector<std::string>{c.row});
        else
            EXPECT_TRUE(chain.empty());
    }
}

// The body palace sentence: one per body role of six, none for the other six.
TEST(CharacterTopic, BodyPalaceSentence) {
    for (int role = 0; role < 12; ++role) {
        SCOPED_TRACE(role);
        ChartFixture f;
        f.body(role).build();
        std::string paragraph;
        auto fired = f.fire(Character(), &paragraph);
        bool has = role == Ming || role == FuQi || role == CaiBo || role == QianYi || role == GuanLu || role == FuDe;
        EXPECT_EQ(Fired(fired, "C12"), has);
        if (has) {
            std::string s = KeyedText(Character().texts, std::string("C12.") + chart_names::PalaceNames[role]);
            ASSERT_FALSE(s.empty());
            EXPECT_NE(paragraph.find("　●" + s + "\r\n"), std::string::npos);
        }
    }
    ChartFixture f;
    f.build();
    std::string paragraph;
    f.fire(Character(), &paragraph);
    EXPECT_NE(paragraph.find("身宫与命宫同宫:其人性格固执"), std::string::npos);
}

// Rows tried only after another row held, and rows whose kind the chart decides.
TEST(CharacterTopic, LinkedRowsAndDecidedKinds) {
    // C17 needs C16 (破军 with 紫微 in 福德).
    ChartFixture a;
    a.put(ZiWei, FuDe).put(TianXu, FuDe).build();
    auto fired = a.fire(Character());
    EXPECT_FALSE(Fired(fired, "C16"));
    EXPECT_FALSE(Fired(fired, "C17"));
    a.put(PoJun, FuDe).build();
    fired = a.fire(Character());
    EXPECT_TRUE(Fired(fired, "C16") && Fired(fired, "C17"));

    // E42: 太阳 and 太阴 in the 命宫 at 丑; ☆ without three good stars around, ★ with them.
    ChartFixture b(Chou);
    b.put(TaiYang, Ming).put(TaiYin, Ming).build();
    auto kindOf = [](const std::vector<FiredRow>& rows, const std::string& id) {
        for (auto& r : rows)
            if (r.id == id) return r.kind;
        return -1;
    };
    EXPECT_EQ(kindOf(b.fire(Character()), "E42"), B);
    b.put(LuCun, Ming).put(WenChang, CaiBo).put(WenQu, GuanLu).build();
    EXPECT_EQ(kindOf(b.fire(Character()), "E42"), G);
    // E33 ★ when the pair 昌曲 and 太阳 are in the squares without the fallen-and-忌 case.
    EXPECT_EQ(kindOf(b.fire(Character()), "E33"), G);
}

// E1 and E30 read the branch; E80, E85 and E89 add their clauses.
TEST(CharacterTopic, VariantsAndClauses) {
    ChartFixture sun(Hai);
    sun.put(TaiYang, Ming).build();
    std::string p;
    sun.fire(Character(), &p);
    EXPECT_NE(p.find("　●太阳入命在亥宫为落陷，对宫巨门为旺，此时太阳失辉。"), std::string::npos);

    ChartFixture moon(Hai, 7, false);
    moon.put(TaiYin, Ming).build();
    moon.fire(Character(), &p);
    EXPECT_NE(p.find("　●太阴入亥宫，名曰“月朗天门”"), std::string::npos);

    // 贪狼 in the 命宫 at 卯 in a 甲 year pillar: the 卯 clause follows E89's sentence.
    ChartFixture wolf(Mao, 1);
    wolf.put(TanLang, Ming).put(ZiWei, Ming).build();
    wolf.fire(Character(), &p);
    std::string e89 = KeyedText(Character().texts, "E89") + "同宫于卯，甲年生人较为不利。";
    EXPECT_NE(p.find("　●" + e89 + "\r\n"), std::string::npos);
    // 破军 in the body palace's branch with three evil stars around, female: lead-in + her clause.
    ChartFixture w2(Mao, 1, false);
    w2.put(TanLang, Ming).put(PoJun, FuDe).body(FuDe).put(QingYang, CaiBo).put(TuoLuo, CaiBo).put(HuoXing, GuanLu).build();
    w2.fire(Character(), &p);
    EXPECT_NE(p.find("　☆贪狼入命，破军入身宫，会煞曜，女命，主其人浮荡，不安家室，好交友，有不良嗜好。"), std::string::npos);
}

// The one star-nature text: the 命宫's first star, else the 迁移 palace's, else key 0.
TEST(CharacterTopic, StarNatureText) {
    auto natureLine = [](ChartFixture& f) {
        std::string p;
        f.fire(Character(), &p);
        auto lines = splitPaneLines(p);
        return lines.size() > 3 ? lines[3] : std::string();  // heading, intro, empty line, then it
    };
    ChartFixture a;
    a.put(ZiWei, Ming).put(TianFu, Ming).build();
    EXPECT_EQ(natureLine(a), "　●" + splitPaneLines(NumberedText(701))[0]);

    ChartFixture b;  // empty 命宫, 天机 first in 迁移
    b.put(TianJi, QianYi).put(HuoXing, QianYi).build();
    EXPECT_EQ(natureLine(b), "　●" + splitPaneLines(NumberedText(702))[0]);

    ChartFixture c;  // an auxiliary star first: its section of the star texts
    c.put(SanTai, Ming).build();
    std::string section;
    LoadInfoText("zdinfo", "[40]", &section);
    EXPECT_EQ(natureLine(c), "　●" + splitPaneLines(section)[0]);

    ChartFixture d;  // nothing in either: an empty neutral line
    d.build();
    EXPECT_EQ(natureLine(d), "　●");
    ChartFixture e;  // a star without a text of its own
    e.put(TianXing, Ming).build();
    EXPECT_EQ(natureLine(e), "　●");
}
