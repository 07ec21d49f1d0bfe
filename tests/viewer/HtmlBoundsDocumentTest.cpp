// The HTML bounds against the documents Qt builds: the byte scan, a first filter, on a table of pages
// whose depths were read off Qt 6.4; the walk of the document, which decides, on pages the scan
// does not foresee and on generated pages of stray table parts, captions, heads, paragraphs and hidden
// elements.
#include <gtest/gtest.h>

#include <QTextCursor>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <cmath>
#include <random>
#include <string>

#include "platform/DocumentWork.h"
#include "platform/TextBounds.h"
#include "viewer/HtmlBounds.h"

namespace {

// How deep the document nests tables, and frames that hold text (a picture adds an empty one).
int Nesting(QTextFrame* frame) {
    int deepest = 0;
    for (QTextFrame* child : frame->childFrames()) deepest = std::max(deepest, Nesting(child));
    const bool counts = frame->parentFrame() &&
                        (qobject_cast<QTextTable*>(frame) || frame->firstPosition() <= frame->lastPosition());
    return deepest + (counts ? 1 : 0);
}

int DocumentNesting(const std::string& html) {
    QTextDocument doc;
    doc.setHtml(QString::fromStdString(html));
    return Nesting(doc.rootFrame());
}

std::string repeated(const std::string& piece, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += piece;
    return s;
}

}  // namespace

TEST(HtmlBoundsDocument, CountsTheTablesTheDocumentNests) {
    const std::string stray = "<table><td></table><tbody><td></tbody><table><tr><td>";
    struct Row {
        const char* why;
        std::string html;
        int nesting;  // Qt's
        int counted;  // the bound's
    };
    const Row rows[] = {
        {"tables in cells", repeated("<table><tr><td>", 3) + "x", 3, 3},
        {"tables side by side in cells", "<table><tr><td><table><tr><td>a</table><td><table><tr><td>b</table></table>", 2, 2},
        {"a table between the rows of another", "<table><tr><td>a</td></tr><table><tr><td>b</table>c</table>", 2, 2},
        // What follows a table ended between the cells of another stays in its last cell.
        {"tables after the rows of another", "<table><tr><td>a</td></tr>" + repeated("<table><tr><td>b</table>", 4) + "</table>", 5, 5},
        {"a table without cells", "<table>a<table><tr><td>b</table>c<table><tr><td>d</table></table>", 2, 3},
        {"a stray section after a table without cells", stray + "x", 3, 4},
        {"twice", repeated(stray, 2) + "x", 5, 6},
        {"five times", repeated(stray, 5) + "x", 11, 12},
        // In the head a paragraph is no block, so a new one ends nothing.
        {"a paragraph in the head", "<head><p>C<td>D<thead>E<p>F<td>G", 2, 2},
        {"in the title", "<title><p>C<td>D<thead>E<p>F<td>G", 2, 2},
        {"but in the body it ends the table", "<p>C<td>D<thead>E<p>F<td>G", 1, 1},
        {"the parser's table for a stray cell is shown in the head", "<head><td>x", 1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(DocumentNesting(row.html), row.nesting);
        EXPECT_EQ(html_bounds::Measure(row.html).tableDepth, row.counted);
    }
    // Nine times made a page of 479 bytes the viewer did not show in two minutes.
    EXPECT_FALSE(html_bounds::HtmlWithinBounds(repeated(stray, 9) + "x"));
    EXPECT_FALSE(html_bounds::HtmlWithinBounds("<table><tr><td>a</td></tr>" + repeated("<table><tr><td>b</table>", 20)));
}

// A page nesting tables as the byte scan does not foresee: a stray cell in a caption, a head in a
// cell. The scan counts 2k + 1 tables, Qt's document nests 3k + 1: the judge is the document.
std::string captionPage(int k) {
    return repeated("<td><caption><td><head><table><td><table><tr><td></table></tr><td>", k) + "x";
}

int TableNesting(QTextFrame* frame) {
    int deepest = 0;
    for (QTextFrame* child : frame->childFrames()) deepest = std::max(deepest, TableNesting(child));
    return deepest + (qobject_cast<QTextTable*>(frame) ? 1 : 0);
}

// Whether the viewer takes the page: the scan of its bytes lets it through, and the document Qt built
// from it stays within the bounds.
bool Taken(const std::string& html, QTextDocument& doc, document_work::Shape* shape) {
    doc.setPageSize(QSizeF(0, 0));
    doc.setHtml(QString::fromStdString(html));
    *shape = document_work::Measure(doc);
    return html_bounds::HtmlWithinBounds(html) && document_work::Within(*shape);
}

TEST(HtmlBoundsDocument, TheDocumentQtBuiltDecides) {
    for (int k = 1; k <= 9; ++k) {
        SCOPED_TRACE(k);
        const std::string html = captionPage(k);
        QTextDocument doc;
        document_work::Shape shape;
        const bool taken = Taken(html, doc, &shape);
        // The scan stops counting where it refuses.
        if (html_bounds::HtmlWithinBounds(html)) {
            EXPECT_EQ(html_bounds::Measure(html).tableDepth, 2 * k + 1);
        }
        EXPECT_EQ(TableNesting(doc.rootFrame()), 3 * k + 1);
        EXPECT_EQ(shape.tables, 3 * k + 1);
        // Six times took ten seconds to lay out, five more than one.
        EXPECT_EQ(taken, k <= 4);
    }
}

// Generated pages of table parts, the pieces that move or end them (captions, heads, stray cells,
// rows and sections around closed tables) and others: the walk counts the tables Qt's document nests,
// and no page the viewer takes nests more than a second's layout allows.
TEST(HtmlBoundsDocument, GeneratedPagesAreJudgedByTheirDocument) {
    // Table parts come up most, so that pages nest; the rest are what moves or ends them.
    const char* const tableParts[] = {
        "<table>", "</table>", "<tr>", "</tr>", "<td>", "</td>", "<th>", "</th>", "<tbody>", "</tbody>", "<thead>",
        "</thead>", "<tfoot>", "</tfoot>", "<caption>", "</caption>", "<td colspan=2>", "<td rowspan=2>",
        "<table><tr><td>", "</td></tr></table>", "<td><caption><td>", "<head><table><td>", "</table></tr><td>",
        "</table><tbody><td>", "</tbody><td>", "</table></td><tr>", "<caption><table><tr><td>"};
    const char* const otherParts[] = {
        "x", "<p>", "</p>", "<li>", "</li>", "<ul>", "</ul>", "<div>", "</div>", "<b>", "</b>", "<dl>", "<dt>", "<dd>",
        "</dl>", "<br>", "<img src=a.png>", "<hr>", "<pre>", "</pre>", "<center>", "</center>", "<h1>", "</h1>",
        "<span>", "</span>", "<head>", "</head>", "<title>", "</title>", "<style>", "</style>", "<script>",
        "</script>", "<link>", "<meta>", "<body>", "</body>", "<html>", "<font>", "</font>", "<blockquote>", "<a href=b>",
        "</a>", "<td rowspan=3 colspan=2>", "<table border=1>", "<div style=\"float: left\">"};
    // Attributes, empty and inline-ending paragraphs, entities, preformatted text, breaks and comments,
    // a comment holding a tag among them.
    const char* const pageParts[] = {"<p dir=rtl>", "<p align=center>", "<p style=\"page-break-before: always\">", "<div style=\"page-break-after: always; margin: 20px\">",
        "<p style=\"background-color: #eef; margin-left: 3em\">", "<p></p>", "<p>a<b></b>", "&amp;&#x4E2D;&nbsp;&lt;td&gt;",
        "<pre>a\n  b</pre>", "<br><br>", "<!-- c -->", "<!--<table><tr><td>-->", "<td background=e.png>"};
    std::mt19937 random(66);
    int taken = 0, refused = 0;
    for (int page = 0; page < 2500; ++page) {
        std::string html;
        const int parts = 5 + static_cast<int>(random() % 60);
        for (int i = 0; i < parts; ++i)
            html += random() % 3   ? tableParts[random() % std::size(tableParts)]
                    : random() % 3 ? otherParts[random() % std::size(otherParts)]
                                   : pageParts[random() % std::size(pageParts)];
        QTextDocument doc;
        document_work::Shape shape;
        const bool ok = Taken(html, doc, &shape);
        const int nesting = TableNesting(doc.rootFrame());
        if (shape.work <= text_bounds::MaxWork) {
            ASSERT_EQ(shape.tables, nesting) << html;
            // The whole is each paragraph's work, counted on its own, doubled for every table around it
            // (the walk goes on to the end when no bound is passed).
            if (shape.textWithin) {
                const std::vector<document_work::Paragraph> paragraphs = document_work::Paragraphs(doc);
                double work = 0;
                for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
                    int tables = 0;
                    for (QTextFrame* f = QTextCursor(b).currentFrame(); f; f = f->parentFrame()) tables += qobject_cast<QTextTable*>(f) ? 1 : 0;
                    work += paragraphs[static_cast<size_t>(b.blockNumber())].work * std::pow(2.0, tables);
                }
                ASSERT_NEAR(shape.work, work, work * 1e-9) << html;
            }
        }
        // A paragraph 17 tables deep asks for more than a step may take.
        if (ok) {
            ASSERT_LE(nesting, 16) << html;
        }
        (ok ? taken : refused) += 1;
    }
    // The pages nest from none to dozens of tables: both come up.
    EXPECT_GT(taken, 100);
    EXPECT_GT(refused, 10);
}

// What the scan counts before each picture in its paragraph, which Qt's import goes over again at
// every picture: the pieces (pictures, line breaks, runs of text) and characters by hand, the
// characters never fewer than in the paragraphs of the document Qt builds (each picture's place in its
// paragraph). A block, a list item, a cell or a rule opened, or a table's end, starts a paragraph; the
// end of another block does not (what follows goes on in the paragraph it ended in; after a heading
// Qt starts one, which the scan does not know: it counts more there, never less); text not shown
// counts nothing.
TEST(HtmlBoundsDocument, PicturesCountWhatStandsBeforeThemInTheirParagraph) {
    const struct {
        const char* html;
        double pieces, characters;
    } rows[] = {
        {"<p><img src=a.png><img src=a.png><img src=a.png>", 0 + 1 + 2, 0 + 1 + 2},
        {"<p>ab<b>c</b><img src=a.png>", 2, 3},
        {"<p><img src=a.png> <img src=a.png>\n  <img src=a.png>", 0 + 2 + 4, 0 + 2 + 4},
        {"<p><img src=a.png><br><img src=a.png>", 2, 2},
        {"<p><img src=a.png></p><p><img src=a.png>", 0, 0},
        {"<p>a</p><img src=a.png>", 1, 1},
        {"<p>a<p></p><img src=a.png>", 0, 0},
        {"<div><img src=a.png><div>x</div><img src=a.png></div>", 1, 1},
        {"<td><img src=a.png><td>x<img src=a.png>", 1, 1},
        {"<ul><li><img src=a.png><li>ab<img src=a.png></ul>", 1, 2},
        {"<h1>a</h1>b<img src=a.png>", 2, 2},
        {"<p>a<hr>b<img src=a.png>", 1, 1},
        {"<img src=a.png><table><tr><td>x</td></tr></table><img src=a.png>", 0, 0},
        {"<head><title>标题</title></head><body>x<img src=a.png>", 1, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.html);
        QTextDocument doc;
        doc.setHtml(QString::fromUtf8(row.html));
        double before = 0;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isImageFormat())
                    for (int i = 0; i < it.fragment().length(); ++i) before += it.fragment().position() + i - b.position();
        const html_bounds::Shape shape = html_bounds::Measure(row.html);
        EXPECT_EQ(shape.picturePieces, row.pieces);
        EXPECT_EQ(shape.pictureCharacters, row.characters);
        EXPECT_GE(shape.pictureCharacters, before);
    }
}
