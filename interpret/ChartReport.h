// The report half of the chart engine: install one with MTeravEx::SetReport before the view is
// bound, and every cast writes its reading into the engine's report pane.
#pragma once

#include <string>
#include <vector>

#include "chart/ChartEngine.h"
#include "interpret/ExplainFilter.h"

class MTeravReport : public IChartReport {
public:
    void LoadMingXian(MTeravEx& engine) override;
    void SetOptions(const TChartOptions& options) override;
    void ExplainNatal(MTeravEx& engine) override;
    std::string NumberedText(int id) const override;
    std::string InfoText(const std::string& resName, const std::string& key) const override;

    MExplainFilter filter;
    std::vector<std::string> mingXian;  // lines of the period texts
};
