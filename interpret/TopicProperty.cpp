// Topic 祖业房产: its rule rows (T1 to T61; then T62 to T93), sentences in texts/topic_property.txt.
#include "interpret/Topics.h"

using namespace rules;

namespace {

// Rows are added here in the order of the topic's table.
const std::span<const TopicRow> kRows;
const std::span<const TopicRow> kExtRows;

}  // namespace

TopicTables PropertyTables() { return {kRows, kExtRows}; }

void ExplainProperty(TopicRun& run) {
    run.Rows(kRows);
    ExplainPropertyExt(run);
}

void ExplainPropertyExt(TopicRun& run) { run.Rows(kExtRows); }
