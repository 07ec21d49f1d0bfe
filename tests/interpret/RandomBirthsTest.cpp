// A thousand seeded random births through the whole reading: every topic has its heading and
// introduction and no written topic an empty sentence, the pattern section its heading and a body,
// and the period part all its years.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "chart/ChartEngine.h"
#include "interpret/ChartReport.h"
#include "interpret/TopicFrame.h"
#include "tests/support/TempAppDir.h"

TEST(RandomBirths, EveryTopicHasItsIntroduction) {
    TempAppDir dir;
    RecordingReportPane pane;
    MTeravEx e;
    e.SetReport(std::make_unique<MTeravReport>());
    e.AttachView(nullptr, &pane, 12, "宋体", 1);
    std::mt19937 rng(20261214);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto isHeading = [](const std::string& line) {
        return std::any_of(std::begin(kNatalTopics), std::end(kNatalTopics),
                           [&](const TopicSpec& t) { return line == t.heading; });
    };
    for (int i = 0; i < 1000; ++i) {
        TMlInfo p;
        p.name = "随机";
        p.date[0] = int16_t(pick(1900, 2050));
        p.date[1] = int16_t(pick(1, 12));
        p.date[2] = int16_t(pick(1, 28));
        p.date[3] = int16_t(pick(0, 23));
        p.date[4] = int16_t(pick(0, 59));
        p.bMale = uint8_t(pick(0, 1));
        ASSERT_TRUE(e.Cast(&p)) << e.lastError;
        auto lines = pane.lines();
        auto at = std::find(lines.begin(), lines.end(), "格局分析");
        ASSERT_NE(at, lines.end());
        ASSERT_FALSE((at + 1)->empty());
        for (const TopicSpec& t : kNatalTopics) {
            auto h = std::find(at, lines.end(), t.heading);
            ASSERT_NE(h, lines.end()) << t.heading << " in birth " << i;
            ASSERT_EQ((h + 1)->rfind("【", 0), 0u) << t.heading << " in birth " << i;
            at = h;
            // No sentence a written topic picks is missing (the character topic's star-nature text
            // is empty for some stars on purpose). A topic may say nothing: its palace may hold
            // only lesser stars and no row hold.
            const TopicTables rows = t.tables();
            if (t.starNature || (rows.rows.empty() && rows.ext.empty())) continue;
            for (auto l = h + 2; l != lines.end() && !isHeading(*l); ++l)
                EXPECT_TRUE(*l != "　●" && *l != "　★" && *l != "　☆") << t.heading << " in birth " << i;
        }
        // The period part: a year block for every age up to S + 99, then the legend.
        ASSERT_EQ(std::count_if(at, lines.end(), [](const std::string& l) { return l.find("岁流年:") != std::string::npos; }),
                  e.chart.palaces[0].decadeStartAge + 99) << "birth " << i;
        ASSERT_EQ(lines.back().rfind("[提示：", 0), 0u) << "birth " << i;
    }
}
