/*
 * The filter keeps three lists of finished lines, one per kind. SetOptions must come first: it
 * copies the switches and sets the separator that Compose puts after each line.
 */
#include "interpret/ExplainFilter.h"

namespace {
const char kLeadIn[] = "\u3000";  // full-width space
}

void MExplainFilter::SetOptions(const TChartOptions* o) {
    options = *o;
    separator = "\r\n";
}

// The options and separator are kept; only the collected lines go.
void MExplainFilter::Clear() {
    neutral.clear();
    good.clear();
    bad.clear();
}

void MExplainFilter::keep(std::vector<std::string>& list, uint8_t on, const char* mark, std::string&& text) {
    // A zero switch drops the sentence. Otherwise the line is the full-width space, then the mark
    // when bPreSymbol is set, then the text.
    if (!on) return;
    std::string line = kLeadIn;
    if (options.bPreSymbol) line += mark;
    line += text;
    list.push_back(std::move(line));
}

void MExplainFilter::AddNeutral(std::string text) { keep(neutral, options.bExplainNeutral, "●", std::move(text)); }
void MExplainFilter::AddGood(std::string text) { keep(good, options.bExplainGood, "★", std::move(text)); }
void MExplainFilter::AddBad(std::string text) { keep(bad, options.bExplainBad, "☆", std::move(text)); }

void MExplainFilter::Add(std::string text, int kind) {
    if (kind == 0)
        AddNeutral(std::move(text));
    else if (kind == 1)
        AddGood(std::move(text));
    else
        AddBad(std::move(text));
}

std::string MExplainFilter::Compose() const {
    std::string out;
    // Every line, the last included, is followed by the separator. Before SetOptions the separator
    // is empty and lines run together.
    for (auto* list : {&neutral, &good, &bad})
        for (auto& line : *list) {
            out += line;
            out += separator;
        }
    return out;
}
