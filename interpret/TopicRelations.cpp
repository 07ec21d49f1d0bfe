// Topic 人际交往: its rule rows (R1 to R52; then R53 to R113), sentences in texts/topic_relations.txt.
#include "interpret/Topics.h"

using namespace rules;

namespace {

// Rows are added here in the order of the topic's table.
const std::span<const TopicRow> kRows;
const std::span<const TopicRow> kExtRows;

}  // namespace

TopicTables RelationsTables() { return {kRows, kExtRows}; }

void ExplainRelations(TopicRun& run) {
    run.Rows(kRows);
    ExplainRelationsExt(run);
}

void ExplainRelationsExt(TopicRun& run) { run.Rows(kExtRows); }
