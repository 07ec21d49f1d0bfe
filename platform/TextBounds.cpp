#include "platform/TextBounds.h"

#include "platform/Format.h"

namespace text_bounds {

namespace {

bool isIdeograph(char16_t c) { return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF); }

// Letters of one script share a number; characters every script uses (digits, punctuation, blanks,
// symbols, surrogates) have none. A block of 128 code points stands for a script: Qt may take two
// blocks for one script, never one block for two.
int scriptOf(char16_t c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return 1;
    if (c < 0xC0 || (c >= 0x2000 && c <= 0x2BFF) || (c >= 0x3000 && c <= 0x303F) || (c >= 0xD800 && c <= 0xDFFF) ||
        c >= 0xFE00)
        return 0;
    if (isIdeograph(c)) return 0x4E00;
    return c >> 7;
}

}  // namespace

void Tally::Add(std::u16string_view text) {
    if (text.empty()) return;
    characters_ += static_cast<long long>(text.size());
    if (++runs_ > MaxRuns) within_ = false;
    bool newRun = true;
    for (const char16_t c : text) {
        const bool afterCr = lastCr_;
        lastCr_ = c == u'\r';
        if (c == u'\n' || c == u'\r' || c == 0x2029 || c == 0xFDD0 || c == 0xFDD1) {
            if (!(c == u'\n' && afterCr)) ++lines_;  // CR LF ends one paragraph
            startParagraph();
            newRun = true;
            continue;
        }
        if (++paragraph_ > MaxParagraph) within_ = false;
        if (c == 0x2028) {
            ++lines_;
            endWord();  // a line break is where a line may end
            newRun = true;
            continue;
        }

        const Kind kind = c == u' ' || c == u'\t' || c == 0x3000 ? Kind::Blank
                          : isIdeograph(c)                         ? Kind::Ideograph
                          : (c >= '0' && c <= '9') || scriptOf(c) ? Kind::Word
                          : c == 0x3001 || c == 0x3002 || c == 0xFF0C || c == 0xFF1B || c == 0xFF1A || c == 0xFF01 || c == 0xFF1F
                              ? Kind::Stop
                              : Kind::Other;
        const bool letterOrIdeograph = kind == Kind::Word || kind == Kind::Ideograph;
        const bool breaks =
            (kind == Kind::Ideograph && (last_ == Kind::Ideograph || last_ == Kind::Stop)) ||
            (letterOrIdeograph && last_ == Kind::Blank && (beforeBlanks_ == Kind::Word || beforeBlanks_ == Kind::Ideograph));
        if (breaks) {
            endWord();
            newRun = true;  // the run goes on in the next word
        }
        last_ = kind;
        // Blanks belong to no word: they hang past the line's end.
        if (kind == Kind::Blank) continue;
        beforeBlanks_ = kind;
        if (newRun) ++wordPieces_;
        newRun = false;
        if (const int script = scriptOf(c)) {
            if (script_ && script != script_) ++wordPieces_;
            script_ = script;
        }
        if (++word_ > MaxWord || wordPieces_ > MaxWordPieces) within_ = false;
    }
    check();
}

void Tally::endWord() {
    word_ = 0;
    wordPieces_ = 0;
    script_ = 0;
}

void Tally::EndParagraph() {
    ++lines_;
    lastCr_ = false;
    startParagraph();
    check();
}

void Tally::startParagraph() {
    paragraph_ = 0;
    endWord();
    last_ = beforeBlanks_ = Kind::Other;
}

void Tally::check() {
    if (lines_ > MaxLines || characters_ > MaxCharacters) within_ = false;
}

std::string LimitsText() {
    return strfmt("文件不能超过 %lld MB、%d 万行、%d 万字或 %d 万段格式不同的文字，每段不能超过 %d 万字，"
                  "不能断行的一串文字不能超过 %d 万字、其中格式或文种的变换不能超过 %d 处",
                  MaxBytes >> 20, MaxLines / 10000, MaxCharacters / 10000, MaxRuns / 10000, MaxParagraph / 10000,
                  MaxWord / 10000, MaxWordPieces - 1);
}

}  // namespace text_bounds
