// The form of the texts the reading ships: every id and key present, lengths and layouts as the
// reading and the look-up windows expect them.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "chart/ChartNames.h"
#include "interpret/PeriodReport.h"
#include "interpret/ReportTexts.h"
#include "interpret/TopicFrame.h"
#include "platform/Text.h"

namespace {

std::vector<std::string> Lines(const std::string& s) { return TextLines(s); }

bool StartsWith(const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; }

}  // namespace

// 701–728: 108 to 820 characters in up to eight lines "heading：value" with a bracketed gloss;
// the first line names the star and its 阴阳; 天马 has one line.
TEST(ShippedTexts, StarNatures) {
    const std::set<std::string> headings = {"五行", "化气", "斗分", "主事", "专长", "特性", "会意"};
    for (int id = 1; id <= 28; ++id) {
        SCOPED_TRACE(id);
        std::string t = NumberedText(700 + id);
        auto lines = Lines(t);
        ASSERT_FALSE(lines.empty());
        int chars = 0;
        for (auto& l : lines) chars += text::charCount(l);
        EXPECT_GE(chars, 108);
        EXPECT_LE(chars, 820);
        EXPECT_LE(lines.size(), 8u);
        if (id == 26) {
            EXPECT_EQ(lines.size(), 1u);
        }
        EXPECT_TRUE(StartsWith(lines[0], std::string(chart_names::StarNames[id]) + "："));
        EXPECT_TRUE(lines[0].find("阴") != std::string::npos || lines[0].find("阳") != std::string::npos);
        std::set<std::string> seen;
        for (size_t i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE(lines[i]);
            size_t colon = lines[i].find("：");
            ASSERT_NE(colon, std::string::npos);
            EXPECT_TRUE(lines[i].find("【") != std::string::npos || lines[i].find("《") != std::string::npos);
            if (i == 0) continue;
            std::string h = lines[i].substr(0, colon);
            EXPECT_TRUE(headings.count(h));
            EXPECT_TRUE(seen.insert(h).second);
        }
    }
}

// Sections [29]..[53] and no others: one to six paragraphs opening with the star's name, [29] on
// 红鸾 and 天喜 together, [30] empty.
TEST(ShippedTexts, StarInfoSections) {
    std::vector<std::string> keys;
    for (auto& l : Lines(std::string(TextResource("zdinfo"))))
        if (StartsWith(l, "[") && l != "[end]") keys.push_back(l);
    std::vector<std::string> want;
    for (int id = 29; id <= 53; ++id) want.push_back("[" + std::to_string(id) + "]");
    EXPECT_EQ(keys, want);
    for (int id = 29; id <= 53; ++id) {
        SCOPED_TRACE(id);
        std::string body;
        LoadInfoText("zdinfo", "[" + std::to_string(id) + "]", &body);
        if (id == 30) {
            EXPECT_EQ(body, "");
            continue;
        }
        auto paras = Lines(body);
        EXPECT_GE(paras.size(), 1u);
        EXPECT_LE(paras.size(), 6u);
        for (auto& p : paras) EXPECT_TRUE(StartsWith(p, chart_names::StarNames[id])) << p;
        if (id == 29) {
            EXPECT_NE(body.find("天喜"), std::string::npos);
        }
    }
    std::string none;
    LoadInfoText("zdinfo", "[54]", &none);
    EXPECT_EQ(none, "");
}

// The 42 transformation sections in their order; each body is "<star>化<kind>", an empty line, then
// paragraphs numbered by palace from 1、本宫：, with ① ② items under a paragraph.
TEST(ShippedTexts, TransformationSections) {
    const std::vector<std::string> want = {
        "[1-6]", "[1-2]", "[1-5]", "[1-8]", "[1-9]", "[1-4]", "[1-3]", "[1-10]", "[1-12]", "[1-14]",
        "[2-14]", "[2-12]", "[2-2]", "[2-5]", "[2-8]", "[2-9]", "[2-4]", "[2-3]", "[2-1]", "[2-10]",
        "[3-4]", "[3-1]", "[3-22]", "[3-2]", "[3-27]", "[3-28]", "[3-12]", "[3-5]", "[3-23]", "[3-8]",
        "[3-3]", "[3-7]",
        "[4-3]", "[4-8]", "[4-6]", "[4-10]", "[4-2]", "[4-23]", "[4-5]", "[4-22]", "[4-4]", "[4-9]"};
    std::vector<std::string> keys;
    for (auto& l : Lines(std::string(TextResource("shinfo"))))
        if (StartsWith(l, "[") && l != "[end]") keys.push_back(l);
    EXPECT_EQ(keys, want);
    const char* const kinds[] = {"", "禄", "权", "科", "忌"};
    for (const std::string& key : want) {
        SCOPED_TRACE(key);
        const int k = key[1] - '0';
        const int star = std::stoi(key.substr(3));
        std::string body;
        LoadInfoText("shinfo", key, &body);
        auto lines = Lines(body);
        ASSERT_GE(lines.size(), 4u);
        EXPECT_EQ(lines[0], std::string(chart_names::StarNames[star]) + "化" + kinds[k]);
        EXPECT_EQ(lines[1], "");
        EXPECT_TRUE(StartsWith(lines[2], "1、本宫：")) << lines[2];
        int next = 1;
        for (size_t i = 2; i < lines.size(); ++i) {
            const std::string& l = lines[i];
            if (StartsWith(l, "①") || StartsWith(l, "②")) continue;
            EXPECT_TRUE(StartsWith(l, std::to_string(next) + "、")) << l;
            EXPECT_NE(l.find("：", 0), std::string::npos) << l;
            ++next;
        }
    }
    std::string none;
    LoadInfoText("shinfo", "[1-1]", &none);  // 紫微 has no 化禄
    EXPECT_EQ(none, "");
}

// Every row of every topic has its sentence, and every variant a row can choose has one; the
// texts hold nothing but the intro, the empty-palace sentences and row sentences.
TEST(ShippedTexts, TopicSentences) {
    // Variants chosen by the rows' compose hooks, by topic texts and row ("" is the row's own key).
    std::map<std::string, std::map<std::string, std::vector<std::string>>> variantsOf;
    variantsOf["topic_character"] = {
        {"C12", {"命宫", "夫妻", "财帛", "迁移", "官禄", "福德"}},
        {"E1", {"亥", "子", "丑", "寅", "卯", "辰", "巳", "午", "未", "申", "酉", "戌"}},
        {"E30", {"亥", "子", "丑", "寅", "卯", "辰", "巳", "午", "未", "申", "酉", "戌"}},
        {"E21", {"煞忌", "平"}}, {"E23", {"庙旺", "平"}}, {"E29", {"煞忌", "平"}}, {"E33", {"凶", "吉"}},
        {"E34", {"男", "女"}}, {"E37", {"煞", "平"}}, {"E42", {"凶", "吉"}}, {"E43", {"男", "女"}},
        {"E63", {"日月", "独"}}, {"E65", {"煞", "平"}}, {"E80", {"", "男", "女"}}, {"E85", {"", "吉"}},
        {"E89", {"", "卯", "酉"}},
    };
    variantsOf["topic_wealth"] = {
        {"W15", {"寅申", "平"}}, {"X13", {"庙旺", "陷"}}, {"X21", {"陷", "庙旺"}}, {"X31", {"", "禄"}}, {"X33", {"", "煞"}},
    };
    variantsOf["topic_career"] = {
        {"Y25", {"忌", "平"}}, {"Z5", {"", "忌"}}, {"Z7", {"忌", "禄权"}}, {"Z24", {"同宫", "会照"}},
        {"Z30", {"庙旺", "巨门"}}, {"Z45", {"平", "煞"}}, {"Z56", {"火", "铃"}}, {"Z61", {"得力", "不得力"}},
        {"Z63", {"", "政"}}, {"Z64", {"", "煞", "禄"}}, {"Z65", {"", "吉", "煞", "忌"}}, {"Z69", {"", "辅", "煞"}},
        {"Z73", {"", "忌"}},
    };
    variantsOf["topic_children"] = {
        {"K4", {"三", "少"}}, {"K6", {"平", "吉"}}, {"K7", {"平", "吉"}}, {"K33", {"巨门", "吉"}},
        {"K37", {"煞", "解", "忌"}}, {"K38", {"平", "吉"}}, {"K39", {"平", "吉"}}, {"K46", {"", "忌"}},
        {"K50", {"庙旺", "煞", "陷"}},
    };
    variantsOf["topic_relations"] = {
        {"R3", {"恶", "吉"}}, {"R39", {"陷", "庙旺"}}, {"R52", {"少", "全"}}, {"R62", {"", "禄权"}}, {"R77", {"", "子"}},
        {"R82", {"陷", "庙旺"}}, {"R84", {"", "昌曲"}}, {"R102", {"", "忌", "煞"}}, {"R110", {"", "吉", "桃花"}},
        {"R111", {"", "忌"}}, {"R112", {"", "吉", "凶"}},
    };
    variantsOf["topic_marriage"] = {
        {"Z15", {"魁钺", "平"}}, {"M45", {"晚", "早"}}, {"X2", {"", "女"}}, {"Y2", {"", "庙"}}, {"Y4", {"桃花", "平"}},
        {"Y8", {"桃花", "平"}}, {"L5", {"", "陷"}}, {"N7", {"男", "女"}}, {"N11", {"男", "女"}}, {"T4", {"", "煞", "梁"}},
    };
    variantsOf["topic_health"] = {
        {"H2", {"高", "中", "矮", "禄", "权", "科", "忌"}}, {"H16", {"吉", "忌", "煞"}}, {"H66", {"庙旺", "闲陷"}},
        {"H68", {"煞忌", "平"}}, {"H70", {"左", "右"}}, {"H77", {"忌", "平"}}, {"H79", {"轻", "重"}},
        {"H82", {"男", "女"}}, {"H83", {"", "日忌", "月忌"}}, {"H84", {"男", "女"}}, {"H89", {"", "辰"}},
        {"H99", {"男", "女"}}, {"H100", {"", "忌男", "忌女"}},
    };
    variantsOf["topic_property"] = {
        {"T3", {"马", "败", "墓"}}, {"T58", {"梁", "煞"}}, {"T77", {"煞", "平"}},
        {"T89", {"", "火铃会照", "火铃同宫", "火星"}}, {"T90", {"", "铃星"}},
    };
    variantsOf["topic_parents"] = {
        {"F7", {"三", "二"}}, {"F9", {"平", "煞"}}, {"F19", {"平", "煞"}}, {"F21", {"吉", "煞"}},
        {"F42", {"陷", "庙"}}, {"F58", {"煞", "吉"}}, {"F60", {"平", "煞"}}, {"F65", {"", "陷"}},
        {"F69", {"夜", "平"}}, {"F70", {"", "陷"}}, {"F78", {"男", "女"}}, {"F79", {"男", "女"}},
        {"F80", {"陷", "庙"}}, {"F90", {"陷", "庙"}}, {"F96", {"寿", "忌"}}, {"F97", {"", "曲"}},
        {"F98", {"", "陷", "庙"}}, {"F108", {"", "火"}}, {"F109", {"", "煞"}},
    };
    for (const TopicSpec& t : kNatalTopics) {
        SCOPED_TRACE(t.heading);
        auto& variants = variantsOf[t.texts];
        EXPECT_TRUE(StartsWith(KeyedText(t.texts, "intro"), "【"));
        std::set<std::string> expected = {"intro", "empty1", "empty2"};
        TopicTables tables = t.tables();
        for (auto rows : {tables.rows, tables.ext})
            for (const TopicRow& row : rows) {
                auto v = variants.find(row.id);
                if (v == variants.end()) {
                    EXPECT_FALSE(KeyedText(t.texts, row.id).empty()) << row.id;
                    expected.insert(row.id);
                    continue;
                }
                for (auto& name : v->second) {
                    std::string key = name.empty() ? std::string(row.id) : std::string(row.id) + "." + name;
                    EXPECT_FALSE(KeyedText(t.texts, key).empty()) << key;
                    expected.insert(key);
                }
            }
        std::set<std::string> seen;
        for (auto& key : KeyedTextKeys(t.texts)) {
            EXPECT_TRUE(expected.count(key)) << key;
            EXPECT_TRUE(seen.insert(key).second) << "twice: " << key;
        }
    }
}

// The palace transformation texts of the five palaces that have them: "<源>宫化<k>入<目标宫>-reading".
TEST(ShippedTexts, PalaceTransformations) {
    for (int source : {2, 4, 5, 6, 8}) {  // 夫妻, 财帛, 疾厄, 迁移, 官禄
        const int base = text_ids::PalaceSiHuaBase(source);
        for (int k = 0; k < 4; ++k)
            for (int r = 0; r < 12; ++r) {
                SCOPED_TRACE(base + 20 * k + r);
                std::string target = r == 0 ? "命宫" : std::string(chart_names::PalaceNames[r]) + "宫";
                std::string head = std::string(chart_names::PalaceNames[source]) + "宫化" + chart_names::HuaNames[k] + "入" +
                                   target + "-";
                std::string t = NumberedText(base + 20 * k + r);
                EXPECT_TRUE(StartsWith(t, head)) << t;
                EXPECT_GT(text::charCount(t), text::charCount(head));
            }
    }
}

// Main-star texts of the eight palaces that have them: one or two sentences, 8 to 134 characters, on
// the star in that palace.
TEST(ShippedTexts, MainStarTexts) {
    for (int role : {2, 3, 4, 5, 6, 8, 9, 11}) {  // 夫妻, 子女, 财帛, 疾厄, 迁移, 官禄, 田宅, 父母
        for (int id = 1; id <= 14; ++id) {
            SCOPED_TRACE(780 + 20 * role + id);
            std::string t = NumberedText(text_ids::MainStar + 20 * role + id);
            EXPECT_GE(text::charCount(t), 8);
            EXPECT_LE(text::charCount(t), 134);
            EXPECT_TRUE(StartsWith(t, chart_names::StarNames[id])) << t;
        }
    }
}

// The table holds every id of the five families and no other.
TEST(ShippedTexts, EveryNumberedTextExists) {
    std::set<int> want;
    for (int c = 0; c < 60; ++c) want.insert(text_ids::BirthYear + c);
    for (int source : {2, 4, 5, 6, 8})
        for (int k = 0; k < 4; ++k)
            for (int r = 0; r < 12; ++r) want.insert(text_ids::PalaceSiHuaBase(source) + 20 * k + r);
    for (int id = 1; id <= 28; ++id) want.insert(text_ids::StarNature + id);
    for (int role : {2, 3, 4, 5, 6, 8, 9, 11})
        for (int id = 1; id <= 14; ++id) want.insert(text_ids::MainStar + 20 * role + id);
    for (int s = 0; s < 10; ++s) want.insert(text_ids::YearStem + s);
    auto ids = NumberedTextIds();
    EXPECT_EQ(std::set<int>(ids.begin(), ids.end()), want);
    for (int id : want) EXPECT_FALSE(NumberedText(id).empty()) << id;
}

// One paragraph per pattern and the notice: the name in full-width brackets first (the unnamed
// pattern opens with its own sentence), no line breaks inside, about 23,000 GBK bytes in all.
TEST(ShippedTexts, PatternParagraphs) {
    EXPECT_EQ(KeyedText("patterns", "none"), "此命没有明显格局。");
    std::vector<std::string> keys = KeyedTextKeys("patterns");
    ASSERT_EQ(keys.size(), 60u);
    int total = 0;
    for (int n = 1; n <= 59; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(keys[n], std::to_string(n));
        std::string t = KeyedText("patterns", std::to_string(n));
        EXPECT_EQ(t.find('\n'), std::string::npos);
        if (n == 45) {
            EXPECT_TRUE(StartsWith(t, "文昌或文曲守命，遇空劫二星来夹。"));
        } else {
            EXPECT_TRUE(StartsWith(t, "【"));
            EXPECT_NE(t.find("格】："), std::string::npos);
        }
        EXPECT_GE(text::charCount(t), 40);
        total += text::gbkLength(t);
    }
    EXPECT_GE(total, 21000);
    EXPECT_LE(total, 25000);
}

// The period texts of five stars: sections in order, each of six blocks of ten stem lines ("凡<干>年
// 生人…", 甲 first, at least 10 GBK bytes) and a separator of "=", then [end].
TEST(ShippedTexts, MingXianLayout) {
    const std::vector<std::string> lines = LoadMingXianLines();
    std::vector<std::string> keys;
    for (const std::string& l : lines)
        if (StartsWith(l, "[") && l != "[end]") keys.push_back(l);
    EXPECT_EQ(keys, (std::vector<std::string>{"[Terav]", "[TianJi]", "[TaiYang]", "[TaiYin]", "[TanLang]"}));
    static const char* const stems[10] = {"甲", "乙", "丙", "丁", "戊", "己", "庚", "辛", "壬", "癸"};
    for (const char* key : {"Terav", "TianJi", "TaiYang", "TaiYin", "TanLang"}) {
        SCOPED_TRACE(key);
        for (int p = 0; p < 6; ++p) {
            for (int s = 0; s < 10; ++s) {
                const std::string l = ReadMingxianLine(lines, key, p * 11 + s + 1);
                EXPECT_TRUE(StartsWith(l, std::string("凡") + stems[s] + "年生人")) << p << " " << l;
                EXPECT_GE(text::gbkLength(l), 10);
            }
            const std::string sep = ReadMingxianLine(lines, key, p * 11 + 11);
            EXPECT_GE(sep.size(), 2u);
            EXPECT_EQ(sep.find_first_not_of('='), std::string::npos) << sep;
        }
        EXPECT_EQ(ReadMingxianLine(lines, key, 67), "") << "[end] after 66 lines";
    }
}

// Every decade and year row has its sentence, and every clause a row can add has one.
TEST(ShippedTexts, PeriodSentences) {
    const std::map<std::string, std::vector<std::string>> clauses = {
        {"D12", {"a", "b"}}, {"Y16", {"孝"}}, {"Y25", {"吉", "凶"}}, {"Y31", {"a", "b"}}, {"TY4", {"女", "末"}},
        {"TY6", {"煞", "讼"}}, {"TY8", {"禄", "忌"}}, {"TY11", {"凶", "吉", "火铃", "色"}},
    };
    std::set<std::string> expected;
    const PeriodRowTables t = PeriodRows();
    for (auto rows : {t.decade, t.tanLangDecade, t.year, t.tanLangYear})
        for (const TopicRow& row : rows) {
            EXPECT_FALSE(KeyedText("period", row.id).empty()) << row.id;
            expected.insert(row.id);
            auto c = clauses.find(row.id);
            if (c == clauses.end()) continue;
            for (const std::string& v : c->second) {
                EXPECT_FALSE(KeyedText("period", std::string(row.id) + "." + v).empty()) << row.id << "." << v;
                expected.insert(std::string(row.id) + "." + v);
            }
        }
    EXPECT_EQ(expected.size(), 61u + 17u);
    for (const std::string& k : KeyedTextKeys("period")) EXPECT_TRUE(expected.count(k)) << "stray key " << k;
    EXPECT_EQ(KeyedText("period", "Y22"), KeyedText("period", "Y14"));
}
