// The bounds of the text a window lays out, counted as a document takes the text.
#include <gtest/gtest.h>

#include <string>

#include "platform/TextBounds.h"

namespace {

std::u16string repeated(std::u16string_view piece, int n) {
    std::u16string s;
    for (int i = 0; i < n; ++i) s += piece;
    return s;
}

}  // namespace

TEST(TextBounds, LinesCharactersAndParagraphs) {
    using text_bounds::MaxLines, text_bounds::MaxParagraph;
    const std::u16string lineBreak(1, char16_t(0x2028)), paraBreak(1, char16_t(0x2029));
    struct Row {
        const char* why;
        std::u16string text;
        bool within;
    };
    const Row rows[] = {
        {"a paragraph at the bound", repeated(u"abcdefghi ", MaxParagraph / 10), true},
        {"one character more", repeated(u"abcdefghi ", MaxParagraph / 10) + u"a", false},
        {"line breaks count in their paragraph", repeated(u"a" + lineBreak, MaxParagraph / 2) + u"a", false},
        {"paragraph breaks do not", repeated(repeated(u"abcdefghi ", MaxParagraph / 20) + paraBreak, 3), true},
        {"lines at the bound", repeated(u"\n", MaxLines - 1), true},
        {"one line more", repeated(u"\n", MaxLines), false},
        {"CR LF ends one paragraph", repeated(u"\r\n", MaxLines - 1), true},
        {"a CR alone ends one", repeated(u"\r", MaxLines), false},
        {"line breaks are lines", repeated(u"a\n" + lineBreak, MaxLines / 2), false},
        {"frame marks end paragraphs", repeated(u"\xFDD0", MaxLines), false},
        {"characters beyond the bound", repeated(std::u16string(999, u'a') + u"\n", text_bounds::MaxCharacters / 1000 + 1), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        text_bounds::Tally whole;
        whole.Add(row.text);
        EXPECT_EQ(whole.Within(), row.within);
    }

    // Paragraphs told apart by the caller count as those in the text do.
    text_bounds::Tally pieces;
    pieces.Add(u"ab");
    for (int i = 0; i < MaxLines - 1; ++i) pieces.EndParagraph();
    EXPECT_TRUE(pieces.Within());
    pieces.EndParagraph();
    EXPECT_FALSE(pieces.Within());
    text_bounds::Tally split;
    split.Add(std::u16string(MaxParagraph, u'a'));
    split.Add(u"a");
    EXPECT_FALSE(split.Within());
}

// A word (where no line may break) is bounded in length and in pieces (a change of format or of script
// starts one), a document in format runs; text of any real kind breaks often enough.
TEST(TextBounds, WordsAndFormatRuns) {
    using text_bounds::MaxParagraph, text_bounds::MaxWord, text_bounds::MaxWordPieces;
    const std::u16string lineBreak(1, char16_t(0x2028));
    struct Row {
        const char* why;
        std::u16string text;
        bool within;
    };
    const Row rows[] = {
        {"a word at the bound", std::u16string(MaxWord, u'a'), true},
        {"one letter more", std::u16string(MaxWord + 1, u'a'), false},
        {"blanks are in no word", std::u16string(MaxWord, u'a') + u"   " + std::u16string(MaxWord, u'b'), true},
        {"a blank before punctuation may not break", repeated(u"abcd ,", MaxWord / 4), false},
        {"a line break ends a word", repeated(std::u16string(MaxWord, u'a') + lineBreak, 4), true},
        {"Chinese breaks between ideographs", repeated(u"命宫紫微天府", MaxParagraph / 6), true},
        {"and after its punctuation", repeated(u"命，宫。", MaxParagraph / 4), true},
        {"Russian at its blanks", repeated(u"судьба ", MaxParagraph / 7), true},
        {"a change of script is a piece", repeated(u"aя", MaxWordPieces / 2) + u"a", false},
        {"of as many pieces as may be", repeated(u"aя", MaxWordPieces / 2), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        text_bounds::Tally tally;
        tally.Add(row.text);
        EXPECT_EQ(tally.Within(), row.within);
    }

    // Runs of other formats: each is a piece of the word it falls in.
    text_bounds::Tally word, broken;
    for (int i = 0; i < MaxWordPieces; ++i) {
        word.Add(u"ab");
        broken.Add(u"ab ");
    }
    EXPECT_TRUE(word.Within());
    word.Add(u"c");
    EXPECT_FALSE(word.Within());
    broken.Add(u"c");
    EXPECT_TRUE(broken.Within());

    text_bounds::Tally runs;
    for (int i = 0; i < text_bounds::MaxRuns; ++i) {
        runs.Add(u"ab ");
        if (i % 1000 == 999) runs.EndParagraph();
    }
    EXPECT_TRUE(runs.Within());
    runs.Add(u"x");
    EXPECT_FALSE(runs.Within());
}
