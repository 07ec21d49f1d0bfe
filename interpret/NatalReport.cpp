#include "interpret/NatalReport.h"

#include "interpret/ReportTexts.h"
#include "platform/Text.h"

namespace {
const char* const kStems[10] = {"癸", "甲", "乙", "丙", "丁", "戊", "己", "庚", "辛", "壬"};
const char* const kBranches[12] = {"亥", "子", "丑", "寅", "卯", "辰", "巳", "午", "未", "申", "酉", "戌"};
}  // namespace

const char* ReportStemName(int stem) { return kStems[text::floorMod(stem, 10)]; }
const char* ReportBranchName(int branch) { return kBranches[text::floorMod(branch, 12)]; }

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
    return std::string("  命主(") + ReportStemName(lunarYearCycle) + ReportBranchName(lunarYearCycle) + ")" +
           NumberedText(text_ids::BirthYear + text::floorMod(lunarYearCycle, 60)) + "\r\n";
}

std::string YearStemLine(int lunarYearCycle) {
    return "  " + NumberedText(text_ids::YearStem + text::floorMod(lunarYearCycle, 10)) + "\r\n";
}
