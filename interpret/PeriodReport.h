// The period report: a block for every nominal age from 1 to S + 99 (S the first decade's start age),
// with a decade heading, its transformations and sentences at the start of each decade, and a year
// heading with the year's transformations, relations and sentences every year; then the legend. The
// decade and year rules are rows of the rule engine (PeriodRules.cpp), their sentences in
// texts/period.txt, the five stars' period paragraphs in texts/mingxian.txt.
#pragma once

#include <string>
#include <vector>

#include "interpret/PeriodTables.h"
#include "interpret/RuleEngine.h"

extern const char* const ChineseOrdinals[20];  // 零 一 … 十 十一 … 十九
constexpr const char* PeriodLegend = "\r\n[提示：命=本命，限=大限，流=流年。●=中性断语，★=吉利断语，☆=不利断语]";

// "命宫" for role 0, the role's name and "宫" otherwise.
std::string PeriodPalaceName(int role);
// A lunar year as the headings show it: without a year 0 (astronomical 0 is 1 BC, shown -1).
int ShownPeriodYear(int astronomicalYear);

// The five stars' period paragraphs when they stand in the decade palace (mode 0) or the flow-year
// palace (mode 1); x.period must be set.
std::string ExplainStarInPeriodPalace(Rx x, const std::vector<std::string>& mingXian, int mode);

// The decade and year sentences of the age in x.period, composed by the filter; rows that held are
// appended to trace when given.
std::string ExplainDecade(Rx x, MExplainFilter& filter, const std::vector<std::string>& mingXian,
                          std::vector<FiredRow>* trace = nullptr);
std::string ExplainYear(Rx x, MExplainFilter& filter, const std::vector<std::string>& mingXian,
                        std::vector<FiredRow>* trace = nullptr);
// The 贪狼 rows closing each.
void ExplainTanLangDecade(TopicRun& run);
void ExplainTanLangYear(TopicRun& run);

// The row tables, for the data check of their sentences.
struct PeriodRowTables {
    std::span<const TopicRow> decade, tanLangDecade, year, tanLangYear;
};
PeriodRowTables PeriodRows();
