// Sentence filter of the report: collects one block's sentences by kind, drops the kinds switched
// off, marks the rest and composes neutral, then favourable, then unfavourable lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "chart/ChartEngine.h"

class MExplainFilter {
public:
    MExplainFilter() = default;

    // Takes the chart options in force for the cast; the separator exists from then on.
    void SetOptions(const TChartOptions* options);

    void Clear();
    void AddNeutral(std::string text);
    void AddGood(std::string text);
    void AddBad(std::string text);
    // 0 neutral, 1 favourable, anything else unfavourable.
    void Add(std::string text, int kind);
    std::string Compose() const;

private:
    void keep(std::vector<std::string>& list, uint8_t on, const char* mark, std::string&& text);

    // Only bPreSymbol and the three explanation switches are read.
    TChartOptions options;
    std::vector<std::string> neutral, good, bad;
    std::string separator;
};
