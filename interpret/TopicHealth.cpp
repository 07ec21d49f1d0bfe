// Topic 体质健康: its rule rows (H1 to H56; then H57 to H102), sentences in texts/topic_health.txt.
#include "interpret/Topics.h"

using namespace rules;

namespace {

// Rows are added here in the order of the topic's table.
const std::span<const TopicRow> kRows;
const std::span<const TopicRow> kExtRows;

}  // namespace

TopicTables HealthTables() { return {kRows, kExtRows}; }

void ExplainHealth(TopicRun& run) {
    run.Rows(kRows);
    ExplainHealthExt(run);
}

void ExplainHealthExt(TopicRun& run) { run.Rows(kExtRows); }
