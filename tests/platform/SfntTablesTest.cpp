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

namespace {

std::string Directory(uint32_t version, const std::vector<sfnt::Table>& tables) {
    std::string t;
    Put(t, version, 4);
    Put(t, static_cast<uint32_t>(tables.size()), 2);
    t.append(6, '\0');  // search range, entry selector, range shift: unread
    for (const sfnt::Table& r : tables)
        for (uint32_t v : {r.tag, r.checksum, r.offset, r.length}) Put(t, v, 4);
    return t;
}

}  // namespace

// A collection (version 2 header) whose second face points at the header itself: read there, the header
// looks like a face of two tables, cmap and name, that would make a print face no one can read. Its sixth
// face is a real one.
TEST(SfntTables, ACollectionsFaceIsNeverItsHeader) {
    const std::string cmap = sfnt::WriteCharMap({{0x41, 3}, {0x4EBA, 4}, {0x2F08, 4}}, "");
    const std::string name = sfnt::RenameFamily(nullptr, 0, "Face", "Face");
    const uint32_t header = 12 + 4 * 8 + 12, face = header, tablesAt = face + 12 + 2 * 16;
    const sfnt::Table cmapAt{sfnt::Tag("cmap"), 0, tablesAt, static_cast<uint32_t>(cmap.size())};
    const sfnt::Table nameAt{sfnt::Tag("name"), face, static_cast<uint32_t>(tablesAt + cmap.size()),
                             static_cast<uint32_t>(name.size())};
    std::string file = "ttcf";
    Put(file, 0x00020000, 4);
    Put(file, 8, 4);
    // The face offsets, read from the header as the table records of a face: face 1 is the header.
    for (const sfnt::Table& r : {cmapAt, nameAt})
        for (uint32_t v : {r.tag, r.checksum, r.offset, r.length}) Put(file, v, 4);
    file.append(12, '\0');  // no digital signature
    ASSERT_EQ(file.size(), header);
    file += Directory(0x00010000, {cmapAt, nameAt}) + cmap + name;

    const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
    sfnt::Face read;
    EXPECT_FALSE(sfnt::ReadFace(bytes, file.size(), 1, &read));  // the header
    EXPECT_FALSE(sfnt::ReadFace(bytes, file.size(), 0, &read));  // beyond the file
    ASSERT_TRUE(sfnt::ReadFace(bytes, file.size(), 5, &read));
    ASSERT_NE(read.find(sfnt::Tag("cmap")), nullptr);

    // The print face made of the real one reads as a face of its own.
    const std::string printed = sfnt::FacePrefix(read, {{sfnt::Tag("cmap"), cmap}}, 4) + file;
    sfnt::Face again;
    ASSERT_TRUE(sfnt::ReadFace(reinterpret_cast<const uint8_t*>(printed.data()), printed.size(), 0, &again));
    EXPECT_EQ(again.version, 0x00010000u);
    EXPECT_NE(again.find(sfnt::Tag("name")), nullptr);

    // Only faces of TrueType or CFF outlines are faces at all.
    std::string other = file;
    other.replace(face, 4, "wOFF");
    EXPECT_FALSE(sfnt::ReadFace(reinterpret_cast<const uint8_t*>(other.data()), other.size(), 5, &read));
}
