#include "platform/RtfScan.h"

#include <iconv.h>

#include <algorithm>
#include <cstring>

#include "platform/GbkTable.h"
#include "platform/Text.h"
#include "platform/Utf16.h"

namespace rtf {

// A UTF-8 byte-order mark, then spaces, tabs and line ends, may come before "{\rtf"; anything else
// there, as in "x{\rtf1", means the bytes are not RTF.
bool LooksLikeRtf(std::string_view bytes) {
    size_t i = 0;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n')) ++i;
    return bytes.substr(i, 5) == "{\\rtf";
}

namespace scan {
namespace {

// These limits bound damaged input: groups deeper than kMaxDepth are not saved, and the font
// table, each font name and the colour table stop growing at their limits.
constexpr size_t kMaxDepth = 512;
constexpr size_t kMaxFonts = 4096;
constexpr size_t kMaxFontNameBytes = 1024;
constexpr size_t kMaxColors = 1 << 20;

enum class Dest { Text, Skip, FontTable, ColorTable };

// The part of the state a group owns: saved at '{' and restored at '}', so a \b or \pard inside
// "{...}" ends with the group.
struct State {
    CharState ch;
    ParaState para;
    Dest dest = Dest::Text;
    int uc = 1;
};

// Code page of a font's character set.
int charsetCodepage(int charset) {
    // An unknown charset gives 0, which makes codepageFor use the document's code page instead;
    // \fcharset134, for example, gives 936.
    switch (charset) {
        case 0: return 1252;
        case 128: return 932;
        case 129: return 949;
        case 134: return 936;
        case 136: return 950;
        case 161: return 1253;
        case 162: return 1254;
        case 177: return 1255;
        case 178: return 1256;
        case 186: return 1257;
        case 204: return 1251;
        case 222: return 874;
        case 238: return 1250;
        default: return 0;
    }
}

// Bytes 0x80 to 0x9F in code pages 1252 and 0, indexed by the byte minus 0x80; every other byte
// keeps its own number.
const char16_t kCp1252High[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                  0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

// Appends the bytes, decoded, to out. Code pages 936 and 54936 go pair by pair through the GBK
// table, and 1252 and 0 through the table above. Every other page goes through iconv, falling back
// to 1252 when iconv cannot open it.
void decode(const std::string& bytes, int codepage, std::u16string& out) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    if (codepage == 936 || codepage == 54936) {
        for (size_t i = 0; i < n; ++i) {
            unsigned char c = b[i];
            if (c < 0x80) {
                out += static_cast<char16_t>(c);
            } else if (c >= 0x81 && c <= 0xFE && i + 1 < n) {
                char32_t cp = gbk_table::unicodeOf(c, b[i + 1]);
                if (cp) {
                    text::appendUtf16(out, cp);
                    ++i;
                } else {
                    out += u'?';
                }
            } else {
                // A lone 0x80 gives the euro sign; 0xFF, or a lead byte with no byte after it,
                // gives '?'.
                out += c == 0x80 ? u'\u20AC' : u'?';
            }
        }
        return;
    }
    if (codepage == 1252 || codepage == 0) {
        for (size_t i = 0; i < n; ++i) {
            unsigned char c = b[i];
            out += (c >= 0x80 && c < 0xA0) ? kCp1252High[c - 0x80] : static_cast<char16_t>(c);
        }
        return;
    }
    // Code page 950 is named BIG5 for iconv; any other page is "CP" followed by its number, such
    // as "CP1251".
    std::string name = codepage == 950 ? "BIG5" : "CP" + std::to_string(codepage);
    iconv_t cd = iconv_open("UTF-8", name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        decode(bytes, 1252, out);
        return;
    }
    // The buffer is sized at four output bytes per input byte, plus four.
    std::string utf8(n * 4 + 4, '\0');
    char* src = const_cast<char*>(bytes.data());
    size_t srcLeft = n;
    char* dst = utf8.data();
    size_t dstLeft = utf8.size();
    // On a byte iconv cannot convert, a '?' is written, the byte is skipped, iconv's shift state
    // is reset, and conversion goes on. A full output buffer ends the loop.
    while (srcLeft > 0) {
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1)) break;
        if (dstLeft == 0) break;
        *dst++ = '?';
        --dstLeft;
        ++src;
        --srcLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    out += text::utf8ToUtf16(std::string_view(utf8.data(), static_cast<size_t>(dst - utf8.data())));
}

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// These destinations are never shown: one of these words switches its group to Skip, so everything
// up to the group's '}' is dropped.
bool isSkippedDestination(const char* w) {
    static const char* const kSkipped[] = {
        "stylesheet", "info",     "pict",       "object",    "header",       "headerl",    "headerr",
        "headerf",    "footer",   "footerl",    "footerr",   "footerf",      "footnote",   "annotation",
        "listtable",  "listoverridetable", "revtbl", "rsidtbl", "generator", "xmlnstbl", "fldinst",
        "themedata",  "colorschememapping", "latentstyles", "datastore", "filetbl", "nonshppict",
        "private",    "template", "atnid",      "atnauthor", "bkmkstart",    "bkmkend",    "falt",
        "panose",     "mmathPr",  "pgdsctbl",   "userprops", "docvar",       "fchars",     "lchars"};
    for (const char* s : kSkipped)
        if (!std::strcmp(w, s)) return true;
    return false;
}

class Scanner {
public:
    Scanner(std::string_view in, Sink& sink) : in_(in), sink_(sink), names_(sink.WantsFontNames()) {}

    // Text before the first '{' is ignored. Each pass takes one byte: braces and backslashes
    // change state, line ends are dropped, and any other byte is text. The loop also ends once the
    // sink reports Done.
    void run() {
        size_t start = in_.find('{');
        pos_ = start == std::string_view::npos ? in_.size() : start;
        while (pos_ < in_.size() && !sink_.Done()) {
            char c = in_[pos_++];
            if (c == '{') {
                flushBytes();
                if (skipChars_ > 0) skipChars_ = 0;
                // Past kMaxDepth a group is only counted. Its '}' is matched by overflow_ without
                // a pop, so its changes to st_ stay until an enclosing saved group ends.
                if (stack_.size() >= kMaxDepth) ++overflow_;
                else stack_.push_back(st_);
            } else if (c == '}') {
                flushBytes();
                skipChars_ = 0;
                if (overflow_ > 0) {
                    --overflow_;
                    continue;
                }
                // A '}' with nothing saved means the braces do not match, and the scan ends there.
                if (stack_.empty()) break;
                endGroup();
                if (stack_.size() == 1) break;  // the document's own group: its state ends the text
                st_ = stack_.back();
                stack_.pop_back();
            } else if (c == '\\') {
                controlWord();
            } else if (c == '\r' || c == '\n') {
                continue;
            } else {
                textByte(static_cast<unsigned char>(c));
            }
        }
        // After a stop by the sink, no last paragraph is sent. Otherwise the pending text becomes
        // the last paragraph, and input with no \par still yields one paragraph, even an empty
        // one.
        if (sink_.Done()) return;
        flushBytes();
        pushRun();
        if (!para_.empty() || paragraphs_ == 0) emitParagraph();
    }

private:
    // --- tokens

    void controlWord() {
        // A backslash at the very end is dropped. Letters form a word, kept to 32 letters (extra
        // letters are still consumed), followed by an optional signed number and one delimiting
        // space. For "\fs24 Hello" the name is "fs" and the param 24, and the space is eaten, so
        // "Hello" starts the text.
        if (pos_ >= in_.size()) return;
        char c = in_[pos_];
        if (!isLetter(c)) {
            ++pos_;
            controlSymbol(c);
            return;
        }
        char name[33];
        int len = 0;
        while (pos_ < in_.size() && isLetter(in_[pos_])) {
            if (len < 32) name[len++] = in_[pos_];
            ++pos_;
        }
        name[len] = 0;
        bool hasParam = false;
        bool neg = false;
        long long param = 0;
        // A '-' is a sign only when a digit follows it: in "\li-" the '-' stays as text.
        if (pos_ < in_.size() && in_[pos_] == '-' && pos_ + 1 < in_.size() && isDigit(in_[pos_ + 1])) {
            neg = true;
            ++pos_;
        }
        int digits = 0;
        while (pos_ < in_.size() && isDigit(in_[pos_])) {
            // Digits past the tenth are consumed but not added, and the value is clamped to fit an
            // int: "\fs99999999999" gives 2147483647.
            if (digits < 10) param = param * 10 + (in_[pos_] - '0');
            ++digits;
            ++pos_;
            hasParam = true;
        }
        if (neg) param = -param;
        if (param > 0x7FFFFFFF) param = 0x7FFFFFFF;
        if (param < -0x7FFFFFFF) param = -0x7FFFFFFF;
        if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
        word(name, hasParam, static_cast<int>(param));
    }

    void controlSymbol(char c) {
        // \'hh hands one byte to textByte, where it joins bytes_ and is decoded with its
        // neighbours, so a GBK pair written as two escapes stays one character. With a bad or
        // missing hex digit, nothing after the quote is consumed.
        if (c == '\'') {
            int hi = pos_ < in_.size() ? hexValue(in_[pos_]) : -1;
            int lo = pos_ + 1 < in_.size() ? hexValue(in_[pos_ + 1]) : -1;
            if (hi < 0 || lo < 0) return;
            pos_ += 2;
            textByte(static_cast<unsigned char>(hi * 16 + lo));
            return;
        }
        if (c == '\\' || c == '{' || c == '}') {
            textByte(static_cast<unsigned char>(c));
            return;
        }
        // Any other symbol also counts as one fallback character. "\*" marks its group as a
        // destination to drop, and an escaped line end ends a paragraph as \par does.
        if (skipChars_ > 0) {
            --skipChars_;
            return;
        }
        if (c == '*') {
            st_.dest = Dest::Skip;
        } else if (c == '~') {
            textChar(0x00A0);
        } else if (c == '_') {
            textChar(0x2011);
        } else if (c == '\r' || c == '\n') {
            if (st_.dest == Dest::Text) endParagraph();
        }
        // "\-" (optional hyphen), "\:" and unknown symbols have no text.
    }

    void word(const char* w, bool hasParam, int p) {
        if (std::strcmp(w, "bin") == 0) {
            // Binary data: skipped whatever the destination.
            flushBytes();
            // \binN skips N raw bytes, limited to what is left, in any destination, so binary
            // bytes are never read as braces or words.
            size_t n = hasParam && p > 0 ? static_cast<size_t>(p) : 0;
            pos_ += std::min(n, in_.size() - pos_);
            return;
        }
        // In a skipped group, only \bin matters. Pending bytes are decoded before any word, with
        // the code page of the format they were read in.
        if (st_.dest == Dest::Skip) return;
        if (skipChars_ > 0) {
            --skipChars_;
            return;
        }
        flushBytes();
        // A toggle with no number, or a non-zero one, turns on: "\b" and "\b1" set bold, "\b0"
        // clears it.
        const int on = hasParam ? (p != 0) : 1;
        // In the font table, \fN opens an entry and closes the previous one, and \fcharsetN sets
        // its charset. Other words are ignored, except skipped destinations such as \panose.
        if (st_.dest == Dest::FontTable) {
            if (!std::strcmp(w, "f")) {
                finishFont();
                curFont_ = p;
            } else if (!std::strcmp(w, "fcharset")) {
                curCharset_ = p;
            } else if (isSkippedDestination(w)) {
                st_.dest = Dest::Skip;
            }
            return;
        }
        if (st_.dest == Dest::ColorTable) {
            // Components of the colour entry in progress; a ';' stores them.
            if (!std::strcmp(w, "red")) red_ = p, colorSet_ = true;
            else if (!std::strcmp(w, "green")) green_ = p, colorSet_ = true;
            else if (!std::strcmp(w, "blue")) blue_ = p, colorSet_ = true;
            return;
        }
        // Document and destinations.
        if (!std::strcmp(w, "ansicpg")) docCodepage_ = p;
        else if (!std::strcmp(w, "ansi")) docCodepage_ = 1252;
        else if (!std::strcmp(w, "pc")) docCodepage_ = 437;
        else if (!std::strcmp(w, "pca")) docCodepage_ = 850;
        else if (!std::strcmp(w, "deff")) tables_.deff = p;
        else if (!std::strcmp(w, "fonttbl")) st_.dest = Dest::FontTable, curFont_ = -1, fontBytes_.clear();
        else if (!std::strcmp(w, "colortbl")) st_.dest = Dest::ColorTable, colorSet_ = false;
        else if (isSkippedDestination(w)) st_.dest = Dest::Skip;
        // Breaks and special characters.
        else if (!std::strcmp(w, "par") || !std::strcmp(w, "sect") || !std::strcmp(w, "page") || !std::strcmp(w, "row"))
            endParagraph();
        else if (!std::strcmp(w, "line")) textChar(0x2028);
        else if (!std::strcmp(w, "tab") || !std::strcmp(w, "cell")) textChar('\t');
        else if (!std::strcmp(w, "u")) {
            const char16_t u = static_cast<char16_t>(p < 0 ? p + 65536 : p);
            if (hasParam && (u >= 0x20 || u == '\t')) textChar(u);
            skipChars_ = st_.uc;
        } else if (!std::strcmp(w, "uc")) st_.uc = std::max(0, std::min(p, 16));
        else if (!std::strcmp(w, "emdash")) textChar(0x2014);
        else if (!std::strcmp(w, "endash")) textChar(0x2013);
        else if (!std::strcmp(w, "bullet")) textChar(0x2022);
        else if (!std::strcmp(w, "lquote")) textChar(0x2018);
        else if (!std::strcmp(w, "rquote")) textChar(0x2019);
        else if (!std::strcmp(w, "ldblquote")) textChar(0x201C);
        else if (!std::strcmp(w, "rdblquote")) textChar(0x201D);
        else if (!std::strcmp(w, "emspace")) textChar(0x2003);
        else if (!std::strcmp(w, "enspace")) textChar(0x2002);
        // Paragraph attributes.
        else if (!std::strcmp(w, "pard")) st_.para = ParaState{};
        else if (!std::strcmp(w, "ql")) st_.para.align = 0;
        else if (!std::strcmp(w, "qc")) st_.para.align = 1;
        else if (!std::strcmp(w, "qr")) st_.para.align = 2;
        else if (!std::strcmp(w, "qj")) st_.para.align = 3;
        else if (!std::strcmp(w, "fi")) st_.para.fi = p;
        else if (!std::strcmp(w, "li")) st_.para.li = p;
        else if (!std::strcmp(w, "ri")) st_.para.ri = p;
        // Character attributes.
        else if (!std::strcmp(w, "plain")) st_.ch = CharState{};
        else if (!std::strcmp(w, "f")) st_.ch.font = p;
        else if (!std::strcmp(w, "fs")) st_.ch.halfPoints = std::max(0, std::min(p, 3276));
        else if (!std::strcmp(w, "cf")) st_.ch.color = std::max(0, p);
        else if (!std::strcmp(w, "b")) st_.ch.bold = on;
        else if (!std::strcmp(w, "i")) st_.ch.italic = on;
        else if (!std::strcmp(w, "strike")) st_.ch.strike = on;
        else if (!std::strcmp(w, "ulnone")) st_.ch.underline = false;
        else if (w[0] == 'u' && w[1] == 'l' && std::strncmp(w, "ulc", 3) != 0) st_.ch.underline = on;
        // Anything else changes nothing we show.
    }

    // --- text

    void textByte(unsigned char b) {
        if (skipChars_ > 0) {
            --skipChars_;
            return;
        }
        switch (st_.dest) {
            case Dest::Skip: return;
            case Dest::FontTable:
                // In the font table, the bytes before ';' are the font's name, capped at
                // kMaxFontNameBytes.
                if (b == ';') finishFont();
                else if (fontBytes_.size() < kMaxFontNameBytes) fontBytes_ += static_cast<char>(b);
                return;
            case Dest::ColorTable:
                // Each ';' closes one colour entry. An entry with no components is kept as
                // nullopt, so that \cfN still indexes the N-th entry.
                if (b == ';' && tables_.colors.size() < kMaxColors) {
                    if (colorSet_) tables_.colors.push_back(std::array<int, 3>{red_, green_, blue_});
                    else tables_.colors.push_back(std::nullopt);
                    colorSet_ = false;
                    red_ = green_ = blue_ = 0;
                }
                return;
            case Dest::Text:
                if (b == '\t') {
                    textChar('\t');
                    return;
                }
                // Control bytes other than tab are not text. A byte in a new format first closes
                // the run of the old format, decoded with the old font's code page.
                if (b < 0x20) return;
                if (!(runFmt_ == st_.ch) && (!runText_.empty() || !bytes_.empty())) {
                    flushBytes();
                    pushRun();
                }
                runFmt_ = st_.ch;
                bytes_ += static_cast<char>(b);
                return;
        }
    }

    // Characters given as code points need no decoding, but pending bytes are decoded first so the
    // text keeps its order.
    void textChar(char16_t u) {
        if (st_.dest != Dest::Text) return;
        flushBytes();
        if (!(runFmt_ == st_.ch) && !runText_.empty()) pushRun();
        runFmt_ = st_.ch;
        runText_ += u;
    }

    // A font with a known charset decides the code page; otherwise the document's applies, which
    // is 936 until \ansicpg, \ansi, \pc or \pca sets it.
    int codepageFor(const CharState& ch) const {
        int f = ch.font >= 0 ? ch.font : tables_.deff;
        auto it = tables_.fonts.find(f);
        if (it != tables_.fonts.end() && it->second.codepage) return it->second.codepage;
        return docCodepage_;
    }

    void flushBytes() {
        if (bytes_.empty()) return;
        decode(bytes_, codepageFor(runFmt_), runText_);
        bytes_.clear();
    }

    void pushRun() {
        if (runText_.empty()) return;
        // Adjacent runs of the same format merge, so the sink gets one run per change of format.
        if (!para_.empty() && para_.back().fmt == runFmt_) para_.back().text += runText_;
        else para_.push_back({runText_, runFmt_});
        runText_.clear();
    }

    void endParagraph() {
        flushBytes();
        pushRun();
        emitParagraph();
    }

    void emitParagraph() {
        // The paragraph takes st_.para as it stands at the break, so a \qc anywhere before \par
        // centres the whole paragraph.
        sink_.Paragraph(st_.para, para_, tables_);
        para_.clear();
        ++paragraphs_;
    }

    // --- tables

    void finishFont() {
        // Only an entry opened by \fN is stored. Its name is decoded only when the sink wants
        // names, in the charset's code page or else the document's. A repeated number replaces the
        // earlier entry, but once kMaxFonts entries exist, nothing more is stored.
        if (curFont_ >= 0) {
            Font f;
            f.codepage = charsetCodepage(curCharset_);
            if (names_) decode(fontBytes_, f.codepage ? f.codepage : docCodepage_, f.name);
            if (tables_.fonts.size() < kMaxFonts) tables_.fonts[curFont_] = std::move(f);
        }
        curFont_ = -1;
        curCharset_ = -1;
        fontBytes_.clear();
    }

    void endGroup() {
        // A font entry written without its closing ';' ends with its group.
        if (st_.dest == Dest::FontTable && curFont_ >= 0 && !stack_.empty() && stack_.back().dest == Dest::FontTable)
            finishFont();
    }

    std::string_view in_;
    Sink& sink_;
    const bool names_;
    size_t pos_ = 0;
    std::vector<State> stack_;
    State st_;
    // Groups opened beyond kMaxDepth and not yet closed.
    size_t overflow_ = 0;
    int skipChars_ = 0;

    int docCodepage_ = 936;
    Tables tables_;
    int curFont_ = -1, curCharset_ = -1;
    std::string fontBytes_;
    int red_ = 0, green_ = 0, blue_ = 0;
    bool colorSet_ = false;

    // Undecoded bytes of the run in progress, all in runFmt_; runText_ holds its decoded text and
    // para_ the paragraph's finished runs.
    std::string bytes_;
    std::u16string runText_;
    CharState runFmt_;
    std::vector<Run> para_;
    // Paragraphs sent so far, used to decide whether the end of input still owes one.
    int paragraphs_ = 0;
};

// Paragraph texts as a document holds them and gives them back as plain text: a line feed, a
// paragraph or frame mark (or a CR, alone or before a line feed) inside a run starts a new block;
// blocks and line breaks read back as "\n", a no-break space as a blank.
class PlainSink : public Sink {
public:
    void Paragraph(const ParaState&, const std::vector<Run>& runs, const Tables&) override {
        // Paragraphs are joined with a single line feed; the first gets none.
        if (paragraphs_++ > 0) out_ += u'\n';
        for (const Run& r : runs) {
            const std::u16string& t = r.text;
            for (size_t i = 0; i < t.size(); ++i) {
                char16_t c = t[i];
                // A CR before a line feed is dropped, so "a\r\nb" within a run gives one break,
                // not two.
                if (c == u'\r' && i + 1 < t.size() && t[i + 1] == u'\n') c = t[++i];
                if (c == u'\n' || c == u'\r' || c == 0x2029 || c == 0x2028 || c == 0xFDD0 || c == 0xFDD1) c = u'\n';
                else if (c == 0x00A0) c = u' ';
                out_ += c;
            }
        }
    }
    const std::u16string& Text() const { return out_; }

private:
    std::u16string out_;
    int paragraphs_ = 0;
};

}  // namespace

// Each call uses a fresh Scanner, so no tables or state carry over between scans.
void Scan(std::string_view bytes, Sink& sink) { Scanner(bytes, sink).run(); }

}  // namespace scan

std::string PlainText(std::string_view bytes) {
    // Bytes that are not RTF give an empty string, not the bytes themselves.
    if (!LooksLikeRtf(bytes)) return {};
    scan::PlainSink sink;
    scan::Scan(bytes, sink);
    // A surrogate half without its partner becomes '?', as Qt converts it.
    return text::utf16ToUtf8(sink.Text(), U'?');
}

// RTF goes through PlainText. Other bytes are guessed as text, and their line ends, no-break
// spaces and marks are rewritten the way PlainSink writes them, so both kinds of file give the
// same form of text.
std::string FilePlainText(std::string_view bytes) {
    if (LooksLikeRtf(bytes)) return PlainText(bytes);
    std::string t = text::toUtf8Guess(bytes);
    if (t.compare(0, 3, "\xEF\xBB\xBF") == 0) t.erase(0, 3);  // a byte-order mark is no text
    std::string out;
    out.reserve(t.size());
    // This works byte by byte over UTF-8, matching the multi-byte marks by their bytes:
    // "a\r\nb\rc" gives "a\nb\nc".
    for (size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '\r') {
            if (i + 1 < t.size() && t[i + 1] == '\n') ++i;
            out += '\n';
        } else if (c == '\xC2' && i + 1 < t.size() && t[i + 1] == '\xA0') {
            out += ' ';  // U+00A0
            ++i;
        } else if (c == '\xE2' && i + 2 < t.size() && t[i + 1] == '\x80' && (t[i + 2] == '\xA8' || t[i + 2] == '\xA9')) {
            out += '\n';  // U+2028, U+2029
            i += 2;
        } else if (c == '\xEF' && i + 2 < t.size() && t[i + 1] == '\xB7' && (t[i + 2] == '\x90' || t[i + 2] == '\x91')) {
            out += '\n';  // U+FDD0, U+FDD1: frame marks
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace rtf
