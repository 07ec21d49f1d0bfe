// Text helpers: UTF-8 in memory, GBK on disk, byte limits in GBK bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace text {

// UTF-8 -> GB18030 bytes (identical to GBK for every GBK character, lossless for the rest).
std::string utf8ToGbk(std::string_view utf8);
// GBK (or GB18030) bytes -> UTF-8. Undecodable bytes become '?', so a damaged file still reads.
std::string gbkToUtf8(std::string_view gbk);
// Valid UTF-8 stays as it is, anything else is taken as GBK.
std::string toUtf8Guess(std::string_view bytes);
bool isValidUtf8(std::string_view bytes);

// Length of a UTF-8 text once written as GBK (GB18030 for characters GBK lacks; a byte that is no
// UTF-8 counts one, as it is written "?").
int gbkLength(std::string_view utf8);
// Longest prefix whose GBK form fits in maxBytes; never splits a character.
std::string cutGbk(std::string_view utf8, int maxBytes);
// The byte length of that prefix.
size_t cutGbkLength(std::string_view utf8, int maxBytes);
// Length in bytes of the UTF-8 sequence starting with lead byte c (1 for a stray byte).
int utf8SeqLen(unsigned char c);
// Number of characters (code points) of a UTF-8 text.
int charCount(std::string_view utf8);
// The characters (code points) of a UTF-8 text, each as its own text; a stray byte stands alone.
std::vector<std::string> characters(std::string_view utf8);

// ASCII-case-insensitive comparison (how the old platform compared names).
bool sameText(std::string_view a, std::string_view b);
int compareText(std::string_view a, std::string_view b);
// ASCII letters made lower case, whatever the locale; other bytes as they are.
std::string lowerAscii(std::string_view s);

std::string trim(std::string_view s);
// Leading and trailing characters below code 33 (blanks, control characters) removed.
std::string trimControls(std::string_view s);

// Never throw on user text. Integers accept an optional sign, decimal, "0x"/"0X" and "$" hex.
std::optional<long long> parseInt(std::string_view s);
int toIntDef(std::string_view s, int def);
// Plain decimal only (optional sign, blanks around): what a person types as a number.
std::optional<long long> parseDecimal(std::string_view s);
// The same as an int; def when it is not one or does not fit.
int toDecimalDef(std::string_view s, int def);
// '.' is the decimal separator whatever the locale.
std::optional<double> parseFloat(std::string_view s);
double toFloatDef(std::string_view s, double def);

// Floored modulo: result in 0..n-1 for n > 0, also for negative a.
constexpr int floorMod(int a, int n) {
    int r = a % n;
    return r < 0 ? r + n : r;
}
constexpr long long floorMod(long long a, long long n) {
    long long r = a % n;
    return r < 0 ? r + n : r;
}
// Floored division, the partner of floorMod.
constexpr int floorDiv(int a, int n) { return (a - floorMod(a, n)) / n; }

}  // namespace text
