// The document viewer on its own: kinds, encodings, links, and every document the program ships.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPrinter>
#include <QShortcut>
#include <QShortcutEvent>
#include <QPdfDocument>
#include <QPdfView>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextLayout>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <fstream>
#include <mutex>

#include "platform/DocumentWork.h"
#include "platform/QtText.h"
#include "platform/RichTextFile.h"
#include "platform/Rtf.h"
#include "platform/Shell.h"
#include "platform/Text.h"
#include "platform/TextBounds.h"
#include "tests/support/FakeUiDialogs.h"
#include "tests/support/PrintedText.h"
#include "tests/support/TempAppDir.h"
#include "tests/support/TestPictures.h"
#include "viewer/DocumentJudge.h"
#include "viewer/DocumentPictures.h"
#include "viewer/DocumentViewer.h"

namespace {

// Until the document a link leads to has been judged and taken.
void settle(TFrmHtml& v) {
    QApplication::processEvents();
    while (v.Following()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace

TEST(DocumentViewer, KindsGoByTheExtensionInAnyCase) {
    using K = TFrmHtml::Kind;
    const std::pair<const char*, K> cases[] = {{"a.html", K::Html}, {"a.HTM", K::Html},    {"a.Txt", K::Text},
                                               {"a.rtf", K::Rtf},   {"a.PDF", K::Pdf},     {"a.doc", K::Other},
                                               {"a", K::Other},     {"a.pdf.doc", K::Other}, {"b.x.txt", K::Text}};
    for (const auto& [name, kind] : cases) EXPECT_EQ(TFrmHtml::KindOf(name), kind) << name;
}

TEST(DocumentViewer, TextInGbkOrUtf8ReadsTheSame) {
    TempAppDir dir;
    dir.writeFile("doc/x/gbk.txt", text::utf8ToGbk("太阳化禄"));
    dir.writeFile("doc/x/utf8.txt", "太阳化禄");
    TFrmHtml v;
    for (const char* name : {"gbk.txt", "utf8.txt"}) {
        ASSERT_TRUE(v.Navigate(dir.path() + "doc/x/" + name));
        EXPECT_EQ(ss(v.Document()->toPlainText()), "太阳化禄") << name;
    }
    std::string error;
    EXPECT_FALSE(v.Navigate(dir.path() + "doc/x/none.txt", &error));
    EXPECT_FALSE(error.empty());
}

TEST(DocumentViewer, RichTextShowsItsTextNotItsCodes) {
    TempAppDir dir;
    dir.writeFile("doc/x/a.RTF", "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fcharset134 SimSun;}}\\f0\\b \\'b9\\'fa\\b0  ok\\par}");
    dir.writeFile("doc/x/b.rtf", "not rich text at all");
    TFrmHtml v;
    ASSERT_TRUE(v.Navigate(dir.path() + "doc/x/a.RTF"));
    EXPECT_EQ(ss(v.Document()->toPlainText()).substr(0, 6), "国 ok");
    EXPECT_EQ(v.WebPan->currentWidget(), v.Browser);
    // A file named .rtf that is plain text still shows its words.
    ASSERT_TRUE(v.Navigate(dir.path() + "doc/x/b.rtf"));
    EXPECT_EQ(ss(v.Document()->toPlainText()), "not rich text at all");
}

// A link to another document of the doc folder stays in the viewer, a Word file there goes to the
// desktop's application as the document menu sends it, web and mail links to the desktop's browser
// and mail program; anything else (file: and javascript: links, files elsewhere or of other kinds)
// goes nowhere, as the desktop would open or run whatever it names.
TEST(DocumentViewer, LinksLeadOnlyToTheDocFolderAndTheWeb) {
    TempAppDir dir;
    TempAppDir outside;
    const std::string x = dir.path() + "doc/x/";
    dir.writeFile("doc/x/a.html", "<p>首篇</p>");
    dir.writeFile("doc/x/b.html", "<p>第二篇</p><p><a name=\"end\">末</a></p>");
    dir.writeFile("doc/x/c.doc", "word");
    dir.writeFile("doc/x/run.sh", "#!/bin/sh\n");
    outside.writeFile("far.html", "<p>外篇</p>");
    std::vector<std::string> opened;
    shell::setOpener([&](const std::string& path) {
        opened.push_back(path);
        return true;
    });
    const std::string word = ss(QFileInfo(qs(x + "c.doc")).canonicalFilePath());
    struct Row {
        std::string link;
        std::string opened;  // what the desktop was asked to open, if anything
        const char* shows;
    };
    const Row rows[] = {
        {"b.html#end", "", "第二篇"},
        {"c.doc", word, "首篇"},
        {"https://example.org/a?b=1", "https://example.org/a?b=1", "首篇"},
        {"mailto:someone@example.org", "mailto:someone@example.org", "首篇"},
        {"file://" + x + "run.sh", "", "首篇"},
        {"file://" + x + "b.html", "", "首篇"},
        {"javascript:alert(1)", "", "首篇"},
        {"run.sh", "", "首篇"},
        {"../../../../../../../../.." + outside.path() + "far.html", "", "首篇"},
        {"smb://host/share/a.doc", "", "首篇"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.link);
        TFrmHtml v;
        ASSERT_TRUE(v.Navigate(x + "a.html"));
        opened.clear();
        emit v.Browser->anchorClicked(QUrl(qs(row.link)));
        settle(v);
        EXPECT_EQ(opened, row.opened.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.opened});
        EXPECT_TRUE(v.Document()->toPlainText().contains(qs(row.shows)));
    }
    shell::setOpener({});
}

namespace {

std::string repeated(const std::string& piece, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += piece;
    return s;
}

const std::string kSentence = "紫微星入命宫，格局端正，遇左辅右弼夹命，主一生多得贵人相助。";

// Where the printed text first parts from the page's, with a few characters of each from there; empty
// when they are the same.
std::string FirstDifference(const QString& printed, const QString& page) {
    qsizetype at = 0;
    while (at < printed.size() && at < page.size() && printed[at] == page[at]) ++at;
    if (at == printed.size() && at == page.size()) return {};
    return "at " + std::to_string(at) + ": printed \"" + ss(printed.mid(at, 20)) + "\", the page \"" + ss(page.mid(at, 20)) + "\"";
}
// Text as rich text writes it: every character beyond ASCII as \uN?.
std::string RtfText(const std::string& utf8) {
    std::string s;
    for (const QChar c : qs(utf8)) {
        if (c.unicode() < 0x80) s += static_cast<char>(c.unicode());
        else s += "\\u" + std::to_string(static_cast<int16_t>(c.unicode())) + "?";
    }
    return s;
}

// The paragraph at the top of the viewer's page, as shown: in its first line, below the page's margin.
QPoint TopLine() { return QPoint(8, 14); }
QString TopParagraph(const TFrmHtml& v) { return v.Browser->cursorForPosition(TopLine()).block().text(); }

}  // namespace

// Each kind of document opens at its first line, the cursor there too; showing it lays out no more
// than the window shows (its end waits for the steps the layout takes while the window answers).
TEST(DocumentViewer, EveryDocumentOpensAtItsFirstLine) {
    TempAppDir dir;
    const std::string x = dir.path() + "doc/x/";
    const std::string body = repeated(kSentence, 10);
    dir.writeFile("doc/x/a.html", "<html><head><title>t</title></head><body><h1>首行</h1>" +
                                      repeated("<p>" + body + "</p>", 4000) + "<p>末行</p></body></html>");
    dir.writeFile("doc/x/a.rtf", "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fcharset134 SimSun;}}\\f0 " + text::utf8ToGbk("首行") +
                                     "\\par " + repeated(text::utf8ToGbk(body) + "\\par ", 4000) + text::utf8ToGbk("末行") + "}");
    dir.writeFile("doc/x/a.txt", "首行\n" + repeated(body + "\n", 4000) + "末行");
    const std::pair<std::string, const char*> documents[] = {
        {x + "a.html", "首行"}, {x + "a.rtf", "首行"}, {x + "a.txt", "首行"},
        {builtProgramDir() + "doc/使用说明/1 程序使用.html", nullptr},
        {builtProgramDir() + "doc/使用说明/3 界面与字体.rtf", nullptr},
        {builtProgramDir() + "doc/脚本语言/2 函数分类.txt", nullptr},
    };
    for (const auto& [path, first] : documents) {
        SCOPED_TRACE(path);
        TFrmHtml v;
        ASSERT_TRUE(v.Navigate(path));
        v.show();
        QApplication::processEvents();
        EXPECT_EQ(v.Browser->verticalScrollBar()->value(), 0);
        EXPECT_EQ(v.Browser->textCursor().position(), 0);
        EXPECT_EQ(v.Browser->cursorForPosition(TopLine()).blockNumber(), 0);
        if (first) {
            EXPECT_EQ(TopParagraph(v), qs(first));
            const QTextBlock last = v.Browser->document()->lastBlock();
            EXPECT_TRUE(!last.layout() || last.layout()->lineCount() == 0);
        }
        v.close();
    }
}

// Home and End, and with Ctrl as well, go to the top and the foot of a document of each kind: Ctrl+Home
// and Ctrl+End did nothing, as the viewer's text takes no keyboard cursor.
TEST(DocumentViewer, HomeAndEndWithOrWithoutCtrlGoToTheTopAndTheFoot) {
    TempAppDir dir;
    const std::string x = dir.path() + "doc/x/";
    const std::string body = repeated(kSentence, 10);
    dir.writeFile("doc/x/a.html", "<p>首行</p>" + repeated("<p>" + body + "</p>", 200) + "<p>末行</p>");
    dir.writeFile("doc/x/a.rtf", "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fcharset134 SimSun;}}\\f0 " + text::utf8ToGbk("首行") +
                                     "\\par " + repeated(text::utf8ToGbk(body) + "\\par ", 200) + text::utf8ToGbk("末行") + "}");
    dir.writeFile("doc/x/a.txt", "首行\n" + repeated(body + "\n", 200) + "末行");
    const std::string pdf = builtProgramDir() + "doc/紫斗知识/十干四化表.pdf";
    for (const std::string& path : {x + "a.html", x + "a.rtf", x + "a.txt", pdf}) {
        SCOPED_TRACE(path);
        TFrmHtml v;
        v.resize(800, 300);  // a short window, so that even the one-page table scrolls
        ASSERT_TRUE(v.Navigate(path));
        v.show();
        QApplication::processEvents();
        QAbstractScrollArea* view = path == pdf ? static_cast<QAbstractScrollArea*>(v.PdfView) : v.Browser;
        QScrollBar* bar = view->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0);
        for (const Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
            SCOPED_TRACE(mods == Qt::ControlModifier ? "with Ctrl" : "alone");
            for (const Qt::Key key : {Qt::Key_End, Qt::Key_Home}) {
                QKeyEvent press(QEvent::KeyPress, key, mods);
                QApplication::sendEvent(view, &press);
                QApplication::processEvents();
                if (key == Qt::Key_End) {
                    EXPECT_EQ(bar->value(), bar->maximum());
                    if (path != pdf) {
                        const QPoint foot(8, view->viewport()->height() - 14);
                        EXPECT_EQ(v.Browser->cursorForPosition(foot).block().text(), QStringLiteral("末行"));
                    }
                } else {
                    EXPECT_EQ(bar->value(), 0);
                }
            }
        }
        v.close();
    }
}

// A link to an anchor opens its document with the anchor's paragraph at the top.
TEST(DocumentViewer, AFollowedAnchorOpensAtTheAnchor) {
    TempAppDir dir;
    const std::string x = dir.path() + "doc/x/";
    const std::string filler = repeated("<p>" + kSentence + "</p>", 300);
    dir.writeFile("doc/x/a.html", "<p>首篇</p>" + filler);
    dir.writeFile("doc/x/b.html", "<p>第二篇</p>" + filler + "<p><a name=\"mid\">中段</a></p>" + filler);
    TFrmHtml v;
    ASSERT_TRUE(v.Navigate(x + "a.html"));
    v.show();
    QApplication::processEvents();
    EXPECT_EQ(TopParagraph(v), QStringLiteral("首篇"));
    emit v.Browser->anchorClicked(QUrl(QStringLiteral("b.html#mid")));
    settle(v);
    EXPECT_GT(v.Browser->verticalScrollBar()->value(), 0);
    EXPECT_EQ(TopParagraph(v), QStringLiteral("中段"));
    // Back to the top of the same document by a link to itself, then to the anchor again.
    emit v.Browser->anchorClicked(QUrl(QStringLiteral("b.html")));
    settle(v);
    EXPECT_EQ(TopParagraph(v), QStringLiteral("第二篇"));
    emit v.Browser->anchorClicked(QUrl(QStringLiteral("#mid")));
    QApplication::processEvents();
    EXPECT_EQ(TopParagraph(v), QStringLiteral("中段"));
    v.close();
}

TEST(DocumentViewer, OpensEveryShippedDocument) {
    const QString docDir = qs(builtProgramDir() + "doc");
    int shown = 0;
    QDirIterator it(docDir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const std::string path = ss(it.next());
        if (TFrmHtml::KindOf(path) == TFrmHtml::Kind::Other) continue;
        TFrmHtml v;
        std::string error;
        ASSERT_TRUE(v.Navigate(path, &error)) << path << ": " << error;
        if (TFrmHtml::KindOf(path) == TFrmHtml::Kind::Pdf) EXPECT_GT(v.PdfDoc->pageCount(), 0) << path;
        else EXPECT_GT(v.Document()->toPlainText().size(), 100) << path;
        v.show();  // offscreen: showing lays it out and scales it without trouble
        v.close();
        ++shown;
    }
    EXPECT_GE(shown, 3);
}

namespace {

// Shows the viewer and lays the document out, as opening it does.
void layOut(TFrmHtml& v) {
    v.show();
    v.Browser->document()->documentLayout()->documentSize();
    v.close();
}

// Shows the viewer until its first screen is drawn and the last of its pictures is in.
void showWhole(TFrmHtml& v) {
    QObject guard;
    bool in = false;
    QObject::connect(&v, &TFrmHtml::PicturesIn, &guard, [&] { in = true; });
    v.show();
    while (!in) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace

// Documents a viewer must not hang or die on are refused with the reason by the filters before the
// layout; sloppy and moderately nested ones, as old pages are, and large ones of ordinary text pass
// them (how long their layout takes is not what is tested here).
TEST(DocumentViewer, HostileDocumentsAreRefusedWithTheReason) {
    namespace fs = std::filesystem;
    TempAppDir dir;
    const std::string x = dir.path() + "doc/x/";
    dir.writeFile("doc/x/keep", "");
    ASSERT_EQ(::mkfifo((x + "pipe.html").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", x + "zero.txt");
    fs::create_directory(x + "folder.rtf");
    { std::ofstream(x + "big.txt"); }
    fs::resize_file(x + "big.txt", text_bounds::MaxBytes + 1);  // sparse: nothing is written
    dir.writeFile("doc/x/lines.txt", std::string(text_bounds::MaxLines, '\n'));
    // One line of 800,000 characters, and 400,000 with a line separator after every other one.
    dir.writeFile("doc/x/line.txt", repeated("命宫紫微 ", 160000));
    dir.writeFile("doc/x/separators.txt", repeated("a\xE2\x80\xA8", 200000));
    dir.writeFile("doc/x/line.html", "<p>" + repeated("命宫紫微 ", 160000) + "</p>");
    dir.writeFile("doc/x/breaks.html", "<p>" + repeated("a<br>", text_bounds::MaxLines) + "</p>");
    dir.writeFile("doc/x/quote.html",
                  "<div title=a\">" + repeated("<table><tr><td>", 24) + "x" + repeated("</td></tr></table>", 24));
    dir.writeFile("doc/x/items.html", repeated("<p>段<li>项", 100000));
    dir.writeFile("doc/x/tables.html", repeated("<table><tr><td>", 4000) + "x" + repeated("</td></tr></table>", 4000));
    dir.writeFile("doc/x/tables20.html", repeated("<table><tr><td>", 20) + "x" + repeated("</td></tr></table>", 20));
    dir.writeFile("doc/x/divs.html", repeated("<div>", 600) + "x");
    // 479 bytes whose document nests 19 tables: a stray section after a table without cells.
    dir.writeFile("doc/x/stray.html", repeated("<table><td></table><tbody><td></tbody><table><tr><td>", 9) + "x");
    dir.writeFile("doc/x/spans.html", repeated("<span>", 100000) + "x");
    // What froze the viewer for seconds: a paragraph that is one word of letters each in a format of
    // its own, a paragraph of one word, a paragraph of 190,000 line breaks.
    dir.writeFile("doc/x/runs.rtf", "{\\rtf1\\ansi{\\colortbl;\\red255\\green0\\blue0;}" + repeated("{\\b a}{\\cf1 b}", 24999) + "}");
    dir.writeFile("doc/x/word.html", "<p>" + std::string(49999, 'a') + "</p>");
    dir.writeFile("doc/x/breaks190k.html", repeated("<br>", 190000));
    // Shown: a novel's worth of Chinese prose, in paragraphs as long as a window takes, plain, as a
    // page and with a word in bold in every sentence.
    const std::string sentence = "紫微星入命宫，格局端正，遇左辅右弼夹命，主一生多得贵人相助。";
    const std::string paragraph = repeated(sentence, text_bounds::MaxParagraph / 32);  // 46,860 characters
    dir.writeFile("doc/x/novel.txt", repeated(paragraph + "\n", 20));
    dir.writeFile("doc/x/novel.html", repeated("<p>" + paragraph + "</p>", 4));
    dir.writeFile("doc/x/novel.rtf", "{\\rtf1\\ansicpg936 " +
                                         repeated(repeated("{\\b \\u32043?\\u24494?}\\u26143?\\u20837?\\u21629?\\u23467?\\u65292?\\u26684?\\u23616?\\u12290?", 3000) + "\\par ", 4) + "}");
    // Nested as the byte scan does not foresee: 19 tables in 397 bytes, ten seconds of layout.
    dir.writeFile("doc/x/caption.html", repeated("<td><caption><td><head><table><td><table><tr><td></table></tr><td>", 6) + "x");
    // Within the bounds of each word and paragraph, and froze the viewer for 14 to 50 seconds: words of
    // 9,980 letters in 499 pieces (Latin and Cyrillic by turns), and 395 words of 9,999 letters.
    std::string pieces;
    for (int i = 0; i < 499; ++i) pieces += i % 2 ? repeated("\\u1103?", 20) : std::string(20, 'a');
    dir.writeFile("doc/x/pieces.rtf", "{\\rtf1\\ansi " + repeated(repeated(pieces + " ", 5) + "\\par ", 79) + "}");
    dir.writeFile("doc/x/words.txt", repeated(repeated(std::string(9999, 'a') + " ", 5) + "\n", 79));
    // Ordinary text, once refused as long words: Chinese with pinyin in full-width brackets and no
    // blank, emoji between blanks, accented letters.
    dir.writeFile("doc/x/pinyin.txt", repeated("紫（zǐ）微（wēi）星（xīng）格（gé）", 500));
    dir.writeFile("doc/x/emoji.html", "<p>" + repeated("\xF0\x9F\x98\x80 ", 5100) + "格</p>");
    dir.writeFile("doc/x/accents.rtf", "{\\rtf1\\ansi " + repeated("\\u345?e\\u769?", 3000) + " \\u26684?}");
    dir.writeFile("doc/x/pipe.pdf", "");
    fs::remove(x + "pipe.pdf");
    ASSERT_EQ(::mkfifo((x + "pipe.pdf").c_str(), 0600), 0);
    // Shown: paragraphs and items nobody closed, tables six deep, lists two hundred deep.
    dir.writeFile("doc/x/sloppy.html", repeated("<p>段<li>项<td>格", 3000) + repeated("<font color=red>", 100));
    dir.writeFile("doc/x/nested.html",
                  repeated("<table><tr><td>", 6) + repeated("<p>格</p>", 50) + repeated("</td></tr></table>", 6) +
                      repeated("<ul><li>", 200) + "项" + repeated("</li></ul>", 200));
    const std::string tooLarge = "文件过大（" + text_bounds::LimitsText() + "）";
    const std::pair<const char*, std::string> cases[] = {
        {"pipe.html", "文件无法读取"},   {"zero.txt", "文件无法读取"},       {"folder.rtf", "文件无法读取"},
        {"pipe.pdf", "PDF 文件无法读取"}, {"big.txt", tooLarge},             {"lines.txt", tooLarge},
        {"tables.html", "文档嵌套过深或内容过多"}, {"tables20.html", "文档嵌套过深或内容过多"},
        {"divs.html", "文档嵌套过深或内容过多"},   {"spans.html", "文档嵌套过深或内容过多"},
        {"stray.html", "文档嵌套过深或内容过多"},
        {"quote.html", "文档嵌套过深或内容过多"},  {"items.html", "文档嵌套过深或内容过多"},
        {"line.txt", tooLarge},          {"separators.txt", tooLarge},
        // Two hundred thousand line breaks: building the page alone passes a first screen's time.
        {"line.html", tooLarge},         {"breaks.html", document_judge::SlowText()},
        {"runs.rtf", tooLarge},          {"word.html", tooLarge},           {"breaks190k.html", document_judge::SlowText()},
        {"caption.html", "文档嵌套过深或内容过多"},
        // 1.6 MB of RTF of such words: building them alone passes a first screen's time.
        {"pieces.rtf", document_judge::SlowText()}, {"words.txt", tooLarge},
        {"pinyin.txt", ""},              {"emoji.html", ""},                {"accents.rtf", ""},
        {"sloppy.html", ""},             {"nested.html", ""},
        {"novel.txt", ""},               {"novel.html", ""},                {"novel.rtf", ""},
    };
    for (const auto& [name, reason] : cases) {
        SCOPED_TRACE(name);
        TFrmHtml v;
        std::string error;
        EXPECT_EQ(v.Navigate(x + name, &error), reason.empty());
        EXPECT_EQ(error, reason);
        if (reason.empty()) {
            layOut(v);
            EXPECT_TRUE(v.Document()->toPlainText().contains(QStringLiteral("格")));
        }
    }
}

// Pictures and style sheets come only from regular files inside the doc folder the document is in,
// however the name is written: never a device, a pipe, or a file elsewhere. A picture that cannot be
// shown shows the sign for a missing one, so the browser never loads the name itself (a pipe named by
// its full path would hang it).
TEST(DocumentViewer, ResourcesAreRegularFilesOfTheDocFolder) {
    namespace fs = std::filesystem;
    TempAppDir dir;
    TempAppDir outside;
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    dir.writeFile("doc/x/keep", "");
    ASSERT_TRUE(picture.save(qs(dir.path() + "doc/x/own.png")));
    ASSERT_TRUE(picture.save(qs(dir.path() + "doc/shared.png")));
    ASSERT_TRUE(picture.save(qs(outside.path() + "away.png")));
    const std::string x = dir.path() + "doc/x/";
    ASSERT_EQ(::mkfifo((x + "pipe.png").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", x + "zero.png");
    fs::create_symlink(outside.path() + "away.png", x + "away.png");
    fs::create_symlink(x + "own.png", x + "alias.png");
    dir.writeFile("doc/x/text.png", "no picture");
    ASSERT_EQ(::mkfifo((outside.path() + "pipe.png").c_str(), 0600), 0);
    const std::pair<std::string, bool> sources[] = {
        {"own.png", true},         {"alias.png", true},   {"../shared.png", true},     {"./../x/own.png", true},
        {"/dev/zero", false},      {"pipe.png", false},   {"zero.png", false},         {"away.png", false},
        {outside.path() + "away.png", false}, {"../../../" + outside.path() + "away.png", false},
        {"file://" + outside.path() + "away.png", false}, {"missing.png", false},
        {x + "pipe.png", false},   {outside.path() + "pipe.png", false},   {"text.png", false},
    };
    std::string html = "<html><head><link rel=stylesheet href=\"/dev/zero\"></head><body>";
    for (const auto& [src, shown] : sources) html += "<p><img src=\"" + src + "\"></p>";
    dir.writeFile("doc/x/a.html", html + "<p>格</p></body></html>");
    TFrmHtml v;
    ASSERT_TRUE(v.Navigate(x + "a.html"));
    showWhole(v);  // a single read of the device or the pipe would never end
    QTextDocument* doc = v.Browser->document();
    for (const auto& [src, shown] : sources) {
        SCOPED_TRACE(src);
        const QVariant r = doc->resource(QTextDocument::ImageResource, QUrl(qs(src)));
        ASSERT_EQ(r.userType(), QMetaType::QImage);
        EXPECT_EQ(r.value<QImage>().size() == picture.size(), shown);
    }
}

namespace {

document_work::Shape ShapeOf(const std::string& text, bool html) {
    QTextDocument d;
    d.setPageSize(QSizeF(0, 0));
    if (html) d.setHtml(qs(text));
    else d.setPlainText(qs(text));
    return document_work::Measure(d);
}

// The most times a piece of text may be repeated within the work bounds, read off the documents.
int MostWithinWork(const std::function<std::string(int)>& make, bool html) {
    const double one = ShapeOf(make(1), html).work, two = ShapeOf(make(2), html).work;
    const double step = std::max(two - one, 1.0);
    int n = std::max(1, static_cast<int>((std::min(text_bounds::MaxWork, text_bounds::MaxStepWork * 4) - one) / step) + 1);
    while (n > 1 && !document_work::WorkWithin(ShapeOf(make(n), html))) --n;
    while (document_work::WorkWithin(ShapeOf(make(n + 1), html))) ++n;
    return n;
}

}  // namespace

// At each bound of the filters a file passes them; just past it, it is refused with the message that
// states the bounds.
TEST(DocumentViewer, JustPastEachBoundIsRefusedWithTheBounds) {
    using namespace text_bounds;
    TempAppDir dir;
    const std::string x = dir.path() + "doc/x/";
    const std::string tooLarge = "文件过大（" + LimitsText() + "）";
    // Lines of 40 characters, to exactly the most characters.
    const std::string line = "abcdefghi abcdefghi abcdefghi abcdefghi";
    const std::string characters = repeated(line + "\n", MaxCharacters / 40 - 1) + line + "a";
    auto runs = [](int n) {
        std::string s = "{\\rtf1 ";
        for (int i = 0; i < n; ++i) s += (i % 2 ? "{\\b ab }" : "{\\i ab }") + std::string(i % 5000 == 4999 ? "\\par " : "");
        return s + "}";
    };
    // Paragraphs of words of 5,000 letters: each adds to the work of the whole layout.
    auto longWords = [](int n) { return repeated(repeated(std::string(5000, 'a') + " ", 9) + "\n", n); };
    const int most = MostWithinWork(longWords, false);
    // A table is laid out at once: all it holds counts in one step.
    auto table = [](int n) {
        return "<table><tr><td>" + repeated("<p>" + repeated(std::string(5000, 'a') + " ", 9) + "</p>", n) + "</td></tr></table>";
    };
    const int mostInTable = MostWithinWork(table, true);
    ASSERT_FALSE(document_work::WorkWithin(ShapeOf(longWords(most + 1), false)));
    EXPECT_GT(ShapeOf(longWords(most + 1), false).work, MaxWork);
    EXPECT_GT(ShapeOf(table(mostInTable + 1), true).step, MaxStepWork);
    struct Row {
        const char* bound;
        std::string at, past;
        std::string reason = "";
        const char* name = "a.txt";
        // Shown at the bound, or refused by the judge: the work a step may ask of the layout is beyond
        // what the window can lay out within its time, and so are two hundred thousand paragraphs.
        bool slowAt = false;
    };
    const Row rows[] = {
        {"characters", characters, characters + "a"},
        {"lines", std::string(MaxLines - 1, '\n'), std::string(MaxLines, '\n'), "", "a.txt", true},
        {"a paragraph", repeated("abcdefghi ", MaxParagraph / 10), repeated("abcdefghi ", MaxParagraph / 10) + "a"},
        {"a word", std::string(MaxWord, 'a'), std::string(MaxWord + 1, 'a')},
        {"a word's pieces", "{\\rtf1 " + repeated("{\\b a}{\\i b}", MaxWordPieces / 2) + "}",
         "{\\rtf1 " + repeated("{\\b a}{\\i b}", MaxWordPieces / 2) + "{\\b c}}", "", "a.rtf"},
        {"format runs", runs(MaxRuns), runs(MaxRuns + 1), "", "a.rtf"},
        {"the work of the layout", longWords(most), longWords(most + 1)},
        {"the work of a step", table(mostInTable), table(mostInTable + 1), "文档嵌套过深或内容过多", "a.html", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bound);
        TFrmHtml v;
        std::string error;
        dir.writeFile("doc/x/" + std::string(row.name), row.at);
        EXPECT_EQ(v.Navigate(x + row.name, &error), !row.slowAt) << error;
        if (row.slowAt) {
            EXPECT_EQ(error, document_judge::SlowText());
        }
        dir.writeFile("doc/x/" + std::string(row.name), row.past);
        EXPECT_FALSE(v.Navigate(x + row.name, &error));
        EXPECT_EQ(error, row.reason.empty() ? tooLarge : row.reason);
    }
}


// A document whose real layout passes the time, or whose pictures would take too much memory at the
// size they are shown, is refused with the message that says what the viewer refuses: a table of 600
// rows of 100 cells, laid out for seconds, and 30 photos shown large.
TEST(DocumentViewer, ADocumentWhoseLayoutPassesTheTimeIsRefused) {
    TempAppDir dir;
    const std::string x = dir.path() + "doc/x/";
    std::string rows;
    for (int r = 0; r < 600; ++r) rows += "<tr>" + repeated("<td>x</td>", 100) + "</tr>";
    dir.writeFile("doc/x/table.html", "<table>" + rows + "</table>");
    // 30 pictures of 4000 x 3000 shown at 2000 x 1500 would take 360 MB decoded.
    {
        QImage photo(4000, 3000, QImage::Format_RGB32);
        photo.fill(Qt::darkCyan);
        std::string page;
        for (int i = 0; i < 30; ++i) {
            const std::string name = "photo" + std::to_string(i) + ".jpg";
            ASSERT_TRUE(photo.save(qs(x + name)));
            page += "<img src=\"" + name + "\" width=2000 height=1500>";
        }
        dir.writeFile("doc/x/photos.html", page);
    }
    for (const auto& [name, message] : {std::pair<const char*, std::string>{"table.html", document_judge::SlowText()},
                                        {"photos.html", document_judge::PicturesText()}}) {
        SCOPED_TRACE(name);
        TFrmHtml v;
        std::string error;
        EXPECT_FALSE(v.Navigate(x + name, &error));
        EXPECT_EQ(error, message);
    }
    EXPECT_NE(document_judge::SlowText().find("表格"), std::string::npos);
}

// The browser lays a document out at the width it was judged at, or at the page's when that is wider
// (fewer lines, never more work): made narrower, the viewer keeps the judged width, so a narrow window
// never asks the layout for more than the judge allowed (five cells 5 % wide holding words of 5,000
// letters would break them a letter or two a line); made wider, the text follows it.
TEST(DocumentViewer, APageIsNeverLaidOutNarrowerThanItWasJudged) {
    TempAppDir dir;
    const std::string x = dir.path() + "doc/x/";
    dir.writeFile("doc/x/cells.html", "<table><tr>" + repeated("<td width=\"5%\">" + std::string(5000, 'a') + "</td>", 5) + "</tr></table>");
    TFrmHtml v;
    v.resize(900, 500);
    ASSERT_TRUE(v.Navigate(x + "cells.html"));
    v.show();
    QApplication::processEvents();
    const int judged = v.LaidOutWidth();
    EXPECT_GT(judged, 700);
    const QTextDocument* shown = v.Document();
    v.resize(300, v.height());
    QApplication::processEvents();
    EXPECT_EQ(v.LaidOutWidth(), judged);
    EXPECT_EQ(v.Document()->pageSize().width(), judged);
    v.resize(1200, v.height());
    QApplication::processEvents();
    EXPECT_EQ(v.LaidOutWidth(), v.Browser->viewport()->width());
    EXPECT_GT(v.LaidOutWidth(), judged);
    EXPECT_EQ(v.Document(), shown);
    v.close();
}

// While the browser lays out a long text a step at a time, a click and a close are acted on between
// the steps, not once the layout is over: two hundred thousand short lines take the layout more steps
// than the events wait for.
TEST(DocumentViewer, AClickAndACloseDuringALargeTextAreActedOn) {
    TempAppDir dir;
    std::string text;
    for (int i = 0; i < 200000; ++i) text += (i ? "\n行" : "行") + std::to_string(i);
    dir.writeFile("doc/x/lines.txt", text);
    TFrmHtml v;
    std::string error;
    ASSERT_TRUE(v.Navigate(dir.path() + "doc/x/lines.txt", &error)) << error;
    v.show();
    QApplication::processEvents();
    const QTextBlock last = v.Browser->document()->lastBlock();
    auto laidOutToTheEnd = [&] { return last.layout() && last.layout()->lineCount() > 0; };
    ASSERT_FALSE(laidOutToTheEnd());
    // A click below the scroll bar's handle pages down; the window's close box closes it.
    QScrollBar* bar = v.Browser->verticalScrollBar();
    const QPoint below(bar->width() / 2, bar->height() - 4);
    QApplication::postEvent(bar, new QMouseEvent(QEvent::MouseButtonPress, below, bar->mapToGlobal(below), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QApplication::postEvent(bar, new QMouseEvent(QEvent::MouseButtonRelease, below, bar->mapToGlobal(below), Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    QApplication::processEvents();
    EXPECT_GT(bar->value(), 0);
    EXPECT_FALSE(laidOutToTheEnd());
    QApplication::postEvent(&v, new QCloseEvent);
    QApplication::processEvents();
    EXPECT_FALSE(v.isVisible());
    EXPECT_FALSE(laidOutToTheEnd());
}

namespace {

// A phone's photo as an album holds it: 4000 x 3000 pixels in a JPEG of quality 70 (about 520 KB).
const QByteArray& albumPhoto() {
    static const QByteArray bytes = Encoded(PhotoLike(QSize(4000, 3000)), "JPEG", 70);
    return bytes;
}

}  // namespace

// A photo album: 64 photos of 4000 x 3000, each shown 120 pixels wide. The text comes first, every
// photo's box reserved at the size it is shown and none decoded; then the photos come in, each decoded
// once at that size, within the bound of the pictures' memory, and the text never moves.
TEST(DocumentViewer, APhotoAlbumShowsItsTextFirstAndItsPhotosAsTheyCome) {
    TempAppDir dir;
    std::string page = "<h1>相册</h1>";
    for (int i = 0; i < 64; ++i) {
        const std::string name = "photo" + std::to_string(i) + ".jpg";
        dir.writeFile("doc/x/" + name, albumPhoto().toStdString());
        page += "<p>第" + std::to_string(i + 1) + "张<img src=\"" + name + "\" width=120></p>";
    }
    dir.writeFile("doc/x/album.html", page);
    TFrmHtml v;
    ASSERT_TRUE(v.Navigate(dir.path() + "doc/x/album.html"));
    EXPECT_EQ(v.Judged().pictureFiles, 64);
    EXPECT_EQ(v.Judged().pictureBytes, 64LL * 120 * 90 * 4);
    // The sizes of the pictures the document holds for the photos' names.
    auto sizes = [&] {
        std::map<std::pair<int, int>, int> seen;
        for (int i = 0; i < 64; ++i) {
            const QImage p = v.Document()->resource(QTextDocument::ImageResource, QUrl(qs("photo" + std::to_string(i) + ".jpg"))).value<QImage>();
            ++seen[{p.width(), p.height()}];
        }
        return seen;
    };
    QObject guard;
    std::map<std::pair<int, int>, int> atFirstScreen;
    qreal heightAtFirstScreen = 0;
    bool in = false;
    QObject::connect(&v, &TFrmHtml::FirstScreen, &guard, [&] {
        atFirstScreen = sizes();
        heightAtFirstScreen = v.Document()->documentLayout()->documentSize().height();
    });
    QObject::connect(&v, &TFrmHtml::PicturesIn, &guard, [&] { in = true; });
    v.show();
    while (!in) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    using Sizes = std::map<std::pair<int, int>, int>;
    EXPECT_EQ(atFirstScreen, (Sizes{{{1, 1}, 64}}));
    EXPECT_EQ(sizes(), (Sizes{{{120, 90}, 64}}));
    ASSERT_NE(v.Pictures(), nullptr);
    EXPECT_EQ(v.Pictures()->Done(), 64);
    EXPECT_LE(v.Judged().pictureBytes, document_pictures::MaxBytes);
    EXPECT_EQ(v.Document()->documentLayout()->documentSize().height(), heightAtFirstScreen);
    v.close();
}

// A link followed while a picture of the page left is still being decoded: the page it leads to is
// shown with that decoding still held, since nothing on the window's thread waits for it; once let
// go, the decoding gives up, and the pictures of a page shown later come in as ever.
TEST(DocumentViewer, FollowingALinkNeverWaitsForThePicturesBeingDecoded) {
    TempAppDir dir;
    const std::string x = dir.path() + "doc/x/";
    dir.writeFile("doc/x/photo.jpg", Encoded(PhotoLike(QSize(800, 600)), "JPEG", 70).toStdString());
    dir.writeFile("doc/x/a.html", "<p>首篇<img src=\"photo.jpg\" width=120></p>");
    dir.writeFile("doc/x/b.html", "<p>第二篇</p>");
    // Every decoding waits here until the test lets it go; shared with it, as a decoding given up may
    // leave the hold after the test has ended. The bound only turns a hang of a window that waits for
    // the decoding into a failure.
    struct Latch {
        std::mutex mutex;
        std::condition_variable changed;
        int held = 0;
        bool released = false, boundPassed = false;
    };
    auto latch = std::make_shared<Latch>();
    document_pictures::Decoder::SetDecodeHold([latch] {
        std::unique_lock lock(latch->mutex);
        ++latch->held;
        latch->changed.notify_all();
        if (!latch->changed.wait_for(lock, std::chrono::seconds(60), [&] { return latch->released; })) latch->boundPassed = true;
    });
    struct Restore {
        ~Restore() { document_pictures::Decoder::SetDecodeHold({}); }
    } restore;
    auto stillHeld = [&] {
        const std::lock_guard lock(latch->mutex);
        return latch->held > 0 && !latch->released && !latch->boundPassed;
    };

    TFrmHtml v;
    ASSERT_TRUE(v.Navigate(x + "a.html"));
    v.show();
    while (!v.Pictures()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    {
        std::unique_lock lock(latch->mutex);
        latch->changed.wait(lock, [&] { return latch->held > 0; });
    }
    QObject guard;
    bool heldWhenShown = false;
    QObject::connect(&v, &TFrmHtml::Shown, &guard, [&] { heldWhenShown = stillHeld(); });
    emit v.Browser->anchorClicked(QUrl(QStringLiteral("b.html")));
    settle(v);
    EXPECT_EQ(v.Document()->toPlainText(), QStringLiteral("第二篇"));
    EXPECT_TRUE(heldWhenShown);
    EXPECT_TRUE(stillHeld());

    {
        const std::lock_guard lock(latch->mutex);
        latch->released = true;
        latch->changed.notify_all();
    }
    bool in = false;
    QObject::connect(&v, &TFrmHtml::PicturesIn, &guard, [&] { in = v.Pictures() && v.Pictures()->Finished(); });
    emit v.Browser->anchorClicked(QUrl(QStringLiteral("a.html")));
    settle(v);
    while (!in) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(v.Document()->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("photo.jpg"))).value<QImage>().size(), QSize(120, 90));
    v.close();
}

// Ctrl+P prints the document shown, a page or a PDF, through the print dialog, which offers a PDF
// file where no printer is installed; a dialog cancelled prints nothing.
TEST(DocumentViewer, CtrlPPrintsTheDocumentShown) {
    TempAppDir dir;
    dir.writeFile("doc/x/a.html", "<h1>星曜</h1>" + repeated("<p>" + kSentence + "</p>", 80));
    auto fake = std::make_shared<FakeUiDialogs>();
    setDialogs(fake);
    const std::string out = dir.path() + "printed.pdf";
    for (const std::string& path : {dir.path() + "doc/x/a.html", builtProgramDir() + "doc/紫斗知识/十干四化表.pdf"}) {
        SCOPED_TRACE(path);
        TFrmHtml v;
        ASSERT_TRUE(v.Navigate(path));
        v.show();
        QApplication::processEvents();
        std::remove(out.c_str());
        fake->printAnswer = false;
        auto* shortcut = v.findChild<QShortcut*>();
        ASSERT_NE(shortcut, nullptr);
        EXPECT_EQ(shortcut->key(), QKeySequence(QKeySequence::Print));
        auto press = [&] {
            QShortcutEvent event(QKeySequence::Print, false);
            QApplication::sendEvent(shortcut, &event);
        };
        press();
        EXPECT_FALSE(std::filesystem::exists(out));
        fake->printAnswer = true;
        fake->printChoice = [&](QPrinter& p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(qs(out));
        };
        press();
        QPdfDocument printed;
        ASSERT_EQ(printed.load(qs(out)), QPdfDocument::Error::None);
        ASSERT_GE(printed.pageCount(), 1);
        // Its first page holds the document: ink on it, the page's words among it.
        const QImage first = printed.render(0, QSize(300, 420));
        int ink = 0;
        for (int y = 0; y < first.height(); ++y)
            for (int x = 0; x < first.width(); ++x) ink += qGray(first.pixel(x, y)) < 128;
        EXPECT_GT(ink, 200);
        if (path.ends_with(".html")) EXPECT_TRUE(printed.getAllText(0).text().contains(QStringLiteral("星曜")));
        v.close();
    }
    setDialogs(std::make_shared<FakeUiDialogs>());
}

// The print reads back as the page: the PDF's text layer gives every character of the document in
// order, never a radical for the ideograph sharing its glyph (用 as ⽤), digits and Latin kept, and a
// paragraph across a page break once; a page's picture is printed. A page in the browser's default
// face with a span in another, a rich text naming its faces, and a plain text.
TEST(DocumentViewer, ThePrintReadsBackAsThePage) {
    TempAppDir dir;
    const std::string words = "用斗一页人子女日月大 ABC123 office 子女后代 p.12";
    const std::string paragraph = kSentence + words + kSentence;
    QImage red(40, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    dir.writeFile("doc/x/红.png", Encoded(red, "PNG").toStdString());
    dir.writeFile("doc/x/a.html", "<h1>紫微斗数 ABC123</h1><img src=\"红.png\" width=\"200\" height=\"100\">" +
                                      repeated("<p>" + paragraph + "<span style=\"font-family:黑体\">" + words + "</span></p>", 60));
    dir.writeFile("doc/x/b.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset134 SimSun;}{\\f1\\fcharset134 SimHei;}}" +
                                     repeated("\\f0 " + RtfText(paragraph) + "\\f1 " + RtfText(words) + "\\par ", 60) + "}");
    dir.writeFile("doc/x/c.txt", repeated(paragraph + "\n", 60));
    auto fake = std::make_shared<FakeUiDialogs>();
    setDialogs(fake);
    const std::string out = dir.path() + "printed.pdf";
    fake->printAnswer = true;
    fake->printChoice = [&](QPrinter& p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(qs(out));
    };
    for (const char* name : {"a.html", "b.rtf", "c.txt"}) {
        SCOPED_TRACE(name);
        TFrmHtml v;
        ASSERT_TRUE(v.Navigate(dir.path() + "doc/x/" + name));
        showWhole(v);
        v.Print();
        EXPECT_EQ(fake->texts().back(), "已打印到文件：" + out);
        QPdfDocument printed;
        ASSERT_EQ(printed.load(qs(out)), QPdfDocument::Error::None);
        ASSERT_GT(printed.pageCount(), 1);
        const QString text = AllText(printed);
        EXPECT_EQ(Radicals(text), QString());
        const QString page = v.Document()->toPlainText().remove(QChar::ObjectReplacementCharacter);
        EXPECT_EQ(FirstDifference(WithoutBlanks(text), WithoutBlanks(page)), "");
        // The text keeps off the paper's edges (2 cm is 56.7 points).
        const QRectF inked = printed.getAllText(0).boundingRectangle();
        EXPECT_GE(inked.left(), 56) << inked.left();
        EXPECT_GE(inked.top(), 56) << inked.top();
        const QImage first = printed.render(0, QSize(210, 297));
        int reds = 0;
        for (int y = 0; y < first.height(); ++y)
            for (int x = 0; x < first.width(); ++x) {
                const QRgb c = first.pixel(x, y);
                reds += qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80;
            }
        EXPECT_EQ(reds > 0, std::string(name) == "a.html") << reds;
        v.close();
    }
    setDialogs(std::make_shared<FakeUiDialogs>());
}

// A link followed while another is still judged takes its place: the later one shows.
TEST(DocumentViewer, TheLastLinkFollowedIsTheOneShown) {
    TempAppDir dir;
    const std::string x = dir.path() + "doc/x/";
    dir.writeFile("doc/x/a.html", "<p>首篇</p>");
    dir.writeFile("doc/x/long.html", repeated("<p>" + repeated(kSentence, 10) + "</p>", 3000));
    dir.writeFile("doc/x/b.html", "<p>第二篇</p>");
    TFrmHtml v;
    ASSERT_TRUE(v.Navigate(x + "a.html"));
    v.show();
    QApplication::processEvents();
    emit v.Browser->anchorClicked(QUrl(QStringLiteral("long.html")));
    emit v.Browser->anchorClicked(QUrl(QStringLiteral("b.html")));
    EXPECT_TRUE(v.Following());
    settle(v);
    EXPECT_EQ(v.Document()->toPlainText(), QStringLiteral("第二篇"));
    EXPECT_EQ(v.Path(), ss(QFileInfo(qs(x + "b.html")).canonicalFilePath()));
    v.close();
}
