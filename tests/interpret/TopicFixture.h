// What the topic tests share beyond the hand-built chart: a fired row by id, the runs of rows
// that share a group guard, and the ids and kinds of a topic's row tables.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "interpret/ReportTexts.h"
#include "interpret/Topics.h"
#include "tests/interpret/ChartFixture.h"

// A fired row found by its id, or none. It holds a copy, so it outlives the temporary list that
// `Find(f.fire(...), id)` searches.
class FoundRow {
public:
    FoundRow() = default;
    FoundRow(std::nullptr_t) {}
    explicit FoundRow(const FiredRow& row) : row_(row) {}
    const FiredRow* operator->() const { return &*row_; }
    explicit operator bool() const { return row_.has_value(); }
    friend bool operator==(const FoundRow& a, std::nullptr_t) { return !a.row_; }

private:
    std::optional<FiredRow> row_;
};

// The fired row with that id, none when it did not fire (or fired silently).
inline FoundRow Find(const std::vector<FiredRow>& rows, const std::string& id) {
    auto it = std::find_if(rows.begin(), rows.end(), [&](const FiredRow& r) { return r.id == id; });
    return it == rows.end() ? FoundRow() : FoundRow(*it);
}

inline bool Fired(const std::vector<FiredRow>& rows, const std::string& id) { return Find(rows, id) != nullptr; }

// Sizes of the runs of consecutive rows that share a guard: the groups of a table.
inline std::vector<size_t> Groups(std::span<const TopicRow> rows) {
    std::vector<size_t> sizes;
    for (size_t i = 0; i < rows.size(); ++i)
        if (i == 0 || rows[i].guard != rows[i - 1].guard)
            sizes.push_back(1);
        else
            ++sizes.back();
    return sizes;
}

// Expects the rows numbered <prefix><first>, <prefix><first + 1> … in order and adds their kinds
// (● ★ ☆ and decided) to tally.
inline void TallyRows(std::span<const TopicRow> rows, const std::string& prefix, int first, std::array<int, 4>& tally) {
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].id, prefix + std::to_string(first + static_cast<int>(i)));
        ++tally[rows[i].kind];
    }
}

// A paragraph holds the sentence with its mark on a line of its own.
inline bool Says(const std::string& paragraph, const char* mark, const std::string& sentence) {
    return paragraph.find(std::string("　") + mark + sentence + "\r\n") != std::string::npos;
}
