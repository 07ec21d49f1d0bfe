// Topic 子女后代: its rule rows (K1 to K41; then K42 to K72), sentences in texts/topic_children.txt.
#include "interpret/Topics.h"

using namespace rules;

namespace {

// Rows are added here in the order of the topic's table.
const std::span<const TopicRow> kRows;
const std::span<const TopicRow> kExtRows;

}  // namespace

TopicTables ChildrenTables() { return {kRows, kExtRows}; }

void ExplainChildren(TopicRun& run) {
    run.Rows(kRows);
    ExplainChildrenExt(run);
}

void ExplainChildrenExt(TopicRun& run) { run.Rows(kExtRows); }
