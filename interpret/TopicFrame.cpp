/*
 * WriteTopic drives one natal topic from its TopicSpec. It writes the heading in blue bold, clears
 * the filter, then adds the introduction, the empty-palace sentences, and the main-star, stem and
 * star-nature texts as neutral entries. Next it runs the topic's explain function through a
 * TopicRun on that same filter, and finally appends the filter's composed paragraph. Because the
 * filter is cleared at the start, one filter can serve all nine entries of kNatalTopics in turn.
 */
#include "interpret/TopicFrame.h"

#include "interpret/ExplainFilter.h"
#include "interpret/NatalReport.h"
#include "interpret/ReportTexts.h"

using namespace rules;

// Only the character entry sets starNature and extraBreak, and only the relations entry sets
// closingBlank. A stemTextBase of 0 leaves out stem texts for character, property, parents and
// children.
const TopicSpec kNatalTopics[9] = {
    {"性格特征：", false, Ming, false, 0, "topic_character", ExplainCharacter, CharacterTables, true, true},
    {"经济财富：", false, CaiBo, true, 300, "topic_wealth", ExplainWealth, WealthTables},
    {"职业地位：", true, GuanLu, true, 600, "topic_career", ExplainCareer, CareerTables},
    {"婚姻择偶：", true, FuQi, true, 200, "topic_marriage", ExplainMarriage, MarriageTables},
    {"体质健康：", true, JiE, true, 400, "topic_health", ExplainHealth, HealthTables},
    {"祖业房产：", true, TianZhai, true, 0, "topic_property", ExplainProperty, PropertyTables},
    {"父母家人：", true, FuMu, true, 0, "topic_parents", ExplainParents, ParentsTables},
    {"子女后代：", true, ZiNv, true, 0, "topic_children", ExplainChildren, ChildrenTables},
    // Introduced as 仆役, read from 迁移.
    {"人际交往：", true, QianYi, true, 500, "topic_relations", ExplainRelations, RelationsTables, false, false, true},
};

namespace {

// The character topic's one star-nature text: the first star of the 命宫, else of the 迁移
// palace, else star 0.
std::string StarNatureText(Rx x) {
    // If neither palace holds a star, id stays 0 and star 0's nature text is used.
    int id = 0;
    if (x.P(Ming).starCount > 0)
        id = x.P(Ming).starIds[0];
    else if (x.P(QianYi).starCount > 0)
        id = x.P(QianYi).starIds[0];
    return StarNature(id);
}

}  // namespace

void WriteTopic(const TopicSpec& t, Rx x, MExplainFilter& filter, ReportPane* pane, std::vector<FiredRow>* trace) {
    if (pane) {
        pane->setInsertColor(report_color::Blue);
        pane->setInsertBold(true);
        pane->addLine(t.blankLineBefore ? std::string("\r\n") + t.heading : std::string(t.heading));
    }
    // The introduction is followed by a blank line. Clearing the filter next drops whatever the
    // previous topic left in it.
    std::string body = KeyedText(t.texts, "intro") + "\r\n\r\n";
    filter.Clear();

    const int r = t.textRole;
    // The empty-palace keys are tried only when the role has no core star, and any key whose text
    // is empty is skipped.
    if (!x.hasCoreStar(r))
        for (const char* key : {"empty1", "empty2"}) {
            std::string s = KeyedText(t.texts, key);
            if (!s.empty()) filter.AddNeutral(std::move(s));
        }
    // A topic whose rows are not written yet shows its heading, introduction and empty-palace
    // sentence only, not a column of marks without text.
    const TopicTables tables = t.tables();
    const bool hasRows = !tables.rows.empty() || !tables.ext.empty();
    if (t.mainStarTexts && hasRows) {
        const TPalaceInfo& p = x.P(r);
        // The loop stops at the first star id above 14, so later ids are not read even if they are
        // 14 or below.
        for (int j = 0; j < p.starCount && p.starIds[j] <= 14; ++j)
            filter.AddNeutral(NumberedText(text_ids::MainStar + 20 * r + p.starIds[j]));
    }
    if (t.stemTextBase && hasRows)
        for (int k = 0; k < 4; ++k) filter.AddNeutral(NumberedText(t.stemTextBase + 20 * k + x.PA(r).stemHuaRoles[k]));
    if (t.starNature) filter.AddNeutral(StarNatureText(x));

    // The rows write into the same filter, so their sentences are composed together with the
    // neutral texts added above.
    TopicRun run(x, filter, t.texts, trace);
    t.explain(run);

    body += filter.Compose();
    if (t.extraBreak) body += "\r\n";
    // With no pane the body is still built, and any trace is still filled by the run above.
    if (pane) {
        pane->addLine(body);
        if (t.closingBlank) pane->addLine(" ");
    }
}
