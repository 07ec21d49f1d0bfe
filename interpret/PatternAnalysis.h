// The pattern analysis (格局分析), the first section of the natal reading: the chart is tested
// against 59 patterns in a fixed order and each that holds adds its paragraph (texts/patterns.txt,
// keyed by the pattern's number); none gives a one-line notice.
#pragma once

#include <string>
#include <vector>

#include "interpret/RuleEngine.h"
#include "platform/ReportPane.h"

constexpr int kPatternCount = 59;

// Whether pattern n (1..59) holds for the chart.
bool PatternHolds(Rx x, int n);
// The numbers of the patterns that hold, in table order.
std::vector<int> HeldPatterns(Rx x);
// The body of the section: the paragraphs of the patterns that hold, or the notice.
std::string PatternText(Rx x);
// Writes the red bold heading "格局分析" and the body into the pane.
void AnalysePatterns(Rx x, ReportPane& pane);
