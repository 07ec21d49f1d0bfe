// Pieces of the natal report that do not need the engine: the pane set-up, the header and the two
// birth-year lines. MTeravEx::ExplainNatal puts them together with the chart's readings.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ReportPane.h"

// Report colours in the pane's BGR order; the pane turns them into screen colours. The red is a
// darker one, RGB(170, 0, 0): the pure red stood at 2.5:1 on the pane's default ground (208, 204, 192).
namespace report_color {
constexpr uint32_t Black = 0x000000;
constexpr uint32_t Blue = 0xFF0000;
constexpr uint32_t Red = 0x0000AA;
}  // namespace report_color

// Empties the pane; default text black, unstyled, at the pane's font size; paragraphs left
// aligned with a first-line indent of ileft points.
void BeginReport(ReportPane& pane, int ileft);

// The summary, a line break and the rule under it.
std::string NatalHeader(const std::string& summaryText);
// "  命主(干支)" with the birth-year text, and "  " with the year-stem text; each ends in "\r\n".
std::string BirthYearLine(int lunarYearCycle);
std::string YearStemLine(int lunarYearCycle);
