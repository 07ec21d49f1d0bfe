// The bounds a reader counts as it reads: lines, characters, paragraphs and format runs, as a document
// takes the text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// Format runs of a whole document: each run counts, wherever it stands.
TEST(TextBounds, FormatRuns) {
    text_bounds::Tally runs;
    for (int i = 0; i < text_bounds::MaxRuns; ++i) {
        runs.Add(u"ab ");
        if (i % 1000 == 999) runs.EndParagraph();
    }
    EXPECT_TRUE(runs.Within());
    runs.Add(u"x");
    EXPECT_FALSE(runs.Within());
}

// Paragraphs counted each on its own (on several threads) and added up give the count of the whole:
// lines, characters, a paragraph's length, and format runs, one of which goes on across a paragraph's
// end when the next begins in the same format.
TEST(TextBounds, ParagraphsCountedApartAddUpToTheWhole) {
    using text_bounds::MaxLines, text_bounds::MaxParagraph, text_bounds::MaxRuns;
    struct Text {
        std::u16string text;
        bool sameFormat;  // as the text before it
    };
    struct Row {
        const char* why;
        std::vector<std::vector<Text>> paragraphs;
        bool within;
    };
    const std::u16string lineBreak(1, char16_t(0x2028));
    std::vector<std::vector<Text>> runsGoingOn, runsNew, lines, longOne;
    for (int i = 0; i < MaxRuns; ++i) {
        runsGoingOn.push_back({{u"a", true}, {u"b", false}});
        runsNew.push_back({{u"a", false}});
    }
    // In one format, so only the lines count.
    for (int i = 0; i < MaxLines / 2; ++i) lines.push_back({{u"a" + lineBreak, i > 0}});
    longOne.push_back({{std::u16string(MaxParagraph, u'a'), false}, {u"b", true}});
    const Row rows[] = {
        {"runs going on across paragraphs", runsGoingOn, false},
        {"a run each", runsNew, true},
        {"line breaks within paragraphs", lines, true},
        {"a paragraph too long", longOne, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        text_bounds::Tally whole, added;
        bool first = true;
        for (const auto& paragraph : row.paragraphs) {
            if (!first) {
                whole.EndParagraph();
                added.EndParagraph();
            }
            text_bounds::Tally own;
            bool ownFirst = true;
            for (const Text& t : paragraph) {
                whole.Add(t.text, !first && t.sameFormat);
                own.Add(t.text, !ownFirst && t.sameFormat);
                ownFirst = false;
            }
            added.Append(own, !first && paragraph.front().sameFormat);
            first = false;
        }
        EXPECT_EQ(whole.Within(), row.within);
        EXPECT_EQ(added.Within(), whole.Within());
    }
    // The rows sit on both sides of the bounds.
    text_bounds::Tally one;
    one.Add(u"x");
    text_bounds::Tally goingOn = one, apart = one;
    for (int i = 0; i < MaxRuns - 1; ++i) {
        goingOn.EndParagraph();
        apart.EndParagraph();
        goingOn.Append(one, true);
        apart.Append(one, false);
    }
    goingOn.EndParagraph();
    apart.EndParagraph();
    goingOn.Append(one, true);
    apart.Append(one, false);
    EXPECT_TRUE(goingOn.Within());
    EXPECT_FALSE(apart.Within());
}
