#include <gtest/gtest.h>

#include "interpret/ExplainFilter.h"

namespace {

struct Switches {
    uint8_t bPreSymbol, bExplainNeutral, bExplainGood, bExplainBad;
    TChartOptions options() const {
        TChartOptions o;
        o.bPreSymbol = bPreSymbol;
        o.bExplainNeutral = bExplainNeutral;
        o.bExplainGood = bExplainGood;
        o.bExplainBad = bExplainBad;
        return o;
    }
};

// One block as the rules hand it over: kinds out of order, odd kind numbers, an empty sentence
// and a repeated one.
void feed(MExplainFilter& f) {
    f.AddGood("A");
    f.AddNeutral("B");
    f.Add("C", 2);
    f.Add("D", -1);
    f.Add("E", 3);
    f.Add("F", 1);
    f.AddNeutral("");
    f.AddBad("C");
}

}  // namespace

TEST(ExplainFilter, ComposesBySwitchesAndMarks) {
    struct Case {
        Switches sw;
        const char* expected;
    } cases[] = {
        {{1, 1, 1, 1}, "　●B\r\n　●\r\n　★A\r\n　★F\r\n　☆C\r\n　☆D\r\n　☆E\r\n　☆C\r\n"},
        {{0, 1, 1, 1}, "　B\r\n　\r\n　A\r\n　F\r\n　C\r\n　D\r\n　E\r\n　C\r\n"},
        {{1, 0, 0, 0}, ""},
        {{1, 1, 0, 0}, "　●B\r\n　●\r\n"},
        {{1, 0, 1, 0}, "　★A\r\n　★F\r\n"},
        {{1, 0, 0, 1}, "　☆C\r\n　☆D\r\n　☆E\r\n　☆C\r\n"},
    };
    for (auto& c : cases) {
        MExplainFilter f;
        TChartOptions o = c.sw.options();
        f.SetOptions(&o);
        f.Clear();
        feed(f);
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(f.Compose(), c.expected);
        EXPECT_EQ(f.Compose(), c.expected);  // composing leaves the lists as they are
    }
}

TEST(ExplainFilter, ClearEmptiesTheBlockButKeepsTheSwitches) {
    TChartOptions on = Switches{1, 1, 0, 1}.options();
    MExplainFilter f;
    f.SetOptions(&on);
    feed(f);
    f.Clear();
    EXPECT_EQ(f.Compose(), "");
    f.Add("下一段", 2);
    f.Add("不显示", 1);
    EXPECT_EQ(f.Compose(), "　☆下一段\r\n");

    // A new cast's options take effect for the sentences added after them.
    TChartOptions off = Switches{0, 1, 1, 1}.options();
    f.SetOptions(&off);
    f.Add("吉", 1);
    EXPECT_EQ(f.Compose(), "　吉\r\n　☆下一段\r\n");
}
