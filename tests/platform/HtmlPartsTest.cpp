// A page built a part at a time: where the scan lets a page be parted, and the document built from
// the parts against the one Qt builds from the whole page, on generated pages of every kind of block,
// head and stray tag.
#include <gtest/gtest.h>

#include <QTextDocument>

#include <random>
#include <string>
#include <vector>

#include "platform/HtmlBounds.h"
#include "platform/HtmlParts.h"
#include "platform/QtText.h"

namespace {

// Builds the page in parts that end at the first break at least `least` bytes on; how many parts.
int buildInParts(QTextDocument* doc, const std::string& html, size_t least) {
    int parts = 0;
    html_parts::Build how;
    how.longEnough = [least](std::string_view part) { return part.size() >= least; };
    how.partDocument = [] { return std::make_unique<QTextDocument>(); };
    how.built = [&parts](std::string_view) {
        ++parts;
        return true;
    };
    EXPECT_TRUE(html_parts::BuildPage(doc, html, html_bounds::Measure(html), how));
    return parts;
}

class PageMaker {
public:
    explicit PageMaker(unsigned seed) : random_(seed) {}

    // Blocks of every kind at the top, some in tables, divisions and quotes, some left open, with
    // blanks, comments and text between them, under one of several heads.
    std::string Blocks() {
        static const char* const heads[] = {
            "", "<html><body>", "<!DOCTYPE html><html><head><title>t</title></head><body>", "<html>",
            "<html><head><style>p{margin:8px; color:#333} h2{color:blue}</style></head><body style=\"font-size:14pt\" bgcolor=\"#ffe\">"};
        std::string s = heads[pick(std::size(heads))];
        for (int i = 3 + pick(30); i > 0; --i) s += block(0);
        if (pick(2)) s += "</body></html>";
        return s;
    }

    // Tags and text in any order, closed or not.
    std::string Soup() {
        static const char* const parts[] = {
            "x", "紫微 ", "\n  ", "<p>", "</p>", "<p>", "</p>", "<p>", "</p>", "<li>", "</li>", "<ul>", "</ul>", "<div>",
            "</div>", "<b>", "</b>", "<br>", "<img src=a.png>", "<hr>", "<pre>", "</pre>", "<h1>", "</h1>", "<table><tr><td>",
            "</td></tr></table>", "<td>", "<head>", "</head>", "<style>p{color:red}</style>", "<title>", "</title>",
            "<body>", "</body>", "<html>", "<!-- c -->", "<a name=n>", "</a>", "<p align=right>", "&nbsp;"};
        std::string s;
        for (int i = 5 + pick(60); i > 0; --i) s += parts[pick(std::size(parts))];
        return s;
    }

private:
    int pick(size_t n) { return static_cast<int>(random_() % n); }

    std::string words() {
        static const char* const w[] = {"紫微", "星入命宫", " 格局 ", "端正", "&amp;", "&nbsp;", "Notes ", "<b>粗</b>",
                                        "<i>斜 体</i>", "<a href=\"#x\">链</a>", "<br>", "<span style=\"color:red\">红</span>",
                                        "<img src=\"x.png\" width=10 height=10>", "  \n  ", "<font size=5>大</font>"};
        std::string s;
        for (int i = 1 + pick(6); i > 0; --i) s += w[pick(std::size(w))];
        return s;
    }

    std::string block(int depth) {
        switch (pick(depth > 1 ? 9 : 14)) {
            case 0: return "<p>" + words() + "</p>";
            case 1: return "<p align=center style=\"margin-top:20px\">" + words() + "</p>";
            case 2: return "<h2>" + words() + "</h2>";
            case 3: return "<ul><li>" + words() + "</li><li>" + words() + "</li></ul>";
            case 4: return "<ol><li>" + words() + "</li><li>" + words() + "</ol>";
            case 5: return "<pre>" + words() + "\n  x\n</pre>";
            case 6: return words();
            case 7: return "\n  ";
            case 8: return "<hr>";
            case 9: return "<table border=1 cellpadding=2><tr><td>" + block(depth + 1) + "</td><td>" + words() + "</td></tr></table>";
            case 10: return "<div style=\"margin-left:30px; background-color:#eef\">" + block(depth + 1) + block(depth + 1) + "</div>";
            case 11: return "<blockquote>" + block(depth + 1) + "</blockquote>";
            case 12: return "<p>" + words();
            default: return "<!-- c --><p style=\"text-indent:2em\">" + words() + "</p>";
        }
    }

    std::mt19937 random_;
};

}  // namespace

// Wherever the scan parts a page, and however many of its places make parts, the document built is
// the one the whole page builds, formats, lists, tables and blanks alike.
TEST(HtmlParts, APageBuiltInPartsIsThePageBuiltWhole) {
    PageMaker maker(84);
    std::mt19937 random(85);
    int parted = 0;
    for (int page = 0; page < 3000; ++page) {
        const std::string html = page % 3 == 2 ? maker.Soup() : maker.Blocks();
        QTextDocument whole, inParts;
        whole.setHtml(qs(html));
        const int parts = buildInParts(&inParts, html, random() % 300);
        parted += parts > 1;
        ASSERT_EQ(ss(inParts.toHtml()), ss(whole.toHtml())) << html;
    }
    EXPECT_GT(parted, 500);
}

// A page is parted only before a paragraph at the top that follows one ended there, whose text comes
// first, on a page that ends with a block closed at the top (or the text of a paragraph open there)
// and has no style sheet after its head.
TEST(HtmlParts, WhereAPageMayBeParted) {
    const std::string body = "<html><head><style>p{margin:8px}</style></head><body bgcolor=\"#ffe\">";
    struct Row {
        const char* why;
        std::string html;
        std::vector<size_t> breaks;
        size_t head;
    };
    const Row rows[] = {
        {"paragraphs", "<p>a</p>\n<p>b</p><p>c</p>", {9, 17}, 0},
        {"after a head", body + "<p>a</p><p>b</p></body></html>", {body.size() + 8}, body.size()},
        {"a paragraph ended by the next", "<p>a<p>b</p>", {4}, 0},
        {"past a comment", "<p>a</p><!-- c --><p>b</p>", {18}, 0},
        {"in a division", "<div><p>a</p><p>b</p></div>", {}, 0},
        {"after a table", "<table><tr><td>a</td></tr></table><p>b</p>", {}, 0},
        {"text not first", "<p>a</p><p><b>b</b></p>", {}, 0},
        {"an empty paragraph between", "<p>a</p><p> </p><p>c</p>", {16}, 0},
        {"paragraphs never closed", "<p>a<p>b<p>c\n", {4, 8}, 0},
        {"a page ending in an empty paragraph", "<p>a</p><p>b</p><p> ", {}, 0},
        {"a page ending in text", "<p>a</p><p>b</p>c", {}, 0},
        {"a page ending in text after a block in a paragraph", "<p>a</p><p>b<pre>x</pre>&nbsp;", {}, 0},
        {"a style sheet after the head", "<body><p>a</p><style>p{}</style><p>b</p>", {}, 6},
        {"a head but no body", "<head><title>t</title></head><p>a</p><p>b</p>", {}, 0},
        {"a body in the page", "<p>a</p><table><tr><td><body><p>b</p></td></tr></table><p>c</p>", {}, 0},
        {"a page within the page", "<p>a</p><p>b</p><html><p>c</p>", {}, 0},
        {"a body after text", "</p>x<p>a</p><body><p>b</p><p>c</p>", {}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const html_bounds::Shape shape = html_bounds::Measure(row.html);
        EXPECT_EQ(shape.breaks, row.breaks);
        if (!row.breaks.empty()) {
            EXPECT_EQ(shape.head, row.head);
        }
        QTextDocument whole, inParts;
        whole.setHtml(qs(row.html));
        buildInParts(&inParts, row.html, 1);
        EXPECT_EQ(ss(inParts.toHtml()), ss(whole.toHtml()));
    }
}
