// UTF-8 <-> UTF-16, for parsers that count positions in UTF-16 units as the old wide strings did.
#include "platform/Utf16.h"

namespace text {

// i must be below s.size(). The lead byte's high bits give the length (0xxxxxxx, 110xxxxx,
// 1110xxxx, 11110xxx), and any other lead, a stray continuation byte included, gives 0.
int decodeUtf8(std::string_view s, size_t i, char32_t* cp) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const int n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || i + static_cast<size_t>(n) > s.size()) return 0;
    char32_t v = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < n; ++k) {
        const unsigned char t = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
        if ((t & 0xC0) != 0x80) return 0;
        v = (v << 6) | (t & 0x3F);
    }
    // Overlong forms, surrogates and values above U+10FFFF are no UTF-8 either.
    static const char32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    // For example, E0 80 80 decodes to 0 with n 3, which is below least[3], so it is refused.
    if (v < least[n] || (v >= 0xD800 && v <= 0xDFFF) || v > 0x10FFFF) return 0;
    *cp = v;
    return n;
}

std::u16string utf8ToUtf16(std::string_view s) {
    std::u16string out;
    // No UTF-8 sequence yields more UTF-16 units than it has bytes, so s.size() units always
    // suffice.
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        char32_t cp;
        const int n = decodeUtf8(s, i, &cp);
        // Decoding restarts at the very next byte, so a two-byte stump of a three-byte character
        // yields two U+FFFD.
        if (n == 0) {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        appendUtf16(out, cp);
        i += static_cast<size_t>(n);
    }
    return out;
}

void appendUtf16(std::u16string& out, char32_t cp) {
    // cp must be at most U+10FFFF. For example, U+1F600 minus 0x10000 is 0xF600, which gives
    // D800+0x3D = D83D and DC00+0x200 = DE00.
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

std::string utf16ToUtf8(std::u16string_view s, char32_t lone) {
    std::string out;
    // One unit needs at most three bytes, and a pair of units needs four, so three bytes per unit
    // is the worst case.
    out.reserve(s.size() * 3);
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        // A high half joins the next unit only when that unit is a low half. D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = lone;  // a lone half of a pair
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

}  // namespace text
