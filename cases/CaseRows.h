// The row rules of case_data, written once: a table, in the columns' fixed order, of each column's
// name, whether the searches read it, and how its stored value fills a record (defaults for empty or
// malformed values). A full load applies every rule and the searches the rules of their columns, so
// a case reads the same whichever way it is read. Internal to the case store.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "chart/BirthRecord.h"

namespace case_rows {

inline constexpr const char* kDefaultClass = "临时保存";
inline constexpr const char* kDefaultRemark = "输入自己的评语：";

// A stored value as a rule reads it: its text (empty for NULL), and for an integer stored as one
// within 32 bits also the number (so a rule that wants a number need not parse the text).
struct Cell {
    std::string_view text;
    bool isInt = false;
    int number = 0;
};

struct ColumnRule {
    const char* name;
    bool searched;  // read by the condition and keyword searches
    bool number;    // an integer fills it by its number alone (its text is not needed)
    void (*fill)(const Cell& value, TRecordData& record);
};

constexpr size_t kColumns = 14;
// Column positions in the table, for the few places that name one.
enum Column : size_t { kId = 0, kName = 1, kRemarkFile = 10, kRemarkText = 13 };

const std::array<ColumnRule, kColumns>& Rules();

int16_t ToInt16(int v);

// The words of a text: single blanks separate them; a run of blanks or a leading blank ends the
// splitting and the rest becomes the last word. each(word) returns false to stop.
template <typename Each>
void WalkWords(std::string_view s, Each each) {
    for (;;) {
        const size_t pos = s.find(' ');
        if (pos == std::string_view::npos || pos == 0) break;
        if (!each(s.substr(0, pos))) return;
        s.remove_prefix(pos + 1);
    }
    if (!s.empty()) each(s);
}

// Words joined by single blanks, empty ones left out (a double blank would end the splitting and
// merge the rest of the list into one word).
std::string JoinWords(const std::vector<std::string>& words);

}  // namespace case_rows
