// Topic 职业地位: its rule rows (Y1 to Y83; then Z1 to Z74), sentences in texts/topic_career.txt.
#include "interpret/Topics.h"

using namespace rules;

namespace {

// Rows are added here in the order of the topic's table.
const std::span<const TopicRow> kRows;
const std::span<const TopicRow> kExtRows;

}  // namespace

TopicTables CareerTables() { return {kRows, kExtRows}; }

void ExplainCareer(TopicRun& run) {
    run.Rows(kRows);
    ExplainCareerExt(run);
}

void ExplainCareerExt(TopicRun& run) { run.Rows(kExtRows); }
