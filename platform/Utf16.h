// UTF-8 <-> UTF-16 for parsers that count positions in UTF-16 units, as the old wide strings did. A byte
// that is no UTF-8 becomes U+FFFD; a lone surrogate half becomes U+FFFD on the way back.
#pragma once

#include <string>
#include <string_view>

namespace text {

std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view utf16);

}  // namespace text
