// The pinyin converter ImCode: GBK text to a Latin transcription, one item per character, each
// followed by one blank. Chinese characters become their syllable or its capital initial, the GBK
// rows of full-width ASCII, numbered symbols and Greek letters become plain ASCII. Input and output
// are GBK bytes (callers convert), so the byte rules hold exactly.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>

namespace pinyin_data {
extern const int SyllableCount;
extern const char PinyinSyllables[][7];
extern const uint16_t PinyinIndex[126][191];
extern const int PinyinIndexNonZero;
}  // namespace pinyin_data

class ImCode {
public:
    // Flag bits of ToPinyin.
    static constexpr int WholeSyllables = 1;  // else the initial letter alone
    static constexpr int MarkUnknown = 2;     // "?" for a character without a transcription
    static constexpr int KeepOthers = 4;      // keep every other byte and full-width sign

    ImCode();
    ~ImCode();

    // A negative flags value gives the empty text.
    std::string ToPinyin(const std::string& gbkText, int flags) const;

private:
    bool isLetterOrDigit(unsigned char c) const { return upper_[c] || lower_[c] || digits_[c]; }

    std::bitset<256> upper_, lower_, digits_;
};
