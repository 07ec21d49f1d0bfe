// The yearly-layer script functions: the tables before any age, the age bounds, the answers at age 1,
// and tables equal to the reading's own for every age of two charts.
#include "chart/ChartRules.h"
#include "interpret/PeriodTables.h"
#include "script/ScriptApi.h"
#include "tests/script/ScriptTestSupport.h"

namespace {

class YearFunctionsTest : public ScriptRunTest {
protected:
    // The worked chart of the chart functions (2000-08-16 04:00, female, 庚辰, 木三局).
    void Cast(int year = 2000, bool male = false) {
        TMlInfo w;
        w.name = "张三";
        w.date[0] = static_cast<int16_t>(year);
        w.date[1] = 8;
        w.date[2] = 16;
        w.date[3] = 4;
        w.bMale = male ? 1 : 0;
        ASSERT_TRUE(engine.Cast(&w)) << engine.lastError;
        HandCastToMachine(machine, engine);
    }
    std::string value(const std::string& expr) {
        return body("local v = " + expr +
                    " if type(v) == 'table' then 输出(v[0] .. ':' .. table.concat(v, ' ')) else 输出(tostring(v)) end");
    }
    MTeravEx engine;
};

bool SameLists(const TStarList (&a)[12], const TStarList (&b)[12]) {
    for (int i = 0; i < 12; ++i)
        if (a[i].count != b[i].count || !std::equal(a[i].ids, a[i].ids + a[i].count, b[i].ids)) return false;
    return true;
}

}  // namespace

TEST_F(YearFunctionsTest, BeforeAnyAgeAndTheBounds) {
    Cast();
    scriptPeriods = TPeriodTables{};  // as at the program's start
    EXPECT_EQ(value("流年干支()"), "癸亥\r\n");
    EXPECT_EQ(value("流宫全四化('年', '命宫')"), "-1:\r\n") << "all-zero entries";

    const int bureau = engine.chart.bureau;
    ASSERT_EQ(bureau, 3);
    EXPECT_EQ(value("设置年龄(0)"), "false\r\n");
    EXPECT_EQ(value("设置年龄(" + std::to_string(bureau + 120) + ")"), "false\r\n");
    EXPECT_EQ(value("流年干支()"), "癸亥\r\n") << "a refused age changes nothing";
    EXPECT_EQ(value("设置年龄(" + std::to_string(bureau + 119) + ")"), "true\r\n");
    EXPECT_EQ(scriptChart.age, bureau + 119);
    // The tables outlive a new run command until the next age is set.
    const int16_t kept = scriptPeriods.flowYearCycle;
    HandCastToMachine(machine, engine);
    EXPECT_EQ(scriptPeriods.flowYearCycle, kept);
}

TEST_F(YearFunctionsTest, AnswersAtAgeOne) {
    Cast();
    ASSERT_EQ(value("设置年龄(1)"), "true\r\n");
    struct Case {
        const char* expr;
        const char* value;
    } cases[] = {
        {"流年干支()", "庚辰"},
        {"流宫坐宫('限', '命宫')", "命宫"},  // the child limit starts in the life palace
        {"流宫坐宫('限', '命宫', '命宫')", "true"},
        {"流宫坐支('年', '命宫')", "辰"},     // the flow year's own branch
        {"流宫坐支('年', '命宫', '辰')", "true"},
        {"流宫坐支('年', '命宫', '子')", "false"},
        {"流宫坐宫('年', '命宫')", "夫妻"},   // 辰 counted from the 午 life palace
        {"流宫年星('命宫')[3]", "岁建"},
        {"流宫四化('年', '官禄', '忌')", "false"},
        {"星落流宫('天刑', '限')", "false"},  // only stars 1..30
        {"星落流宫('天刑', '年', '命宫')", "false"},
        {"星落流宫('紫微', '限')", "命宫"},   // 紫微 sits in the 午 life palace
        {"星落流宫('紫微', '年')", "福德"},   // 午 counted from the 辰 flow year
        {"星落流宫('紫微', '命')", ""},
        {"星流四化('太阳', '年')", "禄"},     // 庚 turns 太阳 禄
        {"星流四化('太阳', '年', '禄')", "true"},
        {"星流四化('紫微', '年')", ""},
        {"流宫流星('年', '命宫', '红鸾')", "false"},
        {"流宫坐宫('x', '命宫')", ""},
        {"流宫坐宫('年', 'x')", ""},
        {"流宫年星('x')", "-1:"},
    };
    for (const Case& c : cases) EXPECT_EQ(value(c.expr), std::string(c.value) + "\r\n") << c.expr;

    // No decade list ever names 红鸾 or 天喜; the year lists name both somewhere.
    std::string decade, year;
    for (const char* p : {"命宫", "兄弟", "夫妻", "子女", "财帛", "疾厄", "迁移", "仆役", "官禄", "田宅", "福德", "父母"}) {
        decade += value(std::string("流宫流星('限', '") + p + "')");
        year += value(std::string("流宫流星('年', '") + p + "')");
    }
    EXPECT_EQ(decade.find("红鸾"), std::string::npos);
    EXPECT_EQ(decade.find("天喜"), std::string::npos);
    EXPECT_NE(year.find("红鸾"), std::string::npos);
    EXPECT_NE(year.find("天喜"), std::string::npos);

    // A palace's full transformations name the layer and the first kind of each layer that has one.
    std::string all;
    for (const char* p : {"命宫", "兄弟", "夫妻", "子女", "财帛", "疾厄", "迁移", "仆役", "官禄", "田宅", "福德", "父母"})
        all += value(std::string("流宫全四化('年', '") + p + "')");
    EXPECT_NE(all.find("年禄"), std::string::npos);
    EXPECT_NE(all.find("命"), std::string::npos);
}

// The script builds, from its own copies, what the reading builds for every age of the chart.
TEST_F(YearFunctionsTest, TablesEqualTheReadingsForEveryAge) {
    for (auto [year, male] : {std::pair{2000, false}, std::pair{1987, true}}) {
        Cast(year, male);
        TPeriodTables own;
        const int last = engine.chart.bureau + 119;
        for (int age = 1; age <= last; ++age) {
            SCOPED_TRACE(age);
            ASSERT_EQ(value("设置年龄(" + std::to_string(age) + ")"), "true\r\n");
            SetPeriodAge(engine, static_cast<short>(age));
            BuildPeriodTables(PeriodSourceOf(engine), own);
            const TPeriodTables& s = scriptPeriods;
            ASSERT_EQ(s.flowYearCycle, own.flowYearCycle);
            ASSERT_EQ(s.decadePalace, own.decadePalace);
            ASSERT_EQ(s.decadeBranch, own.decadeBranch);
            ASSERT_EQ(s.decadeStem, own.decadeStem);
            ASSERT_TRUE(std::equal(s.decadeHuaStars, s.decadeHuaStars + 4, own.decadeHuaStars));
            ASSERT_TRUE(std::equal(s.yearHuaStars, s.yearHuaStars + 4, own.yearHuaStars));
            ASSERT_TRUE(SameLists(s.decadeFlowStars, own.decadeFlowStars));
            ASSERT_TRUE(SameLists(s.yearFlowStars, own.yearFlowStars));
            ASSERT_TRUE(std::equal(s.yearRings, s.yearRings + 12, own.yearRings));
            ASSERT_EQ(s.decadeGrid, own.decadeGrid);
            ASSERT_EQ(s.yearGrid, own.yearGrid);
            ASSERT_TRUE(std::equal(s.starPeriodFlags + 1, s.starPeriodFlags + 31, own.starPeriodFlags + 1));
        }
    }
}
