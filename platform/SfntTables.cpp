/*
 * Reads the table directory of one face of a font file or collection and its Unicode character
 * map, and writes new cmap and name tables plus a prefix that turns the whole original file into a
 * face using them. Every read checks each offset against the given size, and the map readers
 * reject groups or segments that overlap or descend, so a CharMap comes out ascending and bounded.
 * The writers first fold the map into runs of consecutive code points on consecutive glyphs
 * (Runs), which both Format4 and Format12 encode. FacePrefix puts the replaced tables after a new
 * directory and shifts every other table's offset by the prefix length, so it points into the copy
 * of the file that follows. All numbers in the font format are big-endian, hence the U16, U32,
 * Put16 and Put32 helpers.
 */
#include "platform/SfntTables.h"

#include <algorithm>
#include <tuple>

#include "platform/Utf16.h"

namespace sfnt {

namespace {

// Big-endian reads; callers check that the bytes lie inside the buffer before calling.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
uint32_t U32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}
// Only the low 16 bits of v are written, high byte first.
void Put16(std::string& s, uint32_t v) {
    s += static_cast<char>((v >> 8) & 0xFF);
    s += static_cast<char>(v & 0xFF);
}
void Put32(std::string& s, uint32_t v) {
    Put16(s, v >> 16);
    Put16(s, v & 0xFFFF);
}
// Appends zero bytes up to the next multiple of 4, where each table must start.
void Pad4(std::string& s) {
    while (s.size() % 4) s += '\0';
}
// Largest power of two not above n (n >= 1), and its exponent.
uint32_t FloorPow2(uint32_t n, uint32_t* log2) {
    // Example: n = 5 gives p = 4 and a log2 of 2; n = 1 gives 1 and 0.
    uint32_t p = 1, e = 0;
    while (p * 2 <= n) {
        p *= 2;
        ++e;
    }
    *log2 = e;
    return p;
}

constexpr uint32_t kLastCodePoint = 0x10FFFF;

// Groups must ascend without overlapping, as the format requires: then the map holds each code point
// once, at most 0x110000 entries, however many groups a file claims. A font whose groups overlap
// would otherwise expand to gigabytes.
bool ReadFormat12(const uint8_t* t, size_t avail, CharMap* map) {
    // A format 12 header is 16 bytes, with the group count at offset 12 and 12 bytes a group.
    // Dividing instead of multiplying keeps a huge count from overflowing: 40 bytes allow at most
    // 2 groups.
    if (avail < 16) return false;
    const uint32_t groups = U32(t + 12);
    if (groups > (avail - 16) / 12) return false;
    // 64 bits, so a group ending at 0xFFFFFFFF does not wrap next back to 0.
    uint64_t next = 0;  // the lowest code point the next group may start at
    for (uint32_t i = 0; i < groups; ++i) {
        const uint8_t* g = t + 16 + 12 * static_cast<size_t>(i);
        const uint32_t first = U32(g), last = U32(g + 4), glyph = U32(g + 8);
        if (first < next || last < first) return false;
        next = static_cast<uint64_t>(last) + 1;
        // A group reaching past Unicode adds nothing beyond 0x10FFFF. Example: first 0x41, last
        // 0x43, glyph 10 gives (0x41,10), (0x42,11), (0x43,12).
        for (uint64_t c = first; c <= std::min(last, kLastCodePoint); ++c)
            map->emplace_back(static_cast<uint32_t>(c), glyph + static_cast<uint32_t>(c - first));
    }
    return true;
}

// Segments, too, must ascend without overlapping: at most 0x10000 entries.
bool ReadFormat4(const uint8_t* t, size_t avail, CharMap* map) {
    if (avail < 14) return false;
    // The header stores twice the segment count at offset 6; then come endCode at 14, a 2-byte
    // pad, startCode, idDelta and idRangeOffset. With 2 segments they start at 14, 20, 24 and 28,
    // and 32 bytes are needed.
    const size_t segs = U16(t + 6) / 2;
    const size_t ends = 14, starts = ends + 2 * segs + 2, deltas = starts + 2 * segs, ranges = deltas + 2 * segs;
    if (ranges + 2 * segs > avail) return false;
    uint32_t next = 0;
    for (size_t i = 0; i < segs; ++i) {
        const uint32_t first = U16(t + starts + 2 * i), last = U16(t + ends + 2 * i);
        if (first < next || last < first) return false;
        next = last + 1;
        const uint16_t delta = U16(t + deltas + 2 * i), range = U16(t + ranges + 2 * i);
        // 0xFFFF is left out: it belongs to the closing segment, not to a character.
        for (uint32_t c = first; c <= last && c < 0xFFFF; ++c) {
            uint32_t glyph;
            // The delta adds modulo 65536: c = 0x41 with delta 0xFFE0 gives glyph 0x21.
            if (range == 0) {
                glyph = (c + delta) & 0xFFFF;
            } else {
                // idRangeOffset counts bytes from its own entry, so the glyph sits at that entry's
                // position plus range plus 2 bytes for each code point past first.
                const size_t at = ranges + 2 * i + range + 2 * (c - first);
                if (at + 2 > avail) return false;
                glyph = U16(t + at);
                if (glyph != 0) glyph = (glyph + delta) & 0xFFFF;
            }
            // Glyph 0 is the missing glyph, so no entry is kept for it.
            if (glyph != 0) map->emplace_back(c, glyph);
        }
    }
    return true;
}

// Runs of consecutive code points on consecutive glyphs.
struct Run {
    uint32_t first, last, glyph;
};
// Relies on the map being ascending and stops at the first code point at or above below. Example:
// (0x41,5), (0x42,6), (0x44,7) gives runs 0x41–0x42 from glyph 5 and 0x44 from glyph 7.
std::vector<Run> Runs(const CharMap& map, uint32_t below) {
    std::vector<Run> runs;
    for (const auto& [c, g] : map) {
        if (c >= below) break;
        if (!runs.empty() && runs.back().last + 1 == c && runs.back().glyph + (c - runs.back().first) == g)
            runs.back().last = c;
        else
            runs.push_back({c, c, g});
    }
    return runs;
}

std::string Format4(const CharMap& map) {
    // A short run costs less inside a glyph array (2 bytes a character) than as a segment of its own
    // (8 bytes), so neighbouring short runs share one segment with an array.
    struct Segment {
        uint32_t first, last;
        std::vector<uint16_t> glyphs;  // empty: a run mapped by delta
        uint32_t glyph;
    };
    std::vector<Segment> segments;
    for (const Run& r : Runs(map, 0xFFFF)) {
        // Short means fewer than 5 code points.
        const bool isShort = r.last - r.first < 4;
        Segment* prev = segments.empty() ? nullptr : &segments.back();
        // A segment that already holds an array counts as short whatever its length, so a chain of
        // short runs keeps growing one segment.
        const bool prevShort = prev && (!prev->glyphs.empty() || prev->last - prev->first < 4);
        // Runs are merged only when no code point lies between them, since the array needs a glyph
        // for every code point from first to last.
        if (isShort && prevShort && prev->last + 1 == r.first) {
            if (prev->glyphs.empty())
                for (uint32_t c = prev->first; c <= prev->last; ++c) prev->glyphs.push_back(prev->glyph + c - prev->first);
            for (uint32_t c = r.first; c <= r.last; ++c) prev->glyphs.push_back(static_cast<uint16_t>(r.glyph + c - r.first));
            prev->last = r.last;
        } else {
            segments.push_back({r.first, r.last, {}, r.glyph});
        }
    }
    // The format requires a last segment ending at 0xFFFF; with first 0xFFFF and glyph 0 its delta
    // is (0 - 0xFFFF) & 0xFFFF = 1, and 0xFFFF + 1 wraps to glyph 0.
    segments.push_back({0xFFFF, 0xFFFF, {}, 0});  // the closing segment maps 0xFFFF to glyph 0
    const uint32_t count = static_cast<uint32_t>(segments.size());
    size_t arrayLength = 0;
    for (const Segment& s : segments) arrayLength += s.glyphs.size();
    // 14 header bytes plus the 2-byte pad, 8 bytes a segment across the four arrays, and 2 bytes
    // for each array glyph.
    const size_t length = 16 + 8 * static_cast<size_t>(count) + 2 * arrayLength;
    // The subtable's length field is only 16 bits wide.
    if (length > 0xFFFF) return {};
    uint32_t log2;
    // Example: 5 segments give searchRange 8, entrySelector 2 and rangeShift 10 - 8 = 2, all in
    // units of 2 bytes.
    const uint32_t searchRange = 2 * FloorPow2(count, &log2);
    std::string t;
    Put16(t, 4);
    Put16(t, static_cast<uint32_t>(length));
    Put16(t, 0);
    Put16(t, 2 * count);
    Put16(t, searchRange);
    Put16(t, log2);
    Put16(t, 2 * count - searchRange);
    for (const Segment& s : segments) Put16(t, s.last);
    // The reservedPad between endCode and startCode.
    Put16(t, 0);
    for (const Segment& s : segments) Put16(t, s.first);
    // Segments with an array get a delta of 0, as their array already holds the final glyphs.
    for (const Segment& s : segments) Put16(t, s.glyphs.empty() ? (s.glyph - s.first) & 0xFFFF : 0);
    size_t arrayAt = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const Segment& s = segments[i];
        // From this entry of idRangeOffset to the segment's first glyph in the array after it.
        Put16(t, s.glyphs.empty() ? 0 : static_cast<uint32_t>(2 * (count - i) + 2 * arrayAt));
        arrayAt += s.glyphs.size();
    }
    for (const Segment& s : segments)
        for (uint16_t g : s.glyphs) Put16(t, g);
    return t;
}

// Format 12 header: format, reserved, 32-bit length, language 0 and the group count, then 12 bytes
// for each run.
std::string Format12(const CharMap& map) {
    const std::vector<Run> runs = Runs(map, kLastCodePoint + 1);
    std::string t;
    Put16(t, 12);
    Put16(t, 0);
    Put32(t, static_cast<uint32_t>(16 + 12 * runs.size()));
    Put32(t, 0);
    Put32(t, static_cast<uint32_t>(runs.size()));
    for (const Run& r : runs) {
        Put32(t, r.first);
        Put32(t, r.last);
        Put32(t, r.glyph);
    }
    return t;
}

}  // namespace

// Linear search; the first record with the tag wins.
const Table* Face::find(uint32_t tag) const {
    for (const Table& t : tables)
        if (t.tag == tag) return &t;
    return nullptr;
}

// In a collection the face count is at offset 8 and the 4-byte face offsets follow from offset 12;
// a single font file has only face 0.
bool ReadFace(const uint8_t* file, size_t size, int index, Face* face) {
    if (size < 12 || index < 0) return false;
    size_t at = 0;
    if (U32(file) == Tag("ttcf")) {
        const uint32_t faces = U32(file + 8);
        if (static_cast<uint32_t>(index) >= faces || 12 + 4 * static_cast<size_t>(faces) > size) return false;
        at = U32(file + 12 + 4 * static_cast<size_t>(index));
        // A face read from the collection's own header would make a print face no one can read.
        if (at < 12 + 4 * static_cast<size_t>(faces)) return false;
    } else if (index != 0) {
        return false;
    }
    if (at + 12 > size) return false;
    face->version = U32(file + at);
    // Apple's 'true' tag is accepted alongside TrueType's 0x00010000 and CFF's 'OTTO'.
    if (face->version != 0x00010000 && face->version != Tag("OTTO") && face->version != Tag("true")) return false;
    const size_t n = U16(file + at + 4);
    // A 12-byte header, then 16 bytes a table record.
    if (at + 12 + 16 * n > size) return false;
    face->tables.clear();
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* r = file + at + 12 + 16 * i;
        Table t{U32(r), U32(r + 4), U32(r + 8), U32(r + 12)};
        // Summed in 64 bits so that offset plus length cannot wrap past the size check.
        if (static_cast<uint64_t>(t.offset) + t.length > size) return false;
        face->tables.push_back(t);
    }
    return true;
}

bool ReadCharMap(const uint8_t* cmap, size_t size, CharMap* map, std::string* variations) {
    map->clear();
    variations->clear();
    if (size < 4) return false;
    // The header is version and subtable count, then 8-byte records of platform, encoding and
    // offset.
    const size_t n = U16(cmap + 2);
    if (4 + 8 * n > size) return false;
    size_t full = 0, basic = 0;  // offsets of the format 12 and format 4 Unicode subtables
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* r = cmap + 4 + 8 * i;
        const uint16_t platform = U16(r), encoding = U16(r + 2);
        const uint32_t offset = U32(r + 4);
        // The 8 bytes make the format and a 32-bit length at offset 2 readable; subtables outside
        // the table are passed over.
        if (static_cast<uint64_t>(offset) + 8 > size) continue;
        const uint16_t format = U16(cmap + offset);
        // Platform 0 is Unicode in any encoding; on Windows (3) encoding 1 is the Basic
        // Multilingual Plane and 10 the full range.
        const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
        // The first match of each format is kept; offset 0 is the table header, so 0 can stand for
        // none.
        if (format == 12 && unicode && !full) full = offset;
        if (format == 4 && unicode && !basic) basic = offset;
        if (format == 14 && platform == 0 && encoding == 5 && variations->empty()) {
            const uint32_t length = U32(cmap + offset + 2);
            if (static_cast<uint64_t>(offset) + length <= size)
                variations->assign(reinterpret_cast<const char*>(cmap + offset), length);
        }
    }
    // A subtable that breaks the rules gives way to the other one.
    if (full && ReadFormat12(cmap + full, size - full, map)) return true;
    // A rejected format 12 subtable may have filled part of the map before failing.
    map->clear();
    if (basic && ReadFormat4(cmap + basic, size - basic, map)) return true;
    map->clear();
    return false;
}

// Format 4 is built first, since it alone can fail on size. The records ascend by platform and
// then encoding, (0,5) before (3,1) before (3,10).
std::string WriteCharMap(const CharMap& map, const std::string& variations) {
    const std::string basic = Format4(map);
    if (basic.empty()) return {};
    const std::string full = Format12(map);
    std::vector<std::pair<uint32_t, const std::string*>> subtables;  // (platform << 16 | encoding, bytes)
    if (!variations.empty()) subtables.emplace_back((0u << 16) | 5, &variations);
    subtables.emplace_back((3u << 16) | 1, &basic);
    subtables.emplace_back((3u << 16) | 10, &full);
    std::string t;
    Put16(t, 0);
    Put16(t, static_cast<uint32_t>(subtables.size()));
    // Subtables follow the 4-byte header and 8-byte records one after another: with three
    // subtables the first starts at 28.
    uint32_t offset = static_cast<uint32_t>(4 + 8 * subtables.size());
    for (const auto& [id, bytes] : subtables) {
        Put16(t, id >> 16);
        Put16(t, id & 0xFFFF);
        Put32(t, offset);
        offset += static_cast<uint32_t>(bytes->size());
    }
    for (const auto& [id, bytes] : subtables) t += *bytes;
    return t;
}

// Writes a format 0 name table: records whose language is 0x8000 or more refer to format 1
// language tags and are dropped. A record that lies outside the table is dropped too, and reading
// stops at the first record that does not fit.
std::string RenameFamily(const uint8_t* name, size_t size, const std::string& family, const std::string& fullName) {
    struct Record {
        uint16_t platform, encoding, language, id;
        std::string text;
    };
    std::vector<Record> records;
    if (size >= 6) {
        const size_t n = U16(name + 2), strings = U16(name + 4);
        for (size_t i = 0; i < n && 6 + 12 * (i + 1) <= size; ++i) {
            const uint8_t* r = name + 6 + 12 * i;
            Record rec{U16(r), U16(r + 2), U16(r + 4), U16(r + 6), {}};
            const size_t length = U16(r + 8), offset = strings + U16(r + 10);
            // Family names in any form or language (typographic, WWS, full) go; so do records that
            // name their language by a tag, which only format 1 tables carry.
            const bool familyName = rec.id == 1 || rec.id == 4 || rec.id == 16 || rec.id == 17 || rec.id == 21 ||
                                    rec.id == 22;
            if (familyName || rec.language >= 0x8000 || offset + length > size) continue;
            rec.text.assign(reinterpret_cast<const char*>(name + offset), length);
            records.push_back(std::move(rec));
        }
    }
    // Windows names (platform 3) are stored as big-endian UTF-16.
    auto utf16be = [](const std::string& s) {
        std::string out;
        for (char16_t u : text::utf8ToUtf16(s)) Put16(out, u);
        return out;
    };
    // Language 0x409 is English (United States); name ID 1 is the family and 4 the full name.
    records.push_back({3, 1, 0x409, 1, utf16be(family)});
    records.push_back({3, 1, 0x409, 4, utf16be(fullName)});
    // Records must ascend by platform, encoding, language and name ID.
    std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
        return std::tie(a.platform, a.encoding, a.language, a.id) < std::tie(b.platform, b.encoding, b.language, b.id);
    });
    std::string t, strings;
    Put16(t, 0);
    Put16(t, static_cast<uint32_t>(records.size()));
    // The strings start right after the 6-byte header and 12-byte records.
    Put16(t, static_cast<uint32_t>(6 + 12 * records.size()));
    for (const Record& r : records) {
        Put16(t, r.platform);
        Put16(t, r.encoding);
        Put16(t, r.language);
        Put16(t, r.id);
        Put16(t, static_cast<uint32_t>(r.text.size()));
        Put16(t, static_cast<uint32_t>(strings.size()));
        strings += r.text;
    }
    return t + strings;
}

// Sum modulo 2^32 of big-endian 32-bit words, the last one padded with zeros: bytes 00 00 00 01 02
// give 1 + 0x02000000.
uint32_t Checksum(const uint8_t* p, size_t n) {
    uint32_t sum = 0;
    for (size_t i = 0; i < n; i += 4) {
        uint32_t word = 0;
        for (size_t k = 0; k < 4; ++k) word = (word << 8) | (i + k < n ? p[i + k] : 0);
        sum += word;
    }
    return sum;
}

std::string FacePrefix(const Face& face, const std::vector<std::pair<uint32_t, std::string>>& replaced,
                       size_t align) {
    std::vector<Table> tables = face.tables;
    std::sort(tables.begin(), tables.end(), [](const Table& a, const Table& b) { return a.tag < b.tag; });
    const size_t directory = 12 + 16 * tables.size();
    std::string body;  // the replacement tables, each on a 4-byte boundary
    std::vector<std::pair<uint32_t, Table>> placed;
    for (const auto& [tag, bytes] : replaced) {
        // The checksum covers the unpadded bytes, and the offset counts from the start of the
        // prefix, which is the start of the new face.
        placed.push_back({tag, Table{tag, Checksum(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                                     static_cast<uint32_t>(directory + body.size()),
                                     static_cast<uint32_t>(bytes.size())}});
        body += bytes;
        Pad4(body);
    }
    size_t length = directory + body.size();
    // Example: 300 bytes with align 16 become 304, which then also shifts every table that is not
    // replaced.
    if (align > 1) length = (length + align - 1) / align * align;
    uint32_t log2;
    // searchRange is 16 times the largest power of two not above the table count: 10 tables give
    // 128, entrySelector 3 and rangeShift 160 - 128 = 32. The count is taken as at least 1 so
    // FloorPow2 gets no 0.
    const uint32_t searchRange = 16 * FloorPow2(static_cast<uint32_t>(std::max<size_t>(tables.size(), 1)), &log2);
    std::string t;
    Put32(t, face.version);
    Put16(t, static_cast<uint32_t>(tables.size()));
    Put16(t, searchRange);
    Put16(t, log2);
    Put16(t, static_cast<uint32_t>(16 * tables.size() - searchRange));
    for (Table r : tables) {
        auto it = std::find_if(placed.begin(), placed.end(), [&](const auto& p) { return p.first == r.tag; });
        if (it != placed.end())
            r = it->second;
        else
            r.offset += static_cast<uint32_t>(length);
        Put32(t, r.tag);
        Put32(t, r.checksum);
        Put32(t, r.offset);
        Put32(t, r.length);
    }
    t += body;
    // Fills the gap between the last replacement table and the aligned length with zeros.
    t.resize(length, '\0');
    return t;
}

}  // namespace sfnt
