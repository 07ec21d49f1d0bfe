// Topic 婚姻择偶: its rule rows (M1 to M47 with the groups Z and J; then X1 to X6 with the groups Y, L, N, T and G), sentences in texts/topic_marriage.txt.
#include "interpret/Topics.h"

using namespace rules;

namespace {

// Rows are added here in the order of the topic's table.
const std::span<const TopicRow> kRows;
const std::span<const TopicRow> kExtRows;

}  // namespace

TopicTables MarriageTables() { return {kRows, kExtRows}; }

void ExplainMarriage(TopicRun& run) {
    run.Rows(kRows);
    ExplainMarriageExt(run);
}

void ExplainMarriageExt(TopicRun& run) { run.Rows(kExtRows); }
