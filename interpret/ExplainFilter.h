// Sentence filter of the report: collects one block's sentences by kind, drops the kinds switched
// off, marks the rest and composes neutral, then favourable, then unfavourable lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class MExplainFilter {
public:
    MExplainFilter() = default;

    // Takes the switches of the chart options in force for the cast (TChartOptions or any block
    // with the same four fields); the separator exists from then on.
    template <class Options>
    void SetOptions(const Options* options) {
        bPreSymbol = options->bPreSymbol;
        bExplainNeutral = options->bExplainNeutral;
        bExplainGood = options->bExplainGood;
        bExplainBad = options->bExplainBad;
        separator = "\r\n";
    }

    void Clear();
    void AddNeutral(std::string text);
    void AddGood(std::string text);
    void AddBad(std::string text);
    // 0 neutral, 1 favourable, anything else unfavourable.
    void Add(std::string text, int kind);
    std::string Compose() const;

private:
    void keep(std::vector<std::string>& list, uint8_t on, const char* mark, std::string&& text);

    // Before the first cast every switch is off, so nothing is collected.
    uint8_t bPreSymbol = 0;
    uint8_t bExplainNeutral = 0;
    uint8_t bExplainGood = 0;
    uint8_t bExplainBad = 0;
    std::vector<std::string> neutral, good, bad;
    std::string separator;
};
