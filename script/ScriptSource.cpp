// Script text as the Lua state sees it: GBK bytes. A UTF-8 script becomes GBK before it runs, and
// GBK characters whose second byte is ASCII punctuation are kept whole in names and strings.
#include "script/ScriptSource.h"

#include <lua.hpp>

#include "platform/Text.h"

namespace {

bool isNameByte(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// Marks a second byte that would end a name: the stock lexer would stop at '[' or '\', so the byte
// travels as 0xFF + (byte + 0x80). 0xFF never occurs in GBK text, so the mark cannot clash.
constexpr unsigned char NameMark = 0xFF;

bool breaksName(unsigned char trail) { return trail >= 0x40 && trail <= 0x7E && !isNameByte(trail); }

// Level of a long bracket "[", "=" * level, "[" starting at i, or -1.
int longBracketLevel(const std::string& s, size_t i) {
    if (i >= s.size() || s[i] != '[') return -1;
    size_t j = i + 1;
    while (j < s.size() && s[j] == '=') ++j;
    return j < s.size() && s[j] == '[' ? static_cast<int>(j - i - 1) : -1;
}

// Copies a long bracket from i through its closing bracket (or to the end), byte by byte as Lua reads it.
size_t copyLongBracket(const std::string& s, size_t i, int level, std::string& out) {
    const std::string close = "]" + std::string(static_cast<size_t>(level), '=') + "]";
    size_t end = s.find(close, i + static_cast<size_t>(level) + 2);
    end = end == std::string::npos ? s.size() : end + close.size();
    out.append(s, i, end - i);
    return end;
}

}  // namespace

std::string ScriptSourceToGbk(std::string bytes) {
    if (text::isValidUtf8(bytes)) bytes = text::utf8ToGbk(bytes);

    std::string out;
    out.reserve(bytes.size() + 16);
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == '-' && i + 1 < n && bytes[i + 1] == '-') {
            int level = longBracketLevel(bytes, i + 2);
            if (level >= 0) {
                out += "--";
                i = copyLongBracket(bytes, i + 2, level, out);
            } else {
                size_t eol = bytes.find('\n', i);
                if (eol == std::string::npos) eol = n;
                out.append(bytes, i, eol - i);
                i = eol;
            }
        } else if (c == '[' && longBracketLevel(bytes, i) >= 0) {
            i = copyLongBracket(bytes, i, longBracketLevel(bytes, i), out);
        } else if (c == '"' || c == '\'') {
            out += static_cast<char>(c);
            ++i;
            while (i < n) {
                const unsigned char b = static_cast<unsigned char>(bytes[i]);
                if (b == c || b == '\n' || b == '\r') {
                    if (b == c) out += static_cast<char>(b), ++i;
                    break;
                }
                if (b == '\\' && i + 1 < n) {
                    out.append(bytes, i, 2);
                    i += 2;
                } else if (b >= 0x81 && i + 1 < n) {
                    // A second byte '\' is part of the character, not an escape.
                    out += static_cast<char>(b);
                    if (bytes[i + 1] == '\\') out += "\\092";
                    else out += bytes[i + 1];
                    i += 2;
                } else {
                    out += static_cast<char>(b);
                    ++i;
                }
            }
        } else if (c >= 0x81 && i + 1 < n) {
            const unsigned char t = static_cast<unsigned char>(bytes[i + 1]);
            out += static_cast<char>(c);
            if (breaksName(t)) {
                out += static_cast<char>(NameMark);
                out += static_cast<char>(t + 0x80);
            } else {
                out += static_cast<char>(t);
            }
            i += 2;
        } else {
            out += static_cast<char>(c);
            ++i;
        }
    }
    return out;
}

std::string ScriptMessageText(std::string message) {
    std::string out;
    out.reserve(message.size());
    for (size_t i = 0; i < message.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(message[i]);
        if (c == NameMark && i + 1 < message.size() && static_cast<unsigned char>(message[i + 1]) >= 0xC0) {
            out += static_cast<char>(static_cast<unsigned char>(message[i + 1]) - 0x80);
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string ScriptChunkName(const std::string& fileNameUtf8) {
    const std::string gbk = text::utf8ToGbk(fileNameUtf8);
    // Lua keeps "@" + name whole up to LUA_IDSIZE bytes and otherwise cuts it blindly, possibly in
    // the middle of a character; cut it here at a character boundary instead.
    if (gbk.size() + 1 <= LUA_IDSIZE) return "@" + gbk;
    const size_t room = LUA_IDSIZE - 4;  // "@..." before the tail
    size_t i = 0;
    while (i < gbk.size() && gbk.size() - i > room) {
        const unsigned char c = static_cast<unsigned char>(gbk[i]);
        if (c < 0x81) i += 1;
        else if (i + 1 < gbk.size() && gbk[i + 1] >= '0' && gbk[i + 1] <= '9') i += 4;  // four-byte GB18030
        else i += 2;
    }
    return "@..." + gbk.substr(std::min(i, gbk.size()));
}
