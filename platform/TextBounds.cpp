/*
 * Keeps the running counts that a text_bounds::Tally needs while a file is read, and latches
 * within_ false as soon as any bound is passed; nothing sets it back. Add counts each character,
 * its paragraph and line breaks and its format runs, and EndParagraph closes the paragraph being
 * counted. Append merges a paragraph that was tallied on its own. LimitsText puts the same
 * constants into words.
 */
#include "platform/TextBounds.h"

#include "platform/Format.h"

namespace text_bounds {

void Tally::Add(std::u16string_view text, bool sameFormat) {
    if (text.empty()) return;
    characters_ += static_cast<long long>(text.size());
    // Text that goes on in the previous format adds no run.
    if (!sameFormat && ++runs_ > MaxRuns) within_ = false;
    for (const char16_t c : text) {
        const bool afterCr = lastCr_;
        lastCr_ = c == u'\r';
        if (c == u'\n' || c == u'\r' || c == 0x2029 || c == 0xFDD0 || c == 0xFDD1) {
            // The LF that follows a CR belongs to the same break, so CR LF counts one line.
            if (!(c == u'\n' && afterCr)) ++lines_;  // CR LF ends one paragraph
            paragraph_ = 0;
            continue;
        }
        if (++paragraph_ > MaxParagraph) within_ = false;
        if (c == 0x2028) ++lines_;
    }
    check();
}

void Tally::EndParagraph() {
    ++lines_;
    lastCr_ = false;
    paragraph_ = 0;
    check();
}

void Tally::Append(const Tally& p, bool goesOn) {
    // A fresh Tally starts at one line, and that line is the one this Tally already counts.
    lines_ += p.lines_ - 1;
    characters_ += p.characters_;
    // When goesOn is set, the paragraph's first run joins the last run here, so it is not counted
    // twice.
    runs_ += p.runs_ - (goesOn && p.runs_ > 0 ? 1 : 0);
    paragraph_ = p.paragraph_;
    lastCr_ = p.lastCr_;
    within_ = within_ && p.within_ && runs_ <= MaxRuns;
    check();
}

void Tally::check() {
    if (lines_ > MaxLines || characters_ > MaxCharacters) within_ = false;
}

std::string LimitsText() {
    return strfmt("文件不能超过 %lld MB、%d 万行、%d 万字或 %d 万段格式不同的文字，每段不能超过 %d 万字，"
                  "不能断行的一串文字不能超过 %d 万字、其中格式或文种的变换不能超过 %d 处；"
                  "排版全文的工作量不能超过排版 %d 万字普通文字，其中任何相连的 %d 万字不能超过 %d 万字"
                  "（不能断行的长串文字、其中格式和文种的变换、表格的层数都会加重排版）",
                  MaxBytes >> 20, MaxLines / 10000, MaxCharacters / 10000, MaxRuns / 10000, MaxParagraph / 10000,
                  MaxWord / 10000, MaxWordPieces - 1, static_cast<int>(MaxWork / 10000), StepCharacters / 10000,
                  static_cast<int>(MaxStepWork / 10000));
}

}  // namespace text_bounds
