// The bounds of a file a window loads (a document, a remark, an imported pane, the print file, a
// script): its bytes, and the text it gives as a document holds it. Qt lays a paragraph out at once
// and in time that grows faster than its length, line breaks within it included, so one long
// paragraph freezes a window where many short ones do not: a paragraph is bounded on its own.
#pragma once

#include <string>
#include <string_view>

namespace text_bounds {

constexpr long long MaxBytes = 32LL << 20;
constexpr int MaxLines = 200000;        // paragraphs, and the line breaks within them
constexpr int MaxCharacters = 4000000;  // UTF-16 units
constexpr int MaxParagraph = 50000;     // UTF-16 units of one paragraph, its line breaks included

// Counts text as a document takes it, piece by piece: '\n', '\r', U+2029 and the frame marks
// U+FDD0 and U+FDD1 end a paragraph, U+2028 breaks a line within one.
class Tally {
public:
    void Add(std::u16string_view text);
    // Ends the paragraph being counted; the next text starts another.
    void EndParagraph();
    bool Within() const { return within_; }

private:
    void check();

    long long lines_ = 1;
    long long characters_ = 0;
    long long paragraph_ = 0;
    bool lastCr_ = false;
    bool within_ = true;
};

// The bounds in words ("文件不能超过 …").
std::string LimitsText();

}  // namespace text_bounds
