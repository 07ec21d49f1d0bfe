/*
 * Runs a topic's rows against a chart, applying each row's filters and passing the sentence of
 * every row that holds to the filter.
 */
#include "interpret/RuleEngine.h"

#include <algorithm>

#include "interpret/ExplainFilter.h"
#include "interpret/ReportTexts.h"

void Sentence::say(std::string_view variant) {
    std::string key(id_);
    if (!variant.empty()) {
        key += '.';
        key += variant;
    }
    text += KeyedText(texts_, key);
}

void TopicRun::Rows(std::span<const TopicRow> rows) {
    for (const TopicRow& row : rows) {
        if (row.guard && !row.guard(x)) continue;
        // held_ and chainsDone_ persist across Rows calls on one run, so a later table can depend
        // on rows held in an earlier one.
        if (row.after && std::find(held_.begin(), held_.end(), row.after) == held_.end()) continue;
        if (row.chain && std::find(chainsDone_.begin(), chainsDone_.end(), row.chain) != chainsDone_.end()) continue;
        if (row.when && !row.when(x)) continue;
        // Recorded before composing, so a row whose hook stays silent still counts as held.
        held_.push_back(row.id);
        if (row.chain) chainsDone_.push_back(row.chain);

        Sentence s(texts, row.id, row.kind == rules::V ? rules::N : row.kind);
        if (row.compose)
            row.compose(x, s);
        else
            s.say();
        if (s.silent) continue;
        filter.Add(std::move(s.text), s.kind);
        if (trace) trace->push_back({row.id, s.kind});
    }
}
