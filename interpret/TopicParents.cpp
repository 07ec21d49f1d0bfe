// Topic 父母家人: its rule rows (F1 to F53; then F54 to F109), sentences in texts/topic_parents.txt.
#include "interpret/Topics.h"

using namespace rules;

namespace {

// Rows are added here in the order of the topic's table.
const std::span<const TopicRow> kRows;
const std::span<const TopicRow> kExtRows;

}  // namespace

TopicTables ParentsTables() { return {kRows, kExtRows}; }

void ExplainParents(TopicRun& run) {
    run.Rows(kRows);
    ExplainParentsExt(run);
}

void ExplainParentsExt(TopicRun& run) { run.Rows(kExtRows); }
