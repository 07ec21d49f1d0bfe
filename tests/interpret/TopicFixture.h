// What the topic tests share beyond the hand-built chart: a fired row by id, the runs of rows
// that share a group guard, and the ids and kinds of a topic's row tables.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

#include "interpret/ReportTexts.h"
#include "interpret/Topics.h"
#include "tests/interpret/ChartFixture.h"

// The fired row with that id, null when it did not fire (or fired silently).
inline const FiredRow* Find(const std::vector<FiredRow>& rows, const std::string& id) {
    auto it = std::find_if(rows.begin(), rows.end(), [&](const FiredRow& r) { return r.id == id; });
    return it == rows.end() ? nullptr : &*it;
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
