/*
 * Converts GBK bytes to a Latin transcription by walking the text one character at a time. A byte
 * pair whose lead is 0x81 or more and whose trail is 0x40 or more counts as one double-byte
 * character; anything else is a single byte. Three double-byte rows are handled by the local
 * tables, and every other row goes through the shared syllable index. Single bytes are tested
 * against the letter and digit sets that the constructor fills.
 */
#include "app/Pinyin.h"

#include <cctype>

namespace {

// Row A2, trails A1..FE: the number of each numbered symbol, or nothing.
const char GbkNumberText[94][3] = {
    "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10",                     // A1..AA i..x
    "",   "",   "",   "",   "",   "",                                               // AB..B0
    "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10",                     // B1..C4 "1."
    "11", "12", "13", "14", "15", "16", "17", "18", "19", "20",
    "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10",                     // C5..D8 "(1)"
    "11", "12", "13", "14", "15", "16", "17", "18", "19", "20",
    "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10",                     // D9..E2 circled
    "",   "",                                                                       // E3..E4
    "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10",                     // E5..EE (一)..(十)
    "",   "",                                                                       // EF..F0
    "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10", "11", "12",         // F1..FC I..XII
    "",   ""};                                                                      // FD..FE

// The 24 Greek letters in alphabetical order.
const char GreekLatin[24][3] = {"a", "b", "g", "d", "e", "z",  "e",  "th", "i",  "k", "l", "m",
                                "n", "x", "o", "p", "r", "s",  "t",  "u",  "ph", "kh", "ps", "o"};

// Only ASCII letters are uppercased. The cast to unsigned char keeps toupper defined for bytes
// above 0x7F.
std::string upper(const char* s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

}  // namespace

ImCode::ImCode() {
    for (int c = 'A'; c <= 'Z'; ++c) upper_.set(c);
    for (int c = 'a'; c <= 'z'; ++c) lower_.set(c);
    for (int c = '0'; c <= '9'; ++c) digits_.set(c);
}

ImCode::~ImCode() = default;

std::string ImCode::ToPinyin(const std::string& text, int flags) const {
    if (flags < 0) return {};
    const bool whole = flags & WholeSyllables;
    const bool mark = flags & MarkUnknown;
    const bool keep = flags & KeepOthers;
    std::string out;
    out.reserve(text.size() * 4);
    const auto* b = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char lead = b[i];
        // A lead byte at the very end of the text, or one followed by a trail below 0x40, falls
        // through to the single-byte path below.
        if (lead >= 0x81 && i + 1 < n && b[i + 1] >= 0x40) {
            const unsigned char trail = b[i + 1];
            bool known = true;
            std::string t;
            if (lead == 0xA2) {
                if (trail >= 0xA1) t = GbkNumberText[trail - 0xA1];
                else known = false;
            } else if (lead == 0xA3) {
                // Full-width signs sit 0x80 above ASCII, so trail 0xC1 gives 0x41, 'A'. A sign
                // that is dropped still counts as known, so it leaves only its blank.
                const unsigned char c = static_cast<unsigned char>(trail - 0x80);
                if (keep || isLetterOrDigit(c)) t = std::string(1, static_cast<char>(c));
            } else if (lead == 0xA6) {
                // Both trail ranges, 0xA1..0xB8 and 0xC1..0xD8, hold 24 entries each. They map
                // onto the same Latin table and the result is always capitalised.
                if (trail >= 0xA1 && trail <= 0xB8) t = upper(GreekLatin[trail - 0xA1]);
                else if (trail >= 0xC1 && trail <= 0xD8) t = upper(GreekLatin[trail - 0xC1]);
                else known = false;
            } else if (lead == 0xFF || trail == 0xFF) {
                known = false;
            } else {
                const uint16_t v = pinyin_data::PinyinIndex[lead - 0x81][trail - 0x40];
                // Zero marks a pair with no entry. Values at or past SyllableCount are refused, so
                // PinyinSyllables is never read beyond its end.
                if (v == 0 || v >= pinyin_data::SyllableCount) {
                    known = false;
                } else {
                    std::string syl = pinyin_data::PinyinSyllables[v];
                    syl[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(syl[0])));
                    t = whole ? syl : syl.substr(0, 1);
                }
            }
            // Every double-byte character still adds one blank. An unknown character without
            // MarkUnknown therefore leaves just the blank. Empty entries of GbkNumberText count as
            // known and never turn into "?".
            if (!known) t = mark ? "?" : "";
            out += t;
            out += ' ';
            i += 2;
            continue;
        }
        if (keep || isLetterOrDigit(lead)) out += static_cast<char>(lead);
        out += ' ';
        ++i;
    }
    return out;
}
