// Stems found through open addressing: every entry at its own place, however the stems' hashes fall
// together, and nothing found that no entry has.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "cases/StemSlots.h"

namespace {

struct Table {
    const char* what;
    std::vector<std::string> stems;
    // Each query pairs a stem with the entry index Find should return, or nullopt where no entry
    // holds that stem.
    std::vector<std::pair<std::string, std::optional<size_t>>> asked;
};

TEST(StemSlotsTest, FindsEachEntryByItsStemAndNoneElse) {
    std::vector<std::string> many;
    // Entry i gets the stem case{i}_x, so looking up case4999_x must return 4999, while case5000_x
    // and case_x match no entry.
    for (int i = 0; i < 5000; ++i) many.push_back("case" + std::to_string(i) + "_x");
    const Table tables[] = {
        {"no entries", {}, {{"r1", std::nullopt}, {"", std::nullopt}}},
        {"one entry", {"r1"}, {{"r1", 0}, {"r", std::nullopt}, {"r1 ", std::nullopt}, {"", std::nullopt}}},
        {"an empty stem and prefixes of each other",
         {"", "r", "r1", "r12"},
         {{"", 0}, {"r", 1}, {"r1", 2}, {"r12", 3}, {"r123", std::nullopt}}},
        {"a stem two entries share finds the first",
         {"甲1_x", "乙", "甲1_x"},
         {{"甲1_x", 0}, {"乙", 1}, {"甲", std::nullopt}}},
        {"stems that differ after a zero byte",
         {std::string("a\0b", 3), "a"},
         {{std::string("a\0b", 3), 0}, {"a", 1}, {std::string("a\0", 2), std::nullopt}}},
        {"thousands, whose hashes share slots", many,
         {{"case0_x", 0}, {"case4999_x", 4999}, {"case2500_x", 2500}, {"case5000_x", std::nullopt}, {"case_x", std::nullopt}}},
    };
    for (const Table& t : tables) {
        SCOPED_TRACE(t.what);
        StemSlots slots;
        // Build and Find read stems only through this accessor, which views t.stems, so the table
        // must outlive every call.
        auto stemOf = [&](size_t i) { return std::string_view(t.stems[i]); };
        slots.Build(t.stems.size(), stemOf);
        for (const auto& [stem, at] : t.asked) EXPECT_EQ(slots.Find(stem, stemOf), at) << stem;
        // Every entry's stem finds the first entry of that stem.
        for (size_t i = 0; i < t.stems.size(); ++i) {
            // Index of the first equal stem: for {"甲1_x","乙","甲1_x"}, entry 2 yields 0, so a
            // duplicate never shadows the earlier entry.
            const auto first = static_cast<size_t>(std::find(t.stems.begin(), t.stems.end(), t.stems[i]) - t.stems.begin());
            EXPECT_EQ(slots.Find(t.stems[i], stemOf), first) << t.stems[i];
        }
        slots.Clear();
        // After Clear every query finds nothing, even though stemOf still returns the same stems.
        for (const auto& [stem, at] : t.asked) EXPECT_EQ(slots.Find(stem, stemOf), std::nullopt) << "cleared: " << stem;
    }
}

}  // namespace
