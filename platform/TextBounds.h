// The bounds of a file a window loads (a document, a remark, an imported pane, the print file, a
// script): its bytes, and the text it gives as a document holds it. Qt lays a paragraph out at once
// and in time that grows faster than its length, line breaks within it included, so one long
// paragraph freezes a window where many short ones do not: a paragraph is bounded on its own.
// Within a word (text a line cannot be broken in) Qt goes over the rest of the word for every line it
// fills, and slowest over its pieces, a piece ending wherever the format or the script changes: a word
// of 50,000 letters takes a second, one of 40,000 letters each in a format of its own ten. So a word's
// length and pieces are bounded too, and the format runs of a whole document, which each cost as much
// as a paragraph of a few letters.
#pragma once

#include <string>
#include <string_view>

namespace text_bounds {

constexpr long long MaxBytes = 32LL << 20;
constexpr int MaxLines = 200000;        // paragraphs, and the line breaks within them
constexpr int MaxCharacters = 4000000;  // UTF-16 units
constexpr int MaxParagraph = 50000;     // UTF-16 units of one paragraph, its line breaks included
constexpr int MaxRuns = 50000;          // format runs
constexpr int MaxWord = 10000;          // UTF-16 units of one word
constexpr int MaxWordPieces = 500;      // pieces of one word: one, and one more at each change of format or script

// Counts text as a document takes it, run by run: '\n', '\r', U+2029 and the frame marks U+FDD0
// and U+FDD1 end a paragraph, U+2028 breaks a line within one. A line may be broken where the text
// surely allows it: between two ideographs, after Chinese punctuation before one, and after a blank
// between letters, digits or ideographs; anything else counts as one word (a word may so count
// longer than Qt takes it, never shorter).
class Tally {
public:
    // A run of text in one format; each call is a run of its own.
    void Add(std::u16string_view text);
    // Ends the paragraph being counted; the next text starts another.
    void EndParagraph();
    bool Within() const { return within_; }

private:
    enum class Kind { Other, Blank, Word, Ideograph, Stop };
    void check();
    void startParagraph();
    void endWord();

    long long lines_ = 1;
    long long characters_ = 0;
    long long paragraph_ = 0;
    long long runs_ = 0;
    bool lastCr_ = false;
    bool within_ = true;
    // The word being counted: its pieces, the last character's kind and the last one before blanks,
    // and the script of its last letter (0: none yet).
    long long word_ = 0;
    int wordPieces_ = 0;
    Kind last_ = Kind::Other, beforeBlanks_ = Kind::Other;
    int script_ = 0;
};

// The bounds in words ("文件不能超过 …").
std::string LimitsText();

}  // namespace text_bounds
