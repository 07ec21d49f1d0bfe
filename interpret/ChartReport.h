// The report half of the chart engine: install one with MTeravEx::SetReport before the view is
// bound, and every cast writes its reading into the engine's report pane.
#pragma once

#include <string>
#include <vector>

#include "chart/ChartEngine.h"
#include "interpret/ExplainFilter.h"
#include "interpret/PalaceAnalysis.h"
#include "interpret/PeriodRelations.h"
#include "interpret/PeriodTables.h"
#include "interpret/RuleEngine.h"

class MTeravReport : public IChartReport {
public:
    void LoadMingXian(MTeravEx& engine) override;
    void SetOptions(const TChartOptions& options) override;
    void BuildPalaceAnalysis(MTeravEx& engine) override;
    void ExplainNatal(MTeravEx& engine) override;
    void ExplainPeriods(MTeravEx& engine) override;
    std::string NumberedText(int id) const override;
    std::string InfoText(const std::string& resName, const std::string& key) const override;
    // The natal reading after the header line: the birth-year lines and the nine topics, into the
    // pane when there is one (the rows that held are traced either way).
    void WriteNatal(const MTeravEx& engine, ReportPane* pane);
    // The period reading of ages 1 .. S + 99 (PeriodReport.cpp); it leaves the engine's age and flow
    // record at the last age.
    void WritePeriods(MTeravEx& engine, ReportPane* pane);

    MExplainFilter filter;
    std::vector<std::string> mingXian;  // lines of the period texts
    TNatalAnalysis analysis;            // of the chart last cast
    std::vector<FiredRow> fired;        // rows of the natal topics that held, in order
    TPeriodTables periods;              // of the age last built
    TPeriodRelationData periodRelations;
    std::vector<FiredRow> periodFired;  // rows of the period report that held, as "<age>:<id>"
};
