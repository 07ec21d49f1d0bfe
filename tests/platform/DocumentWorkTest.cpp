// The bounds read off the document Qt built: words and their pieces as Qt's line breaker and itemiser
// take them, so ordinary text of any kind passes, and the work of the whole layout and of each step,
// so the files that froze the viewer for seconds (item by item within the bounds of a word) do not.
#include <gtest/gtest.h>

#include <QTextCursor>
#include <QTextDocument>

#include <string>

#include "platform/DocumentWork.h"
#include "platform/TextBounds.h"

namespace {

QString repeated(const QString& piece, int n) {
    QString s;
    s.reserve(piece.size() * n);
    for (int i = 0; i < n; ++i) s += piece;
    return s;
}

// A document as a window gets it: built, never laid out.
struct Built {
    QTextDocument doc;
    Built() { doc.setPageSize(QSizeF(0, 0)); }
    explicit Built(const QString& plain) : Built() { doc.setPlainText(plain); }
    document_work::Shape shape() const { return document_work::Measure(doc); }
};

// Words of `letters` letters with `changes` changes between Latin and Cyrillic letters, `words` to
// a paragraph.
QString scriptWords(int letters, int changes, int words) {
    QString word;
    const int piece = letters / (changes + 1);
    for (int i = 0; i <= changes; ++i) word += QString(i == changes ? letters - piece * changes : piece, i % 2 ? QChar(0x44F) : QChar('a'));
    return repeated(word + ' ', words);
}

}  // namespace

TEST(DocumentWork, WordsAndPiecesAsQtTakesThem) {
    using text_bounds::MaxParagraph, text_bounds::MaxWord, text_bounds::MaxWordPieces;
    const QString lineBreak(QChar(0x2028));
    struct Row {
        const char* why;
        QString text;
        bool within;
    };
    const Row rows[] = {
        {"a word at the bound", QString(MaxWord, 'a'), true},
        {"one letter more", QString(MaxWord + 1, 'a'), false},
        {"blanks are in no word", QString(MaxWord, 'a') + "   " + QString(MaxWord, 'b'), true},
        {"a no-break space is in the word", QString(MaxWord / 2, 'a') + QChar(0xA0) + QString(MaxWord / 2, 'b'), false},
        // Qt's line breaker ends a line at a blank even where no break is allowed.
        {"a blank before punctuation ends a word too", repeated("abcd ,", MaxWord / 4), true},
        {"a line break ends a word", repeated(QString(MaxWord, 'a') + lineBreak, 4), true},
        {"Chinese breaks between ideographs", repeated(QStringLiteral("命宫紫微天府"), MaxParagraph / 6), true},
        {"and after its punctuation", repeated(QStringLiteral("命，宫。"), MaxParagraph / 4), true},
        {"Russian at its blanks", repeated(QStringLiteral("судьба "), MaxParagraph / 7), true},
        // Refused once as one word of 500 changes of script, from 250 annotated characters on.
        {"Chinese with pinyin in full-width brackets", repeated(QStringLiteral("紫（zǐ）微（wēi）"), 1000), true},
        // A blank after a character beyond the first plane ended no word.
        {"emoji between blanks", repeated(QStringLiteral("😀 "), 5100), true},
        // Marks go with their letter, and Latin Extended-A is Latin: one piece, as long as a word may be.
        {"Latin letters with marks", repeated(QStringLiteral("ře\u0301"), MaxWord / 3), true},
        {"Vietnamese with stacked marks", repeated(QStringLiteral("ệ\u0300\u0323"), MaxWord / 3), true},
        {"a change of script is a piece", repeated(QStringLiteral("aя"), MaxWordPieces / 2) + "a", false},
        {"of as many pieces as may be", repeated(QStringLiteral("aя"), MaxWordPieces / 2), true},
        {"digits and signs go with the letters around them", repeated(QStringLiteral("я1-2.я"), MaxWord / 6), true},
        {"a tab is an item of its own", repeated(QStringLiteral("a\t"), MaxWordPieces), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(document_work::TextWithin(row.text), row.within);
        EXPECT_EQ(Built(row.text).shape().textWithin, row.within);
    }

    // Runs of other formats are pieces of the word they fall in; a blank between them ends it.
    for (const bool blanks : {false, true}) {
        SCOPED_TRACE(blanks ? "with blanks" : "one word");
        Built b;
        QTextCursor c(&b.doc);
        QTextCharFormat bold, italic;
        bold.setFontWeight(QFont::Bold);
        italic.setFontItalic(true);
        for (int i = 0; i < MaxWordPieces; ++i) c.insertText(blanks ? "ab " : "ab", i % 2 ? bold : italic);
        EXPECT_TRUE(b.shape().textWithin);
        c.insertText("c", MaxWordPieces % 2 ? bold : italic);
        EXPECT_EQ(b.shape().textWithin, blanks);
    }
}

// The work of the layout: texts at the bounds of size pass, the files that froze the viewer (far
// within the bounds of each word) do not; tables double the work of what they hold at every level.
TEST(DocumentWork, WorkOfTheLayout) {
    using text_bounds::MaxParagraph, text_bounds::MaxWord;
    const QString prose = repeated(QStringLiteral("命宫紫微天府，财帛武曲化禄。Notes: see p.12 "), MaxParagraph / 40);
    struct Row {
        const char* why;
        QString text;
        bool within;
    };
    const Row rows[] = {
        {"the most characters, in paragraphs of the longest length", repeated(prose + '\n', text_bounds::MaxCharacters / prose.size()), true},
        {"the most lines", repeated(QStringLiteral("ab\n"), text_bounds::MaxLines - 1), true},
        {"words of the longest length, a paragraph of them", repeated(QString(MaxWord, 'a') + ' ', 4), true},
        {"words of the most pieces, a paragraph of them", scriptWords(MaxWord - 20, 498, 4), true},
        // Took 13.9 to 49.7 seconds to show.
        {"79 paragraphs of 5 words of 9,980 letters in 499 pieces", repeated(scriptWords(9980, 498, 5) + '\n', 79), false},
        {"5 paragraphs of them", repeated(scriptWords(9980, 498, 5) + '\n', 5), false},
        // 5.5 to 22 seconds.
        {"395 words of 9,999 letters", repeated(repeated(QString(9999, 'a') + ' ', 5) + '\n', 79), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const document_work::Shape s = Built(row.text).shape();
        EXPECT_TRUE(s.textWithin);
        EXPECT_EQ(document_work::WorkWithin(s), row.within) << s.work << " " << s.step;
    }

    // A paragraph in tables: twice the work a level; a table is laid out at once, so its whole work
    // counts in a step.
    Built flat, nested;
    const QString text = QStringLiteral("紫微星入命宫，格局端正。");
    flat.doc.setHtml("<p>" + text + "</p>");
    QString html;
    for (int i = 0; i < 10; ++i) html += "<table><tr><td>";
    nested.doc.setHtml(html + text);
    const document_work::Shape f = flat.shape(), n = nested.shape();
    EXPECT_EQ(n.tables, 10);
    EXPECT_GE(n.work, f.work * 1000);
    EXPECT_EQ(n.step, n.work);
}
