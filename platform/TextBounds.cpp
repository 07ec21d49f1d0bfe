#include "platform/TextBounds.h"

#include "platform/Format.h"

namespace text_bounds {

void Tally::Add(std::u16string_view text) {
    characters_ += static_cast<long long>(text.size());
    for (const char16_t c : text) {
        const bool afterCr = lastCr_;
        lastCr_ = c == u'\r';
        if (c == u'\n' || c == u'\r' || c == 0x2029 || c == 0xFDD0 || c == 0xFDD1) {
            if (!(c == u'\n' && afterCr)) ++lines_;  // CR LF ends one paragraph
            paragraph_ = 0;
            continue;
        }
        if (c == 0x2028) ++lines_;
        if (++paragraph_ > MaxParagraph) within_ = false;
    }
    check();
}

void Tally::EndParagraph() {
    ++lines_;
    lastCr_ = false;
    paragraph_ = 0;
    check();
}

void Tally::check() {
    if (lines_ > MaxLines || characters_ > MaxCharacters) within_ = false;
}

std::string LimitsText() {
    return strfmt("文件不能超过 %lld MB、%d 万行或 %d 万字，每段不能超过 %d 万字", MaxBytes >> 20,
                                           MaxLines / 10000, MaxCharacters / 10000, MaxParagraph / 10000);
}

}  // namespace text_bounds
