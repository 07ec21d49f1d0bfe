// Character-by-character GBK lookups in both directions, for code that walks text one character at
// a time (the rich-text codec) and cannot afford an iconv call per character. Built once, on first
// use, from iconv's GBK table.
#pragma once

#include <cstdint>

namespace gbk_table {

// The two-byte GBK code (lead << 8 | trail) of a Unicode code point, or 0 when GBK has no two-byte
// form for it (ASCII included).
uint16_t codeOf(char32_t cp);

// The code point of a GBK byte pair, or 0 when the pair is not a GBK character.
char32_t unicodeOf(uint8_t lead, uint8_t trail);

}  // namespace gbk_table
