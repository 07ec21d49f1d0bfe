// UTF-8 <-> UTF-16 for parsers that count positions in UTF-16 units, as the old wide strings did. A byte
// that is no UTF-8 becomes U+FFFD; a lone surrogate half becomes U+FFFD (or the given character) on
// the way back.
#pragma once

#include <string>
#include <string_view>

namespace text {

std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view utf16, char32_t lone = 0xFFFD);
// The code point of the UTF-8 sequence at s[i] and its length in bytes; 0 when no valid sequence starts
// there (a stray or lead byte without its continuation, an overlong form, a surrogate, beyond U+10FFFF).
int decodeUtf8(std::string_view s, size_t i, char32_t* cp);
// Appends a code point as one or two UTF-16 units.
void appendUtf16(std::u16string& out, char32_t cp);

}  // namespace text
