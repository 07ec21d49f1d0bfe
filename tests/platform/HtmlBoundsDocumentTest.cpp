// The HTML bound against the documents Qt builds: the tables it counts around the text are never fewer
// than the document's own nesting of tables (and of frames that hold text), on a table of pages whose
// depths were read off Qt 6.4 and on generated pages of stray table parts, paragraphs and hidden elements.
#include <gtest/gtest.h>

#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <random>
#include <string>

#include "platform/HtmlBounds.h"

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

TEST(HtmlBoundsDocument, NeverCountsFewerTablesThanGeneratedPagesNest) {
    // Table parts come up most, so that pages nest; the rest are what moves or ends them.
    const char* const tableParts[] = {
        "<table>", "</table>", "<tr>", "</tr>", "<td>", "</td>", "<th>", "</th>", "<tbody>", "</tbody>", "<thead>",
        "</thead>", "<tfoot>", "</tfoot>", "<caption>", "</caption>", "<td colspan=2>", "<td rowspan=2>",
        "<table><tr><td>", "</td></tr></table>"};
    const char* const otherParts[] = {
        "x", "<p>", "</p>", "<li>", "</li>", "<ul>", "</ul>", "<div>", "</div>", "<b>", "</b>", "<dl>", "<dt>", "<dd>",
        "</dl>", "<br>", "<img src=a.png>", "<hr>", "<pre>", "</pre>", "<center>", "</center>", "<h1>", "</h1>",
        "<span>", "</span>", "<head>", "</head>", "<title>", "</title>", "<style>", "</style>", "<script>",
        "</script>", "<link>", "<meta>", "<body>", "</body>", "<html>", "<font>", "</font>", "<blockquote>", "<a href=b>",
        "</a>", "<td rowspan=3 colspan=2>", "<table border=1>", "<div style=\"float: left\">"};
    std::mt19937 random(62);
    int deeper = 0;
    for (int page = 0; page < 1500; ++page) {
        std::string html;
        const int parts = 5 + static_cast<int>(random() % 60);
        for (int i = 0; i < parts; ++i)
            html += random() % 3 ? tableParts[random() % std::size(tableParts)] : otherParts[random() % std::size(otherParts)];
        const int nesting = DocumentNesting(html);
        const int counted = html_bounds::Measure(html).tableDepth;
        ASSERT_GE(counted, nesting) << html;
        if (counted > nesting) ++deeper;
    }
    // Where it counts more, it is for tables the document does not make; most pages come out as built.
    EXPECT_LT(deeper, 1500 * 3 / 4);
}
