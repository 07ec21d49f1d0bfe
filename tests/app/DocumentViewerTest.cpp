// The document viewer on its own: kinds, encodings, links, and every document the program ships.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QPdfDocument>
#include <QStackedWidget>
#include <QTextBrowser>

#include "app/DocumentViewer.h"
#include "platform/QtText.h"
#include "platform/Text.h"
#include "tests/support/TempAppDir.h"

// Exercises the document window TFrmHtml without the rest of the program. KindOf classifies a path
// by its final extension, ignoring letter case. Navigate loads a file into either the text browser
// or the PDF document and reports failure through an optional error string. A clicked link is
// followed inside the same window. The last test walks the doc folder beside the built program and
// opens every file whose kind is not Other.
TEST(DocumentViewer, KindsGoByTheExtensionInAnyCase) {
    using K = TFrmHtml::Kind;
    // Only the last extension decides the kind: a.pdf.doc is Other and b.x.txt is Text. A name
    // with no dot at all is Other.
    const std::pair<const char*, K> cases[] = {{"a.html", K::Html}, {"a.HTM", K::Html},    {"a.Txt", K::Text},
                                               {"a.rtf", K::Rtf},   {"a.PDF", K::Pdf},     {"a.doc", K::Other},
                                               {"a", K::Other},     {"a.pdf.doc", K::Other}, {"b.x.txt", K::Text}};
    for (const auto& [name, kind] : cases) EXPECT_EQ(TFrmHtml::KindOf(name), kind) << name;
}

TEST(DocumentViewer, TextInGbkOrUtf8ReadsTheSame) {
    TempAppDir dir;
    // Both files hold the same characters and both are of the Text kind. Navigate must therefore
    // show them identically whichever of the two encodings the bytes are in.
    dir.writeFile("doc/x/gbk.txt", text::utf8ToGbk("太阳化禄"));
    dir.writeFile("doc/x/utf8.txt", "太阳化禄");
    TFrmHtml v;
    for (const char* name : {"gbk.txt", "utf8.txt"}) {
        ASSERT_TRUE(v.Navigate(dir.path() + "doc/x/" + name));
        EXPECT_EQ(ss(v.Browser->toPlainText()), "太阳化禄") << name;
    }
    std::string error;
    // A file that does not exist makes Navigate return false and leave a non-empty explanation in
    // the error string.
    EXPECT_FALSE(v.Navigate(dir.path() + "doc/x/none.txt", &error));
    EXPECT_FALSE(error.empty());
}

TEST(DocumentViewer, RichTextShowsItsTextNotItsCodes) {
    TempAppDir dir;
    // A code-page 936 RTF with one hex-escaped character between bold on and bold off, then a
    // space and "ok". Only the character's text may reach the pane, not its control words.
    dir.writeFile("doc/x/a.RTF", "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fcharset134 SimSun;}}\\f0\\b \\'b9\\'fa\\b0  ok\\par}");
    dir.writeFile("doc/x/b.rtf", "not rich text at all");
    TFrmHtml v;
    ASSERT_TRUE(v.Navigate(dir.path() + "doc/x/a.RTF"));
    // The hex-escaped character is 3 bytes in UTF-8, followed by a space and "ok": 3 + 1 + 2 = 6
    // bytes. Taking 6 bytes drops whatever paragraph end follows.
    EXPECT_EQ(ss(v.Browser->toPlainText()).substr(0, 6), "国 ok");
    // RTF is shown in the text browser, so the stacked pane must have switched to it rather than
    // to a PDF page.
    EXPECT_EQ(v.WebPan->currentWidget(), v.Browser);
    // A file named .rtf that is plain text still shows its words.
    ASSERT_TRUE(v.Navigate(dir.path() + "doc/x/b.rtf"));
    EXPECT_EQ(ss(v.Browser->toPlainText()), "not rich text at all");
}

TEST(DocumentViewer, LinksBetweenDocumentsStayInTheViewer) {
    TempAppDir dir;
    dir.writeFile("doc/x/a.html", "<p><a href=\"b.html#end\">下一篇</a></p>");
    dir.writeFile("doc/x/b.html", "<p>第二篇</p><p><a name=\"end\">末</a></p>");
    TFrmHtml v;
    ASSERT_TRUE(v.Navigate(dir.path() + "doc/x/a.html"));
    // Emitting the signal runs the viewer's link handling directly. The relative href must then be
    // resolved beside a.html so that b.html opens in the same browser.
    emit v.Browser->anchorClicked(QUrl("b.html#end"));
    EXPECT_NE(ss(v.Browser->toPlainText()).find("第二篇"), std::string::npos);
}

TEST(DocumentViewer, OpensEveryShippedDocument) {
    // The shipped doc folder next to the built program is searched with its subfolders.
    const QString docDir = qs(builtProgramDir() + "doc");
    int shown = 0;
    QDirIterator it(docDir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const std::string path = ss(it.next());
        // Files whose kind is Other are not documents the viewer opens, so they are neither loaded
        // nor counted.
        if (TFrmHtml::KindOf(path) == TFrmHtml::Kind::Other) continue;
        TFrmHtml v;
        std::string error;
        ASSERT_TRUE(v.Navigate(path, &error)) << path << ": " << error;
        // PDFs are judged by their page count. Every other kind must yield more than 100
        // characters of plain text, so a near-empty render fails.
        if (TFrmHtml::KindOf(path) == TFrmHtml::Kind::Pdf) EXPECT_GT(v.PdfDoc->pageCount(), 0) << path;
        else EXPECT_GT(v.Browser->toPlainText().size(), 100) << path;
        v.show();  // offscreen: showing lays it out and scales it without trouble
        v.close();
        ++shown;
    }
    // At least three documents must be opened, so a missing or emptied doc folder does not pass
    // silently.
    EXPECT_GE(shown, 3);
}
