// The RTF scanner under both readers of rich text: the document reader (rtf::Read, which builds a
// QTextDocument) and the plain-text reader rtf::PlainText, which gives the same text without building
// a document (a search over thousands of remark files). One pass over the bytes with a stack of group
// states; every step moves forward, so damaged input ends, and deep nesting and the font and colour
// tables are capped. No Qt here.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rtf {

// True when the bytes start (after a UTF-8 byte-order mark and blanks) with "{\rtf".
bool LooksLikeRtf(std::string_view bytes);

// The text a rich-text control shows for RTF bytes, read back as plain text (what rtf::Read and
// QTextDocument::toPlainText give): UTF-8, paragraphs and line breaks as "\n", a no-break space as a
// blank. Empty for bytes that are not RTF.
std::string PlainText(std::string_view bytes);

// The text of a remark or document file as the program shows it: RTF through PlainText; anything
// else as text (GBK, or UTF-8 when the bytes are valid UTF-8) with CR LF and lone CR as line ends.
std::string FilePlainText(std::string_view bytes);

namespace scan {

struct CharState {
    int font = -1;
    int halfPoints = 0;
    int color = 0;
    bool bold = false, italic = false, underline = false, strike = false;
    bool operator==(const CharState&) const = default;
};

struct ParaState {
    int align = 0;  // 0 left, 1 centre, 2 right, 3 justified
    int fi = 0, li = 0, ri = 0;
};

// Text of one character format; runs of a paragraph with the same format are merged.
struct Run {
    std::u16string text;
    CharState fmt;
};

struct Font {
    std::u16string name;  // as decoded, untrimmed; empty unless the sink asked for names
    int codepage = 0;     // 0: the document's
};

// The font and colour tables as read so far.
struct Tables {
    int deff = -1;
    std::map<int, Font> fonts;
    std::vector<std::optional<std::array<int, 3>>> colors;  // red, green, blue; none = automatic
};

class Sink {
public:
    virtual ~Sink() = default;
    // Whether font names are decoded (only formatting needs them).
    virtual bool WantsFontNames() const { return false; }
    // One finished paragraph, in document order.
    virtual void Paragraph(const ParaState& para, const std::vector<Run>& runs, const Tables& tables) = 0;
    // True once the sink wants no more paragraphs: the scan then ends.
    virtual bool Done() const { return false; }
};

// Reads RTF bytes (which must look like RTF) into the sink.
void Scan(std::string_view bytes, Sink& sink);

}  // namespace scan
}  // namespace rtf
