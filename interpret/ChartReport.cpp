/*
 * MTeravReport serves the engine's report calls mostly by handing each one to a free function of
 * the same name. It keeps the results (period lines, palace analysis, fired rows) in its own
 * members.
 */
#include "interpret/ChartReport.h"

#include "interpret/NatalReport.h"
#include "interpret/PatternAnalysis.h"
#include "interpret/ReportTexts.h"
#include "interpret/TopicFrame.h"

// The engine argument is not used; the lines are loaded anew on each call.
void MTeravReport::LoadMingXian(MTeravEx&) { mingXian = LoadMingXianLines(); }

// The :: selects the free function; without it the call would recurse into this member.
std::string MTeravReport::NumberedText(int id) const { return ::NumberedText(id); }

std::string MTeravReport::InfoText(const std::string& resName, const std::string& key) const {
    std::string text;
    LoadInfoText(resName, key, &text);
    return text;
}

void MTeravReport::SetOptions(const TChartOptions& options) { filter.SetOptions(&options); }

void MTeravReport::BuildPalaceAnalysis(MTeravEx& e) { ::BuildPalaceAnalysis(e, analysis); }

void MTeravReport::ExplainNatal(MTeravEx& e) {
    // The header goes onto the engine even without a pane. With a pane, it is emptied and restyled
    // first, then header, pattern analysis and natal topics follow in that order.
    e.reportHeader = NatalHeader(e.summaryText);
    if (!e.reportEdit) return;
    ReportPane& pane = *e.reportEdit;
    BeginReport(pane, e.options.ileft);
    pane.addLine(e.reportHeader);
    AnalysePatterns(RuleContext(e, analysis), pane);
    WriteNatal(e, &pane);
}

void MTeravReport::WriteNatal(const MTeravEx& e, ReportPane* pane) {
    if (pane) {
        pane->addLine(BirthYearLine(e.chart.lunarYearCycle));
        pane->addLine(YearStemLine(e.chart.lunarYearCycle));
    }
    // fired is emptied on each call, so it holds only this reading's rows, even when pane is null.
    fired.clear();
    RuleContext x(e, analysis);
    for (const TopicSpec& t : kNatalTopics) WriteTopic(t, x, filter, pane, &fired);
}
