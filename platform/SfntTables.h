// Reading and rewriting the tables of an OpenType face (a single font file or one face of a
// collection): the table directory, the Unicode character map and the family names. Enough to make
// a copy of a face that maps fewer characters under another family name, whose other tables are the
// original file's bytes, read where they lie.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace sfnt {

constexpr uint32_t Tag(const char (&t)[5]) {
    return (static_cast<uint32_t>(static_cast<unsigned char>(t[0])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(t[1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(t[2])) << 8) | static_cast<unsigned char>(t[3]);
}

struct Table {
    uint32_t tag = 0, checksum = 0, offset = 0, length = 0;  // offset from the start of the file
};

struct Face {
    uint32_t version = 0;  // 0x00010000 (TrueType outlines) or 'OTTO' (CFF)
    std::vector<Table> tables;
    const Table* find(uint32_t tag) const;
};

// Face `index` of a font file or collection; false when the bytes are no font, the face is not one of
// TrueType or CFF outlines (a collection's face that points into its header) or a table lies outside.
bool ReadFace(const uint8_t* file, size_t size, int index, Face* face);

// Code point -> glyph, ascending by code point.
using CharMap = std::vector<std::pair<uint32_t, uint32_t>>;

// The Unicode map of a cmap table (its format 12 subtable, else its format 4 one) and the raw bytes of
// its variation-sequence subtable (format 14, empty when there is none); false when it has neither.
// A subtable whose groups or segments overlap or descend is passed over, as is a table of only such.
bool ReadCharMap(const uint8_t* cmap, size_t size, CharMap* map, std::string* variations);
// A cmap table of the map: format 4 (platform 3, encoding 1) for the Basic Multilingual Plane, format
// 12 (3, 10) for all of it, and the variation sequences as they were. Empty when the format 4
// subtable would pass its 64 KiB limit.
std::string WriteCharMap(const CharMap& map, const std::string& variations);

// The name table with the family and full names (and their typographic and other-language forms)
// replaced by the given ones in English for Windows; every other record kept.
std::string RenameFamily(const uint8_t* name, size_t size, const std::string& family, const std::string& fullName);

uint32_t Checksum(const uint8_t* p, size_t n);

// The bytes that, followed by the whole font file, make one face: its table directory, then the
// replacement tables, padded to a multiple of `align`. Every other table is the face's own, read
// from the file's copy after the prefix.
std::string FacePrefix(const Face& face, const std::vector<std::pair<uint32_t, std::string>>& replaced,
                       size_t align);

}  // namespace sfnt
