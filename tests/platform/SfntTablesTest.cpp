// The character map written for a print face reads back as the map it was written from, in both of
// its Unicode subtables.
#include <gtest/gtest.h>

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

TEST(SfntTables, NoCharacterMapWhereFormatFourOverflows) {
    // Every other code point on an unrelated glyph: each needs a segment or an array entry of its own.
    sfnt::CharMap map;
    for (uint32_t c = 0x100; c < 0xF000; c += 2) map.emplace_back(c, (c * 31) % 60000 + 1);
    EXPECT_TRUE(sfnt::WriteCharMap(map, "").empty());
}

}  // namespace
