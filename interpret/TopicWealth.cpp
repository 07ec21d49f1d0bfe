// Topic 经济财富: its rule rows (W1 to W39; then X1 to X42), sentences in texts/topic_wealth.txt.
#include "interpret/Topics.h"

using namespace rules;

namespace {

// Rows are added here in the order of the topic's table.
const std::span<const TopicRow> kRows;
const std::span<const TopicRow> kExtRows;

}  // namespace

TopicTables WealthTables() { return {kRows, kExtRows}; }

void ExplainWealth(TopicRun& run) {
    run.Rows(kRows);
    ExplainWealthExt(run);
}

void ExplainWealthExt(TopicRun& run) { run.Rows(kExtRows); }
