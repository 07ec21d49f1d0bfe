/*
 * Converts between UTF-8 and GB18030 with iconv, measures and cuts UTF-8 text by its length in GBK
 * bytes, compares and lowers ASCII letters regardless of locale, and parses numbers without
 * throwing. gbkLength counts most characters through gbk_table::codeOf and runs a real conversion
 * only for characters outside that table. cutGbkLength walks the text one character at a time and
 * asks gbkLength for each one. parseInt accepts hex forms, toIntDef folds a hex value into a
 * 32-bit pattern, and parseDecimal and parseFloat accept only plain decimal text.
 */
#include "platform/Text.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/GbkTable.h"
#include "platform/Utf16.h"

namespace text {
namespace {

// One conversion with iconv; bad input is skipped with a '?' so we never fail outright.
std::string convert(const char* to, const char* from, std::string_view in) {
    if (in.empty()) return {};
    // ASCII is the same in every encoding used here, and most setting files are nothing else.
    if (std::all_of(in.begin(), in.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(in);
    iconv_t cd = iconv_open(to, from);
    // When the conversion cannot be opened, the input comes back unchanged rather than the call
    // failing.
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
    std::string out;
    // Room for four output bytes per input byte plus slack, so 10 bytes get 56. E2BIG still
    // doubles the buffer if that is not enough.
    out.resize(in.size() * 4 + 16);
    // iconv's signature takes char**, but the input is only read through it.
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    while (srcLeft > 0) {
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        // A result other than -1 means the whole remaining input was converted.
        if (r != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) {
            // Resizing can move the buffer, so the offset written so far is kept and dst is
            // rebuilt from it.
            size_t used = static_cast<size_t>(dst - out.data());
            out.resize(out.size() * 2);
            dst = out.data() + used;
            dstLeft = out.size() - used;
            continue;
        }
        // EILSEQ or EINVAL: replace one byte and go on.
        if (dstLeft == 0) {
            size_t used = static_cast<size_t>(dst - out.data());
            out.resize(out.size() * 2);
            dst = out.data() + used;
            dstLeft = out.size() - used;
        }
        *dst++ = '?';
        --dstLeft;
        ++src;
        --srcLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    // The buffer is cut down to the bytes actually written.
    out.resize(static_cast<size_t>(dst - out.data()));
    iconv_close(cd);
    return out;
}


std::string_view trimmed(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
    return s.substr(b, e - b);
}

}  // namespace

// A continuation byte or a byte that cannot start a sequence counts as one, so a caller always
// moves forward. For example, 0xE4 gives 3.
int utf8SeqLen(unsigned char c) {
    if (c < 0x80) return 1;
    if ((c & 0xE0) == 0xC0) return 2;
    if ((c & 0xF0) == 0xE0) return 3;
    if ((c & 0xF8) == 0xF0) return 4;
    return 1;
}

std::string utf8ToGbk(std::string_view utf8) { return convert("GB18030", "UTF-8", utf8); }

std::string gbkToUtf8(std::string_view gbk) {
    // GB18030 reads every GBK byte pair the same and also takes back what we wrote.
    return convert("UTF-8", "GB18030", gbk);
}

bool isValidUtf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* const end = p + s.size();
    const auto continues = [](unsigned char c) { return (c & 0xC0) == 0x80; };
    while (p < end) {
        if (*p < 0x80) {
            // ASCII, eight bytes at a time.
            uint64_t w;
            while (end - p >= 8 && (std::memcpy(&w, p, 8), (w & 0x8080808080808080ULL) == 0)) p += 8;
            while (p < end && *p < 0x80) ++p;
            continue;
        }
        // The lead byte and the first continuation byte rule out overlong forms, UTF-16 surrogates and
        // anything above U+10FFFF.
        const unsigned char c = *p;
        // 0xC0 and 0xC1 could only start overlong two-byte forms, leads above 0xF4 go past
        // U+10FFFF, and a continuation byte used as a lead fails here as well.
        if (c < 0xC2 || c > 0xF4) return false;
        if (c < 0xE0) {
            if (end - p < 2 || !continues(p[1])) return false;
            p += 2;
        } else if (c < 0xF0) {
            if (end - p < 3 || !continues(p[1]) || !continues(p[2])) return false;
            // E0 followed by a byte below A0 would encode a character below U+0800 in three bytes.
            // ED followed by A0 to BF encodes the surrogates U+D800 to U+DFFF.
            if ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] >= 0xA0)) return false;
            p += 3;
        } else {
            if (end - p < 4 || !continues(p[1]) || !continues(p[2]) || !continues(p[3])) return false;
            // F0 followed by a byte below 90 would encode a character below U+10000. F4 followed
            // by 90 or more lies past U+10FFFF.
            if ((c == 0xF0 && p[1] < 0x90) || (c == 0xF4 && p[1] >= 0x90)) return false;
            p += 4;
        }
    }
    return true;
}

std::string toUtf8Guess(std::string_view bytes) {
    // Pure ASCII is valid UTF-8 and is returned as it is.
    if (isValidUtf8(bytes)) return std::string(bytes);
    return gbkToUtf8(bytes);
}

int gbkLength(std::string_view utf8) {
    int total = 0;
    size_t i = 0;
    while (i < utf8.size()) {
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {
            ++total;
            ++i;
            continue;
        }
        char32_t cp;
        const int n = decodeUtf8(utf8, i, &cp);
        // A length of 0 means no character could be read at this byte; the conversion writes such
        // a byte as a single '?'.
        if (n == 0) {
            ++total;  // written as '?'
            ++i;
            continue;
        }
        // A character GBK lacks takes four bytes, but for the few GB18030 gives a pair (six of them
        // beyond U+FFFF): the conversion says which.
        if (gbk_table::codeOf(cp) != 0) total += 2;
        else total += static_cast<int>(utf8ToGbk(utf8.substr(i, static_cast<size_t>(n))).size());
        i += static_cast<size_t>(n);
    }
    return total;
}

std::string cutGbk(std::string_view utf8, int maxBytes) {
    return std::string(utf8.substr(0, cutGbkLength(utf8, maxBytes)));
}

size_t cutGbkLength(std::string_view utf8, int maxBytes) {
    if (maxBytes <= 0) return 0;
    // No character takes more GBK bytes than twice its UTF-8 bytes.
    if (utf8.size() <= static_cast<size_t>(maxBytes) / 2) return utf8.size();
    int total = 0;
    size_t i = 0;
    while (i < utf8.size()) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        int n = utf8SeqLen(c);
        // A sequence cut short at the end is measured as the bytes that are left.
        if (i + n > utf8.size()) n = static_cast<int>(utf8.size() - i);
        int len = (n == 1) ? 1 : gbkLength(utf8.substr(i, n));
        // Stops before the first character that would not fit. With maxBytes 3, "a中" takes 1 + 2 =
        // 3 bytes and fits whole; "中中" stops after the first character, because a second would
        // make 4.
        if (total + len > maxBytes) break;
        total += len;
        i += static_cast<size_t>(n);
    }
    return i;
}

int charCount(std::string_view utf8) {
    int count = 0;
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

std::vector<std::string> characters(std::string_view utf8) {
    std::vector<std::string> out;
    for (size_t i = 0; i < utf8.size();) {
        size_t n = static_cast<size_t>(utf8SeqLen(static_cast<unsigned char>(utf8[i])));
        // For a sequence cut short at the end, substr takes only what is left, and the loop ends
        // once i passes the size.
        out.emplace_back(utf8.substr(i, n));
        i += n;
    }
    return out;
}

bool sameText(std::string_view a, std::string_view b) { return compareText(a, b) == 0; }

std::string lowerAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

// Compares byte by byte, with bytes at or above 0x80 compared by their unsigned value. A prefix
// sorts first, so "abc" against "ABCD" gives -1.
int compareText(std::string_view a, std::string_view b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        int ca = static_cast<unsigned char>(a[i]);
        int cb = static_cast<unsigned char>(b[i]);
        // ASCII letters only, whatever the locale.
        if (ca >= 'A' && ca <= 'Z') ca += 'a' - 'A';
        if (cb >= 'A' && cb <= 'Z') cb += 'a' - 'A';
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::string trim(std::string_view s) { return std::string(trimmed(s)); }

std::string trimControls(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) < 33) ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) < 33) --e;
    return std::string(s.substr(b, e - b));
}

std::optional<long long> parseInt(std::string_view sv) {
    const std::string_view s = trimmed(sv);
    if (s.empty()) return std::nullopt;
    size_t i = 0;
    bool neg = false;
    if (s[i] == '+' || s[i] == '-') {
        neg = s[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < s.size() && s[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // A sign or prefix with no digits after it, such as "-" or "0x", is not a number. A lone "0"
    // does not take the hex branch and reads as 0.
    if (i >= s.size()) return std::nullopt;
    unsigned long long v = 0;
    for (; i < s.size(); ++i) {
        int d;
        char c = s[i];
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return std::nullopt;
        // Any value past 64 unsigned bits is rejected rather than wrapped.
        if (__builtin_mul_overflow(v, static_cast<unsigned>(base), &v) ||
            __builtin_add_overflow(v, static_cast<unsigned>(d), &v))
            return std::nullopt;
    }
    // Hex may spell a negative 32/64-bit pattern, as the old platform allowed.
    if (base == 10 && v > static_cast<unsigned long long>(INT64_MAX) + (neg ? 1 : 0)) return std::nullopt;
    // Negated in unsigned arithmetic: -INT64_MIN does not exist as a signed value.
    return static_cast<long long>(neg ? 0ULL - v : v);
}

int toIntDef(std::string_view s, int def) {
    // Up to nine plain digits, the usual case, need no general parse.
    if (!s.empty() && s.size() <= 9) {
        int v = 0;
        size_t i = 0;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) v = v * 10 + (s[i] - '0');
        if (i == s.size()) return v;
    }
    auto v = parseInt(s);
    if (!v) return def;
    long long x = *v;
    // "$FFFFFFFF" and the like: keep the 32-bit pattern.
    if (x > INT32_MAX && x <= static_cast<long long>(UINT32_MAX)) return static_cast<int>(static_cast<uint32_t>(x));
    if (x < INT32_MIN || x > INT32_MAX) return def;
    return static_cast<int>(x);
}

std::optional<long long> parseDecimal(std::string_view sv) {
    std::string s = trim(sv);
    size_t i = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
    if (i == s.size()) return std::nullopt;
    const bool neg = s[0] == '-';
    const unsigned long long limit = static_cast<unsigned long long>(INT64_MAX) + (neg ? 1 : 0);
    unsigned long long v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
        const unsigned d = static_cast<unsigned>(s[i] - '0');
        // Checks v * 10 + d <= limit before computing it. For example, with a minus sign
        // "9223372036854775808" just fits, and one more digit fails.
        if (v > (limit - d) / 10) return std::nullopt;
        v = v * 10 + d;
    }
    return static_cast<long long>(neg ? 0ULL - v : v);
}

int toDecimalDef(std::string_view s, int def) {
    auto v = parseDecimal(s);
    // Out of int range counts the same as not a number.
    return v && *v >= INT32_MIN && *v <= INT32_MAX ? static_cast<int>(*v) : def;
}

std::optional<double> parseFloat(std::string_view sv) {
    std::string s = trim(sv);
    if (s.empty()) return std::nullopt;
    // Only plain decimal forms: sign, digits, one '.', optional exponent.
    size_t i = 0;
    if (s[i] == '+' || s[i] == '-') ++i;
    bool digits = false;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) { ++i; digits = true; }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) { ++i; digits = true; }
    }
    if (!digits) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        bool expDigits = false;
        while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) { ++j; expDigits = true; }
        if (!expDigits) return std::nullopt;
        i = j;
    }
    if (i != s.size()) return std::nullopt;
    // strtod honours the C locale's decimal point; build the value locale-free instead.
    char* end = nullptr;
    // A "C" numeric locale is made for this call alone, so strtod_l reads '.' whatever the process
    // locale is.
    locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    double v = strtod_l(s.c_str(), &end, c);
    freelocale(c);
    // A value too large for a double, such as "1e999", comes back infinite and is refused.
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

double toFloatDef(std::string_view s, double def) {
    auto v = parseFloat(s);
    return v ? *v : def;
}

}  // namespace text
