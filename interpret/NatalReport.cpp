/*
 * Builds the fixed pieces of the natal report as strings and prepares the pane; the caller adds
 * the pieces to the pane in order.
 */
#include "interpret/NatalReport.h"

#include "chart/ChartNames.h"
#include "interpret/ReportTexts.h"
#include "platform/Text.h"

using text::floorMod;

void BeginReport(ReportPane& pane, int ileft) {
    pane.clear();
    // Only size, colour and style change; the pane keeps its own font face.
    PaneAttributes a = pane.insertAttributes();
    a.size = pane.fontSize();
    a.color = report_color::Black;
    a.bold = a.italic = a.underline = false;
    pane.setDefaultAttributes(a);
    pane.setParagraph(ParaAlign::Left, ileft);
}

std::string NatalHeader(const std::string& summaryText) {
    return summaryText + "\r\n" + std::string(59, '=');
}

std::string BirthYearLine(int lunarYearCycle) {
    // floorMod keeps negative cycles in range: a cycle of -1 gives stem 9, branch 11 and text
    // BirthYear + 59.
    return std::string("  命主(") + chart_names::StemNames[floorMod(lunarYearCycle, 10)] +
           chart_names::BranchNames[floorMod(lunarYearCycle, 12)] + ")" +
           NumberedText(text_ids::BirthYear + floorMod(lunarYearCycle, 60)) + "\r\n";
}

std::string YearStemLine(int lunarYearCycle) {
    return "  " + NumberedText(text_ids::YearStem + floorMod(lunarYearCycle, 10)) + "\r\n";
}
