// The HTML bound builds the tree of elements the text browser builds: each row's depths were read off
// Qt 6.4's documents (where a later element inherits bold or italic, it stands inside the earlier
// one; tables show as nested frames), and the pages of the last rows are the ones that hung or
// crashed the viewer.
#include <gtest/gtest.h>

#include <string>

#include "viewer/HtmlBounds.h"

namespace {

std::string repeated(const std::string& piece, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += piece;
    return s;
}

}  // namespace

TEST(HtmlBounds, NestsAsTheBrowserDoes) {
    struct Row {
        const char* why;
        std::string html;
        int depth, tables;
    };
    const Row rows[] = {
        // Quotes count only where a word starts with one.
        {"a quote inside a bare value is text", "<div title=a\"><b><i>", 3, 0},
        {"a quoted value spans a '>'", "<div title=\"a>b\"><b>", 2, 0},
        {"a quoted name spans a '>'", "<div \"a>b\"><b>", 2, 0},
        {"a quote after a backslash goes on", "<b title='a\\'><i>'><u>", 2, 0},
        {"past its last attribute a tag ends at the next '>', quoted or not", "<b =\"x><i>\"><u>", 3, 0},
        // Paragraphs and items end only where the parser ends them.
        {"a paragraph ends the one it stands in", "<p>a<p>b<p>c", 1, 0},
        {"with the inline elements open in it", "<p><b>a<p>b", 2, 0},
        {"but not one inside a block", "<p><div>a<p>b", 3, 0},
        {"an item ends the item it stands in", "<li>a<li>b", 1, 0},
        {"items and paragraphs nest in each other", repeated("<p>a<li>b", 3), 6, 0},
        {"and the other way round", repeated("<li>a<p>b", 3), 6, 0},
        // Cells and rows go to their row and table, made where there is none.
        {"a cell outside a table gets one", "<td>x<td>y", 3, 1},
        {"tables in cells nest", "<table><tr><td><table><tr><td>", 6, 2},
        {"a cell after its row closed starts a table in the table", "<td></tr><td></tr><td>", 5, 3},
        {"a character reference names a cell too", "<t&#100;></t&#x72;><t&#100;>", 4, 2},
        {"a cell climbs to the nearest row", "<table><tr><td><b><i><td><s><u><q>", 6, 1},
        {"a list item of a definition list climbs out of others", "<div><div><dd><b>", 2, 0},
        // Elements without content, and the rest.
        {"empty elements", "<br><img src=a.png><hr><meta charset=utf-8>x", 0, 0},
        {"a closing slash", "<div/><span />x", 0, 0},
        {"every other element nests", "<wbr><input><link><col>", 4, 0},
        {"blanks before a name", "< b>x", 1, 0},
        {"no name, a comment, a declaration", "<>a<!-- <b> --><!doctype html><! x>", 0, 0},
        {"a closing tag closes what is open in its element", "<b><i></b><s><u>", 2, 0},
        {"one that closes nothing is ignored", "<b></i><u>", 2, 0},
        {"one whose name may read otherwise closes nothing", "<b><i></b&amp;><u>", 3, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const html_bounds::Shape shape = html_bounds::Measure(row.html);
        EXPECT_EQ(shape.depth, row.depth);
        EXPECT_EQ(shape.tableDepth, row.tables);
    }
}

TEST(HtmlBounds, RefusesWhatWouldHangTheBrowser) {
    const std::string tables24 = repeated("<table><tr><td>", 24) + "x" + repeated("</td></tr></table>", 24);
    const std::pair<const char*, std::string> refused[] = {
        {"tables behind a stray quote", "<div title=a\">" + tables24},
        {"tables 4,000 deep", repeated("<table><tr><td>", 4000) + "x" + repeated("</td></tr></table>", 4000)},
        {"100,000 paragraphs and items", repeated("<p>段<li>项", 100000)},
        {"600 elements nobody closes", repeated("<wbr>", 600)},
        {"text in tables 16 deep", repeated("<table><tr><td>", 16) + std::string(1 << 16, 'x')},
        {"8,000 pictures", repeated("<img src=a.png>", 8000)},
        {"a million closing tags under 499 elements", repeated("<div>", 499) + repeated("</x>", 1000000)},
    };
    for (const auto& [why, html] : refused) EXPECT_FALSE(html_bounds::HtmlWithinBounds(html)) << why;

    // Old pages are sloppy: paragraphs, items and cells nobody closed, fonts nobody closed, a few
    // levels of tables and lists.
    const std::pair<const char*, std::string> shown[] = {
        {"sloppy", repeated("<p>段<li>项<td>格", 3000) + repeated("<font color=red>", 100)},
        {"nested", repeated("<table><tr><td>", 6) + repeated("<p>格</p>", 50) + repeated("</td></tr></table>", 6) +
                       repeated("<ul><li>", 200) + "项" + repeated("</li></ul>", 200)},
        {"quoted", repeated("<p title=\"a > b\">x", 5000)},
        {"pictures", repeated("<p><img src=a.png>", 1000)},
    };
    for (const auto& [why, html] : shown) EXPECT_TRUE(html_bounds::HtmlWithinBounds(html)) << why;
}
