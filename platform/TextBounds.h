// The bounds of a file a window loads (a document, a remark, an imported pane, the print file, a
// script): its bytes, and the text it gives as a document holds it. Qt lays a paragraph out at once
// and in time that grows faster than its length, line breaks within it included, so one long
// paragraph freezes a window where many short ones do not: a paragraph is bounded on its own.
// Within a word (text a line cannot be broken in) Qt goes over the rest of the word for every line it
// fills, and slowest over its pieces, a piece ending wherever the format or the script changes: a
// word's length and pieces are bounded too, and so is the work the layout of the whole document asks
// for; both are counted on the document Qt built (platform/DocumentWork.h). Here: the counts a reader
// can keep while it reads, so a file past them is refused before it is built whole. No Qt here.
#pragma once

#include <string>
#include <string_view>

namespace text_bounds {

constexpr long long MaxBytes = 32LL << 20;
constexpr int MaxLines = 200000;        // paragraphs, and the line breaks within them
constexpr int MaxCharacters = 4000000;  // UTF-16 units
constexpr int MaxParagraph = 50000;     // UTF-16 units of one paragraph, its line breaks included
constexpr int MaxRuns = 50000;          // format runs: text in one format, up to a change of format
constexpr int MaxWord = 10000;          // UTF-16 units of one word
constexpr int MaxWordPieces = 500;      // pieces of one word: one, and one more at each change of format or script
// The work a document's layout asks for, in characters of ordinary text (each of which takes about as
// long to lay out as another: a third of a microsecond on an eight-core machine under load), counted
// by platform/DocumentWork.h: the whole document's, and the most Qt lays out at once, between two turns
// of the window's event loop (a stretch of StepCharacters, and the paragraph or table it ends in).
constexpr double MaxWork = 10e6;
constexpr double MaxStepWork = 3e6;
constexpr int StepCharacters = 200000;

// Counts text as a document takes it, run by run: '\n', '\r', U+2029 and the frame marks U+FDD0
// and U+FDD1 end a paragraph, U+2028 breaks a line within one.
class Tally {
public:
    // Text in one format; a run of its own unless it goes on in the format of the text before.
    void Add(std::u16string_view text, bool sameFormat = false);
    // Ends the paragraph being counted; the next text starts another.
    void EndParagraph();
    // Adds a paragraph counted on its own, as if its text were added here (after EndParagraph, or at
    // the start); goesOn: its first text is in the format of the text before it.
    void Append(const Tally& paragraph, bool goesOn);
    bool Within() const { return within_; }

private:
    void check();

    long long lines_ = 1;
    long long characters_ = 0;
    long long paragraph_ = 0;
    long long runs_ = 0;
    bool lastCr_ = false;
    bool within_ = true;
};

// The bounds in words ("文件不能超过 …").
std::string LimitsText();

}  // namespace text_bounds
