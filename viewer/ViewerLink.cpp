/*
 * Turns a word and what goes with it into one line and back: Escape writes '%' and each byte it
 * cannot pass whole as %XX, and Unescape reads each %XX back, so a name holding a newline or
 * blanks stays within its line.
 */
#include "viewer/ViewerLink.h"

#include "platform/Text.h"

namespace viewer_link {

std::string Escape(std::string_view bytes) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        size_t n = 1;
        if (c >= 0x80) {
            n = static_cast<size_t>(text::utf8SeqLen(c));
            // A lead byte whose sequence is cut short by the end or is not valid UTF-8 is escaped
            // alone, and the byte after it is judged afresh; a lone 0xC3 at the end becomes %C3.
            if (n == 1 || i + n > bytes.size() || !text::isValidUtf8(bytes.substr(i, n))) n = 0;
        } else if (c < 0x20 || c == 0x7F || c == '%') {
            n = 0;
        }
        if (n == 0) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
            ++i;
        } else {
            out.append(bytes.substr(i, n));
            i += n;
        }
    }
    return out;
}

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string Unescape(std::string_view escaped) {
    std::string out;
    out.reserve(escaped.size());
    for (size_t i = 0; i < escaped.size(); ++i) {
        // Only '%' followed by two hex digits, of either case, is read back; a lone '%' or '%G1'
        // stays as it is.
        const int high = escaped[i] == '%' && i + 2 < escaped.size() ? hexDigit(escaped[i + 1]) : -1;
        const int low = high >= 0 ? hexDigit(escaped[i + 2]) : -1;
        if (low >= 0) {
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += escaped[i];
        }
    }
    return out;
}

std::string Line(std::string_view word, std::string_view what) {
    std::string line(word);
    if (!what.empty()) line += ' ' + Escape(what);
    return line + '\n';
}

// Splits at the first blank only, so blanks in what goes with it survive; a line without one is
// all word.
Said Read(std::string_view line) {
    const size_t blank = line.find(' ');
    if (blank == std::string_view::npos) return {std::string(line), {}};
    return {std::string(line.substr(0, blank)), Unescape(line.substr(blank + 1))};
}

}  // namespace viewer_link
