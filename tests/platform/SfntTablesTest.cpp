// The character map written for a print face reads back as the map it was written from, in both of
// its Unicode subtables; a map whose groups or segments overlap or descend is not read (a font whose
// 400 groups each covered every code point took minutes and gigabytes to print with).
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/SfntTables.h"

namespace {

uint16_t U16(const std::string& s, size_t at) {
    return static_cast<uint16_t>((static_cast<unsigned char>(s[at]) << 8) | static_cast<unsigned char>(s[at + 1]));
}

sfnt::CharMap Read(const std::string& cmap, std::string* variations) {
    sfnt::CharMap map;
    EXPECT_TRUE(sfnt::ReadCharMap(reinterpret_cast<const uint8_t*>(cmap.data()), cmap.size(), &map, variations));
    return map;
}

// The cmap reduced to its subtable for platform 3, encoding 1 (format 4).
std::string BasicOnly(const std::string& cmap) {
    for (size_t i = 0; i < U16(cmap, 2); ++i) {
        const size_t r = 4 + 8 * i;
        if (U16(cmap, r) != 3 || U16(cmap, r + 2) != 1) continue;
        const size_t offset = (size_t(U16(cmap, r + 4)) << 16) | U16(cmap, r + 6);
        return std::string("\0\0\0\1\0\3\0\1\0\0\0\x0c", 12) + cmap.substr(offset, U16(cmap, offset + 2));
    }
    return {};
}

TEST(SfntTables, CharacterMapReadsBackAsWritten) {
    sfnt::CharMap map;
    for (uint32_t c = 0x20; c <= 0x7E; ++c) map.emplace_back(c, c - 29);           // one run of glyphs
    for (uint32_t c = 0x4E00; c < 0x4E40; ++c) map.emplace_back(c, (c * 7) % 900 + 1);  // scattered glyphs
    map.emplace_back(0x4E50, 5);                     // a lone character
    map.emplace_back(0x4E52, 6);                     // short runs side by side
    map.emplace_back(0x4E53, 9);
    map.emplace_back(0xFFFE, 11);
    map.emplace_back(0xFFFF, 12);                    // beyond format 4
    map.emplace_back(0x20000, 13);                   // beyond the Basic Multilingual Plane
    const std::string variations("\0\x0e\0\0\0\x0a\0\0\0\0", 10);  // an empty format 14 subtable

    const std::string cmap = sfnt::WriteCharMap(map, variations);
    ASSERT_FALSE(cmap.empty());
    std::string readVariations;
    EXPECT_EQ(Read(cmap, &readVariations), map);
    EXPECT_EQ(readVariations, variations);

    const std::string basic = BasicOnly(cmap);
    ASSERT_FALSE(basic.empty());
    sfnt::CharMap bmp(map.begin(), map.end() - 2);
    EXPECT_EQ(Read(basic, &readVariations), bmp);
}

// Appends v big-endian in n bytes, as font tables hold numbers.
void Put(std::string& s, uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A cmap of one subtable for platform 3 and the encoding.
std::string OneSubtable(uint16_t encoding, const std::string& subtable) {
    std::string t;
    Put(t, 0, 2);
    Put(t, 1, 2);
    Put(t, 3, 2);
    Put(t, encoding, 2);
    Put(t, 12, 4);
    return t + subtable;
}

// A format 12 subtable of the groups (first, last, glyph).
std::string Format12(const std::vector<std::array<uint32_t, 3>>& groups) {
    std::string t;
    Put(t, 12, 2);
    Put(t, 0, 2);
    Put(t, static_cast<uint32_t>(16 + 12 * groups.size()), 4);
    Put(t, 0, 4);
    Put(t, static_cast<uint32_t>(groups.size()), 4);
    for (const auto& g : groups)
        for (uint32_t v : g) Put(t, v, 4);
    return t;
}

// A format 4 subtable of the segments (first, last), each mapped by a delta of 1.
std::string Format4(const std::vector<std::array<uint16_t, 2>>& segments) {
    const auto n = static_cast<uint32_t>(segments.size());
    std::string t;
    Put(t, 4, 2);
    Put(t, 16 + 8 * n, 2);
    Put(t, 0, 2);
    Put(t, 2 * n, 2);
    Put(t, 0, 2);
    Put(t, 0, 2);
    Put(t, 0, 2);
    for (const auto& s : segments) Put(t, s[1], 2);
    Put(t, 0, 2);
    for (const auto& s : segments) Put(t, s[0], 2);
    for (size_t i = 0; i < n; ++i) Put(t, 1, 2);
    for (size_t i = 0; i < n; ++i) Put(t, 0, 2);
    return t;
}

TEST(SfntTables, GroupsAndSegmentsMustAscendApart) {
    const uint32_t all = 0x10FFFF;
    std::vector<std::array<uint32_t, 3>> lying(400, {0, all, 1});
    struct Row {
        const char* why;
        std::string cmap;
        sfnt::CharMap map;  // empty: the table is not read
    };
    const Row rows[] = {
        {"ascending groups, the last past the end of Unicode",
         OneSubtable(10, Format12({{0x41, 0x42, 1}, {0x4E00, 0x4E00, 10}, {0x10FFFE, 0xFFFFFFFF, 20}})),
         {{0x41, 1}, {0x42, 2}, {0x4E00, 10}, {0x10FFFE, 20}, {0x10FFFF, 21}}},
        {"400 groups of every code point", OneSubtable(10, Format12(lying)), {}},
        {"groups that overlap by one", OneSubtable(10, Format12({{0x41, 0x42, 1}, {0x42, 0x43, 5}})), {}},
        {"groups out of order", OneSubtable(10, Format12({{0x50, 0x50, 1}, {0x41, 0x41, 2}})), {}},
        {"a group ending before it starts", OneSubtable(10, Format12({{0x50, 0x41, 1}})), {}},
        {"ascending segments", OneSubtable(1, Format4({{0x41, 0x42}, {0x61, 0x61}, {0xFFFF, 0xFFFF}})),
         {{0x41, 0x42}, {0x42, 0x43}, {0x61, 0x62}}},
        {"segments that overlap", OneSubtable(1, Format4({{0x41, 0x45}, {0x43, 0x46}, {0xFFFF, 0xFFFF}})), {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        sfnt::CharMap map;
        std::string variations;
        EXPECT_EQ(sfnt::ReadCharMap(reinterpret_cast<const uint8_t*>(row.cmap.data()), row.cmap.size(), &map, &variations),
                  !row.map.empty());
        EXPECT_EQ(map, row.map);
    }

    // Where the full map lies, the one of the Basic Multilingual Plane is read.
    sfnt::CharMap bmp{{0x41, 3}, {0x4E00, 4}};
    std::string cmap = sfnt::WriteCharMap(bmp, "");
    for (size_t i = 0; i < U16(cmap, 2); ++i) {
        const size_t r = 4 + 8 * i;
        if (U16(cmap, r + 2) != 10) continue;
        const size_t groups = ((size_t(U16(cmap, r + 4)) << 16) | U16(cmap, r + 6)) + 16;
        cmap.replace(groups + 12, 4, cmap.substr(groups, 4));  // the second group starts where the first does
    }
    std::string variations;
    EXPECT_EQ(Read(cmap, &variations), bmp);
}

TEST(SfntTables, NoCharacterMapWhereFormatFourOverflows) {
    // Every other code point on an unrelated glyph: each needs a segment or an array entry of its own.
    sfnt::CharMap map;
    for (uint32_t c = 0x100; c < 0xF000; c += 2) map.emplace_back(c, (c * 31) % 60000 + 1);
    EXPECT_TRUE(sfnt::WriteCharMap(map, "").empty());
}

}  // namespace
