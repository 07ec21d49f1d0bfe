// A thousand seeded random births through the whole natal reading: every topic has its heading
// and introduction, no sentence of a written topic is missing, and the pattern section has its
// heading and a body.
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
            // A topic whose rows are written never shows a bare mark (a sentence missing for the
            // variant a row chose); one with stem texts always has its four.
            TopicTables rows = t.tables();
            if (t.starNature || (rows.rows.empty() && rows.ext.empty())) continue;
            if (t.stemTextBase) ASSERT_EQ((h + 3)->rfind("　", 0), 0u) << t.heading << " in birth " << i;
            for (auto l = h + 3; l != lines.end() && !l->empty(); ++l)
                ASSERT_GT(l->size(), std::string("　●").size()) << t.heading << " in birth " << i;
        }
    }
}
