// Entry points of the nine natal topics, one source file each (TopicCharacter.cpp …). Each
// Explain<Name> tries its rows and then calls its Explain<Name>Ext, which tries the rest.
#pragma once

#include <span>

#include "interpret/RuleEngine.h"

// The two row tables of a topic, as the entry points walk them.
struct TopicTables {
    std::span<const TopicRow> rows;
    std::span<const TopicRow> ext;
};

void ExplainCharacter(TopicRun& run);
void ExplainCharacterExt(TopicRun& run);
TopicTables CharacterTables();

void ExplainWealth(TopicRun& run);
void ExplainWealthExt(TopicRun& run);
TopicTables WealthTables();

void ExplainCareer(TopicRun& run);
void ExplainCareerExt(TopicRun& run);
TopicTables CareerTables();

void ExplainMarriage(TopicRun& run);
void ExplainMarriageExt(TopicRun& run);
TopicTables MarriageTables();

void ExplainHealth(TopicRun& run);
void ExplainHealthExt(TopicRun& run);
TopicTables HealthTables();

void ExplainProperty(TopicRun& run);
void ExplainPropertyExt(TopicRun& run);
TopicTables PropertyTables();

void ExplainParents(TopicRun& run);
void ExplainParentsExt(TopicRun& run);
TopicTables ParentsTables();

void ExplainChildren(TopicRun& run);
void ExplainChildrenExt(TopicRun& run);
TopicTables ChildrenTables();

void ExplainRelations(TopicRun& run);
void ExplainRelationsExt(TopicRun& run);
TopicTables RelationsTables();
