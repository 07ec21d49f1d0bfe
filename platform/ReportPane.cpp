/*
 * Splits added text into paragraphs and joins lines back with "\r\n". The recording pane stores
 * one row per piece, together with the current attributes and paragraph.
 */
#include "platform/ReportPane.h"

std::vector<std::string> splitPaneLines(const std::string& s) {
    std::vector<std::string> out;
    std::string cur;
    for (size_t i = 0; i < s.size(); ++i) {
        // A \r just before \n is dropped; a lone \r stays in the line.
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
        if (s[i] == '\n') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += s[i];
        }
    }
    // The tail is always pushed, so "a\r\n" gives "a" and "", and "" gives one empty line.
    out.push_back(cur);
    return out;
}

std::string ReportPane::text() const {
    std::string out;
    auto ls = lines();
    for (size_t i = 0; i < ls.size(); ++i) {
        if (i) out += "\r\n";
        out += ls[i];
    }
    return out;
}

void RecordingReportPane::addLine(const std::string& s) {
    for (auto& piece : splitPaneLines(s)) rows.push_back({piece, cur_, align_, indent_});
}

std::vector<std::string> RecordingReportPane::lines() const {
    std::vector<std::string> out;
    out.reserve(rows.size());
    for (auto& r : rows) out.push_back(r.text);
    return out;
}
