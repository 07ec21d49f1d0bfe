// The marriage topic: its row table, the empty 夫妻 palace, the one sentence M45 always adds, the
// continuation running after M47, 太阳's rows by sex, and the doubled reading of M47 and X6.
#include <gtest/gtest.h>

#include "tests/interpret/TopicFixture.h"

using namespace rules;

namespace {

const TopicSpec& Marriage() { return kNatalTopics[3]; }
std::string T(const std::string& key) { return KeyedText(Marriage().texts, key); }

size_t Position(const std::vector<FiredRow>& rows, const std::string& id) {
    return std::find_if(rows.begin(), rows.end(), [&](const FiredRow& r) { return r.id == id; }) - rows.begin();
}

}  // namespace

TEST(MarriageTopic, RowTable) {
    TopicTables t = MarriageTables();
    ASSERT_EQ(t.rows.size(), 84u);
    ASSERT_EQ(t.ext.size(), 60u);
    std::array<int, 4> kinds{};
    TallyRows(t.rows.subspan(0, 31), "M", 1, kinds);
    TallyRows(t.rows.subspan(31, 21), "Z", 1, kinds);
    TallyRows(t.rows.subspan(52, 13), "M", 32, kinds);
    TallyRows(t.rows.subspan(65, 16), "J", 1, kinds);
    TallyRows(t.rows.subspan(81), "M", 45, kinds);
    TallyRows(t.ext.subspan(0, 3), "X", 1, kinds);
    TallyRows(t.ext.subspan(3, 20), "Y", 1, kinds);
    TallyRows(t.ext.subspan(23, 9), "L", 1, kinds);
    TallyRows(t.ext.subspan(32, 3), "X", 4, kinds);
    TallyRows(t.ext.subspan(35, 12), "N", 1, kinds);
    TallyRows(t.ext.subspan(47, 4), "T", 1, kinds);
    TallyRows(t.ext.subspan(51), "G", 1, kinds);
    EXPECT_EQ(kinds, (std::array<int, 4>{50, 18, 75, 1}));
    EXPECT_EQ(t.rows[81].kind, V);  // M45
    EXPECT_EQ(Groups(t.rows), (std::vector<size_t>{31, 21, 13, 16, 3}));
    EXPECT_EQ(Groups(t.ext), (std::vector<size_t>{3, 20, 9, 3, 12, 4, 9}));
}

TEST(MarriageTopic, QuotedSentences) {
    struct Case {
        const char* key;
        const char* text;
    } cases[] = {
        {"empty1", "夫妻宫无主星,论婚姻可看对宫-官禄宫。"},
        {"M1", "未宫天机，夫妻宫太阳在巳。若化为权禄者，主与异族通婚。"},
        {"M4", "命宫桃花星多，异性缘佳。"},
        {"M5", "身宫桃花星多，须注意男女关系。"},
        {"M8", "夫妻宫落在四马之地(寅、申、巳、亥)，且宫中又有煞星或有煞星来冲者，其人可能会有两次婚姻。"},
        {"Z1", "紫微入夫妻宫，其人的配偶有统治欲，但也有责任感，双方需要互相适应。其人对选择配偶的眼光较高，故不宜早婚，如果晚婚，则婚姻变化小。若是男命，主其人之妻性情刚强、有丈夫气、有统治欲，希望对方能惟命是从，故夫妻不和谐。早婚不宜，晚婚可改善夫妻关系，方能偕老。"},
        {"Z15.魁钺", "紫微入夫妻宫，与破军同宫，再逢天魁、天钺同宫者，刑克可免，若是男命，宜娶年长之妻。"},
        {"Z15.平", "紫微入夫妻宫，与破军同宫，紫微必为入庙。主其人夫妻间不和睦，且刑克配偶。"},
        {"Z21", "紫微与地劫同入夫妻宫，必主离婚。"},
        {"M45.晚", "夫妻宫中有化忌、或辅弼，或六煞星同宫者，宜晚婚。"},
        {"M45.早", "夫妻宫中无化忌、辅、弼、六煞星同宫者，宜早婚。"},
        {"X2", "古人认为，太阳入迁移宫，主其人不利祖业，须移根换叶以成家。"},
        {"X2.女", "而女命，尤其不宜，因为古代女子无事业，离家迁移可能是改从别姓，再嫁二夫。"},
        {"Y1", "太阳入夫妻宫，一般情况下男命胜于女命。且昼生人好于夜生人。"},
        {"Y2.庙", "太阳入庙，则其妻聪明慈祥。但须迟婚，早婚有刑克。"},
        {"Y4.桃花", "男命，太阳在卯、辰、巳入夫妻宫者，主其人婚姻不美，再逢煞星者，会有外遇。"},
        {"Y4.平", "男命，太阳在卯、辰、巳入夫妻宫者，主其人婚姻不美。"},
        {"Y7", "女命，太阳入夫妻宫于子宫，又逢甲干，引发太阳化忌，主其人不但难找到满意的对象，还极易为男人所累。"},
        {"L5", "太阴与四煞同入命官。主其人有淫乱倾向。"},
        {"L5.陷", "太阴再落陷，主其人多病、肢体伤残，甚至夭折。"},
        {"N11.男", "太阴入夫妻宫,又有丁干引发太阴化禄，男命，能“夫凭妻贵”。"},
        {"T4", "女命，"},
        {"T4.煞", "加煞，则主其人易成为娼妓。"},
        {"T4.梁", "与天梁同入命宫，其人宜作偏房。"},
        {"G9", "女命，贪狼入夫妻宫者，主其人的婚姻有刑克，会离居。但丈夫有外遇者可免：宜作继室或偏房，或得子后可免刑离，或长配迟嫁。"},
    };
    for (auto& c : cases) EXPECT_EQ(T(c.key), c.text) << c.key;
    EXPECT_EQ(NumberedText(200), "夫妻宫化禄入命宫-夫妻缘好，感情佳。");
    EXPECT_EQ(NumberedText(821), "紫微星临妻宫，主妻子性情高傲，有丈夫气概，必须迟婚，但能偕老。");
}

// A 夫妻 palace without stars below 29: M7 beside the frame's sentence, M6 instead once an empty
// star stands there; any of the stars below 29 makes the palace not empty. M45 adds exactly one
// sentence, ★ for a clear palace and ☆ with 辅弼, 忌 or evil stars.
TEST(MarriageTopic, EmptyPalaceAndMarryingAge) {
    struct Case {
        int star;           // put in 夫妻; 0 none
        const char* empty;  // M6, M7 or neither
        const char* mark;
        const char* age;
    } cases[] = {
        {0, "M7", "★", "M45.早"},
        {TianKong, "M6", "★", "M45.早"},
        {XunKong, "M6", "★", "M45.早"},
        {DiKong, "", "☆", "M45.晚"},
        {ZuoFu, "", "☆", "M45.晚"},
        {TianYue, "", "★", "M45.早"},
        {TianFu, "", "★", "M45.早"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.star);
        ChartFixture f;
        if (c.star) f.put(c.star, FuQi);
        f.build();
        std::string p;
        auto fired = f.fire(Marriage(), &p);
        const std::string empty = c.empty;
        EXPECT_EQ(Says(p, "●", T("empty1")), !empty.empty());
        EXPECT_EQ(Fired(fired, "M6"), empty == "M6");
        EXPECT_EQ(Fired(fired, "M7"), empty == "M7");
        EXPECT_EQ(std::count_if(fired.begin(), fired.end(), [](auto& r) { return r.id == "M45"; }), 1);
        EXPECT_TRUE(Says(p, c.mark, T(c.age)));
    }
}

// 太阳 in 夫妻 on every branch for a man and a woman born in 甲 (太阳 忌): Y2–Y4 for the man
// only, Y5–Y9 for the woman only; Y4 on 卯 辰 巳, Y7 on 子. The continuation follows M47.
TEST(MarriageTopic, SunInSpouseBySex) {
    for (int life = 0; life < 12; ++life)
        for (bool male : {true, false}) {
            ChartFixture f(life, 1, male);  // 甲子
            f.put(TaiYang, FuQi).build();
            const int branch = f.e.stars[TaiYang].branch;
            SCOPED_TRACE(std::to_string(branch) + (male ? " male" : " female"));
            auto fired = f.fire(Marriage());
            for (int y = 2; y <= 9; ++y) {
                if (male == (y <= 4)) continue;
                EXPECT_FALSE(Fired(fired, "Y" + std::to_string(y))) << y;
            }
            if (male) {
                EXPECT_TRUE(Fired(fired, "Y2"));
                EXPECT_EQ(Fired(fired, "Y4"), oneOf(branch, {Mao, Chen, Si}));
            } else {
                EXPECT_EQ(Fired(fired, "Y7"), branch == Zi);
            }
            EXPECT_LT(Position(fired, "M45"), Position(fired, "Y1"));
        }
}

// A woman with 天机 in the 命宫 and 太阴 in the body palace reads M47 and X6; X2 adds the
// woman's clause to the one sentence.
TEST(MarriageTopic, WomanRows) {
    ChartFixture f(Yin, 7, false);
    f.put(TianJi, Ming).put(TaiYin, QianYi).put(TaiYang, QianYi).body(QianYi).build();
    std::string p;
    auto fired = f.fire(Marriage(), &p);
    EXPECT_TRUE(Fired(fired, "M47") && Fired(fired, "X6"));
    EXPECT_TRUE(Says(p, "●", T("X2") + T("X2.女")));
    ChartFixture m(Yin, 7, true);
    m.put(TianJi, Ming).put(TaiYin, QianYi).put(TaiYang, QianYi).body(QianYi).build();
    fired = m.fire(Marriage(), &p);
    EXPECT_FALSE(Fired(fired, "M47") || Fired(fired, "X6"));
    EXPECT_TRUE(Says(p, "●", T("X2")));
}

// 紫微 in 夫妻: w is 破军 in one of the other three squares; j counts squares with a good star,
// s those with an evil star plus those with 天刑; Z15 softens with 天魁 or 天钺 beside.
TEST(MarriageTopic, ZiWeiInSpouseCounts) {
    struct Case {
        int poJun;
        bool w;
    } cases[] = {{QianYi, true}, {GuanLu, true}, {FuDe, true}, {FuQi, false}, {CaiBo, false}};
    for (auto& c : cases) {
        ChartFixture f;
        f.put(ZiWei, FuQi).put(PoJun, c.poJun).build();
        EXPECT_EQ(Fired(f.fire(Marriage()), "Z19"), c.w) << c.poJun;
    }

    ChartFixture f;
    f.put(ZiWei, FuQi).put(PoJun, FuQi).put(WenChang, FuQi).build();  // j = 1, s = 0
    std::string p;
    auto fired = f.fire(Marriage(), &p);
    EXPECT_FALSE(Fired(fired, "Z17") || Fired(fired, "Z18"));
    EXPECT_TRUE(Says(p, "☆", T("Z15.平")));
    f.put(TianKui, GuanLu).put(QingYang, FuQi).put(HuoXing, QianYi).put(TianXing, FuDe).build();  // j = 2, s = 3
    fired = f.fire(Marriage(), &p);
    EXPECT_TRUE(Fired(fired, "Z17") && Fired(fired, "Z18"));
    f.put(TianYue, FuQi).build();
    f.fire(Marriage(), &p);
    EXPECT_TRUE(Says(p, "☆", T("Z15.魁钺")));
}
