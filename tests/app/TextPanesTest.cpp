// The text panes' commands and the print window.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPdfDocument>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include <filesystem>

#include "app/PrintPreview.h"
#include "app/TextPanes.h"
#include "platform/FileWrite.h"
#include "platform/QtText.h"
#include "platform/RichTextFile.h"
#include "platform/Text.h"
#include "tests/app/MainWindowFixture.h"

namespace {

// Builds a one-path file-dialog answer for the fake to hand back; SaveAsNames shows filter 1 as
// the RTF choice and filter 2 as the plain-text choice.
FileChoice file(const std::string& path, int filterIndex = 1) {
    FileChoice c;
    c.paths = {path};
    c.filterIndex = filterIndex;
    return c;
}

// A print file of exactly n pages as the print window lays it out.
void writePages(const std::string& path, int n) {
    QPrinter printer(QPrinter::HighResolution);
    TFrmQuickRep rep;
    TFrmQuickRep::SetupPrinter(&printer);
    QTextCursor c(&rep.Redt);
    c.insertText("命宫开篇\n");
    int line = 0;
    // Grows the text ten lines at a time until the layout reaches n pages, which can overshoot by
    // most of a page.
    while (rep.PageCount(&printer) < n) {
        for (int k = 0; k < 10; ++k) c.insertText(QString("L%1 命宫紫微\n").arg(++line));
    }
    // Each pass cuts the text from the end of the second-to-last block to the document end, then
    // one more character, so the tail shrinks step by step until the count falls back to exactly
    // n.
    while (rep.PageCount(&printer) > n) {
        c.movePosition(QTextCursor::End);
        c.movePosition(QTextCursor::PreviousBlock, QTextCursor::KeepAnchor);
        c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        c.deletePreviousChar();
    }
    ASSERT_TRUE(rich_text_file::SaveRtf(path, rep.Redt));
}

}  // namespace

// A right click on each pane opens its own menu, worded as the program's menus are (粘帖 in all three),
// never the toolkit's standard menu with its own wording.
TEST_F(MainWindowTest, EachPanesRightClickMenu) {
    TFrmMain& w = start();
    // Expected captions in order, with "-" marking where a separator must sit.
    const QStringList reading = {"本命断语", "流年断语", "-", "查找", "替换", "-", "撤销", "复制", "粘帖", "剪切", "删除",
                                 "全选", "-", "设置选中文本", "-", "导入命稿", "另存为", "-", "打印选择文字", "打印全部"};
    const QStringList other = {"撤销", "-", "复制", "粘帖", "剪切", "删除", "全选", "-", "设置选中文本", "-", "另存为", "打印"};
    const struct {
        QTextEdit* pane;
        const char* menu;
        const QStringList& items;
    } panes[] = {{w.Redt, "PopTerav", reading}, {w.RedtPingYu, "PopPingYu", other}, {w.RedtParser, "PEdtScript", other}};
    for (const auto& p : panes) {
        SCOPED_TRACE(p.menu);
        // The pane must be visible for its menu to pop up and become the active popup.
        p.pane->window()->show();
        const QPoint at(20, 20);
        // The event position is in viewport coordinates; the global position is mapped from the
        // same point so the menu opens at the click.
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, p.pane->viewport()->mapToGlobal(at));
        QApplication::sendEvent(p.pane->viewport(), &click);
        QApplication::processEvents();
        auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->objectName().toStdString(), p.menu);
        QStringList items;
        // Separators become "-", so the joined string checks separator positions as well as
        // captions and order.
        for (QAction* a : shown->actions()) items << (a->isSeparator() ? QString("-") : a->text());
        EXPECT_EQ(items.join(QChar(' ')).toStdString(), p.items.join(QChar(' ')).toStdString());
        // Closing the menu lets the next pane's menu be found as the active popup.
        shown->hide();
    }
}

TEST(TextPanes, SaveAsNames) {
    const struct {
        const char* name;
        int filter;
        const char* file;
    } rows[] = {{"a", 1, "a.rtf"},       {"a", 2, "a.txt"},       {"a.txt", 2, "a.txt"},
                {"a.TXT", 2, "a.TXT"},   {"a.rtf", 1, "a.rtf"},   {"a.txt", 1, "a.txt.rtf"},
                {"命稿.Rtf", 1, "命稿.Rtf"}};
    // The extension is added only when the name lacks the chosen filter's own extension, compared
    // without case: "a.txt" under filter 1 becomes "a.txt.rtf", while "命稿.Rtf" is kept.
    for (const auto& r : rows) EXPECT_EQ(text_panes::SaveAsFileName(r.name, r.filter), r.file) << r.name;
}

TEST_F(MainWindowTest, PaneSaveImportAndTheirFailures) {
    QTextEdit pane;
    pane.setPlainText("命宫\n甲子");
    const std::string base = dir->path() + "out";

    fake->fileAnswers.push_back(file(base + ".txt", 2));
    ASSERT_TRUE(text_panes::SaveAs(&pane));
    std::string bytes;
    ASSERT_TRUE(file_write::readFile(base + ".txt", &bytes));
    // A text save turns line breaks into CR LF and writes GBK bytes, not UTF-8.
    EXPECT_EQ(bytes, text::utf8ToGbk("命宫\r\n甲子"));
    EXPECT_EQ(fake->texts().back(), "已保存！");

    fake->fileAnswers.push_back(file(base, 1));
    // No extension and filter 1, so ".rtf" is appended and the file must open with the RTF header.
    ASSERT_TRUE(text_panes::SaveAs(&pane));
    ASSERT_TRUE(file_write::readFile(base + ".rtf", &bytes));
    EXPECT_TRUE(bytes.rfind("{\\rtf1", 0) == 0);

    // A file that cannot be written is reported, never "已保存！".
    fake->calls.clear();
    // The folder does not exist, so the write fails.
    fake->fileAnswers.push_back(file(dir->path() + "missing/folder/x.rtf", 1));
    EXPECT_FALSE(text_panes::SaveAs(&pane));
    ASSERT_EQ(fake->texts().size(), 1u);
    EXPECT_NE(fake->texts()[0], "已保存！");

    // Import: the RTF file back with its text; a file that cannot be read gives the retry box.
    QTextEdit other;
    // Reads back the RTF written at base + ".rtf" above.
    fake->fileAnswers.push_back(file(base + ".rtf"));
    ASSERT_TRUE(text_panes::Import(&other));
    EXPECT_EQ(other.toPlainText(), pane.toPlainText());
    EXPECT_EQ(other.textCursor().position(), 0);  // shown from its start
    fake->calls.clear();
    fake->fileAnswers.push_back(file(dir->path() + "gone.rtf"));
    EXPECT_FALSE(text_panes::Import(&other));
    // The retry box is the second recorded call after the clear.
    ASSERT_EQ(fake->calls.size(), 2u);
    EXPECT_EQ(fake->calls[1].text, "导入文件出错,请重试一次");
    EXPECT_EQ(fake->calls[1].caption, "重试一次");
}

TEST_F(MainWindowTest, SelectionFont) {
    QTextEdit pane;
    pane.setPlainText("命宫紫微");
    text_panes::SetSelectionFont(&pane);
    // With no selection, the function returns before asking for a font.
    EXPECT_TRUE(fake->calls.empty()) << "no selection, no dialog";

    QTextCursor c = pane.textCursor();
    // Selects the third and fourth characters, positions 2 to 4.
    c.setPosition(2);
    c.setPosition(4, QTextCursor::KeepAnchor);
    pane.setTextCursor(c);
    FontSpec chosen;
    chosen.name = "Noto Sans CJK SC";
    chosen.size = 16;
    chosen.bold = true;
    chosen.color = 0x0000FF;  // red in BGR
    fake->fontAnswers.push_back(chosen);
    text_panes::SetSelectionFont(&pane);
    QTextCursor at(pane.document());
    // A cursor at position 3 reports the format of the character before it, index 2, which lies
    // inside the selection; position 1 reports index 0, outside it.
    at.setPosition(3);
    EXPECT_EQ(at.charFormat().foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(at.charFormat().fontWeight(), QFont::Bold);
    EXPECT_DOUBLE_EQ(at.charFormat().fontPointSize(), 16);
    at.setPosition(1);
    EXPECT_NE(at.charFormat().fontWeight(), QFont::Bold);
}

TEST_F(MainWindowTest, FindGoesForwardWithoutWrapping) {
    QTextEdit pane;
    pane.setPlainText("第一步大限：6-15岁\n正文\n第二步大限：16-25岁");
    // Spaces and the tab are trimmed from the search text; "大限" first starts at 3, after the three
    // characters of "第一步".
    ASSERT_TRUE(text_panes::FindNext(&pane, "  大限\t", {}));
    EXPECT_EQ(pane.textCursor().selectionStart(), 3);
    ASSERT_TRUE(text_panes::FindNext(&pane, "大限", {}));
    const int second = pane.textCursor().selectionStart();
    EXPECT_GT(second, 3);
    EXPECT_TRUE(fake->texts().empty());
    // The third search fails because there is no wrap back to the start, and only this failure
    // shows a message.
    EXPECT_FALSE(text_panes::FindNext(&pane, "大限", {}));
    EXPECT_EQ(fake->texts(), std::vector<std::string>{"找不到这个关键字！"});
    EXPECT_EQ(pane.textCursor().selectionStart(), second) << "the selection stays";
    // A search text of only spaces is empty after trimming, so it returns false with no message.
    EXPECT_FALSE(text_panes::FindNext(&pane, "  ", {}));
    EXPECT_EQ(fake->texts().size(), 1u) << "an empty search does nothing";

    // Whole words and case.
    pane.setPlainText("Ming mingming MING");
    pane.moveCursor(QTextCursor::Start);
    // "Ming" and "MING" differ in case, and "mingming" is not a whole word, so nothing matches.
    EXPECT_FALSE(text_panes::FindNext(&pane, "ming", QTextDocument::FindWholeWords | QTextDocument::FindCaseSensitively));
    pane.moveCursor(QTextCursor::Start);
    ASSERT_TRUE(text_panes::FindNext(&pane, "MING", QTextDocument::FindCaseSensitively));
    // "Ming " is 5 characters and "mingming " is 9, so "MING" starts at 14.
    EXPECT_EQ(pane.textCursor().selectionStart(), 14);
}

TEST_F(MainWindowTest, ReplaceAllGoesOnAfterTheInsertedText) {
    QTextEdit pane;
    pane.setPlainText("吉，吉凶，吉");
    pane.moveCursor(QTextCursor::Start);
    // Each search resumes after the inserted "大吉", so the 吉 inside a replacement is never replaced
    // again; three replacements are made.
    EXPECT_EQ(text_panes::Replace(&pane, "吉", "大吉", {}, true), 3);
    EXPECT_EQ(pane.toPlainText(), "大吉，大吉凶，大吉");
    // One replace stops after the first; empty texts do nothing and say nothing.
    pane.moveCursor(QTextCursor::Start);
    EXPECT_EQ(text_panes::Replace(&pane, "大吉", "吉", {}, false), 1);
    EXPECT_EQ(pane.toPlainText(), "吉，大吉凶，大吉");
    // A find text of only spaces returns 0.
    EXPECT_EQ(text_panes::Replace(&pane, " ", "x", {}, true), 0);
    // A replacement of only spaces also returns 0 and leaves the text unchanged.
    EXPECT_EQ(text_panes::Replace(&pane, "吉", " ", {}, true), 0);
    EXPECT_TRUE(fake->texts().empty());
}

TEST_F(MainWindowTest, HeadingMenusJumpToTheirHeading) {
    TFrmMain& w = start();
    // The first heading menu is filled before any cast; the decade menu stays empty until one.
    EXPECT_EQ(w.Menu_BenExplain->actions().size(), 10);
    EXPECT_EQ(w.Menu_BenExplain->actions()[0]->text(), "格局分析");
    EXPECT_TRUE(w.Menu_LiuExplain->actions().isEmpty()) << "no decades before a cast";

    QString text;
    // Two hundred filler lines on each side make the pane scroll to bring the heading to the top.
    for (int i = 0; i < 200; ++i) text += QString("第%1行\n").arg(i);
    text += "第二步大限：16-25岁\n";
    for (int i = 0; i < 200; ++i) text += QString("后%1行\n").arg(i);
    w.PageMain->setCurrentWidget(w.TabSheet2);
    w.Redt->setPlainText(text);
    QAction probe("第二步大限：16-25岁");
    // The action's data, not its caption, is the text searched for.
    probe.setData(QString("第二步大限"));
    w.HeadingMenuClick(&probe);
    QTextCursor c = w.Redt->textCursor();
    EXPECT_FALSE(c.hasSelection());
    EXPECT_EQ(c.block().text(), "第二步大限：16-25岁");
    // The block under a point near the viewport's top-left corner is the pane's top line.
    EXPECT_EQ(w.Redt->cursorForPosition(QPoint(4, 4)).block().text(), "第二步大限：16-25岁")
        << "the heading is the pane's top line";

    // After a cast the decade menu holds the child limit and ten decades.
    w.EdtName->setText("甲");
    w.EdtYear->setText("1990");
    w.BtnpaiClick();
    ASSERT_TRUE(w.bChartValid);
    std::vector<std::string> lines;
    // Index 0 is the child limit, so index 3 is the third decade.
    TeravEx->ListDecades(lines);
    ASSERT_EQ(lines.size(), 11u) << "the child limit and ten decades";
    ASSERT_EQ(w.Menu_LiuExplain->actions().size(), 11);
    EXPECT_TRUE(w.Menu_LiuExplain->actions()[0]->text().startsWith("童限"));
    EXPECT_EQ(w.Menu_LiuExplain->actions()[0]->data().toString(), "1岁流年:");
    EXPECT_EQ(w.Menu_LiuExplain->actions()[3]->data().toString(), "第三步大限");
}

TEST_F(MainWindowTest, PrintSelectionGoesThroughThePrintFile) {
    TFrmMain& w = start();
    w.Redt->setPlainText("命宫：紫微\n财帛：武曲");
    EXPECT_FALSE(w.PrintRichText(w.Redt, false));
    EXPECT_EQ(fake->texts(), std::vector<std::string>{"请先选择要打印的文字！"});

    std::string shown;
    // The hook runs in place of showing the print window; it loads the print file and records the
    // report text the window would show.
    modal::setHook("FrmPrint", [&](QDialog* d) {
        auto* p = static_cast<TFrmPrint*>(d);
        p->FormActivate();
        shown = ss(p->report()->Redt.toPlainText());
        return QDialog::Accepted;
    });
    QTextCursor c = w.Redt->textCursor();
    // "命宫：" is three characters, so positions 3 to 5 select "紫微".
    c.setPosition(3);
    c.setPosition(5, QTextCursor::KeepAnchor);
    w.Redt->setTextCursor(c);
    ASSERT_TRUE(w.PrintRichText(w.Redt, false));
    EXPECT_EQ(shown, "紫微");
    EXPECT_EQ(QApplication::clipboard()->text(), "紫微");
    EXPECT_TRUE(std::filesystem::exists(dir->dat("prt_temp.rtf")));
    // With true, the whole pane is printed, not only the selection.
    ASSERT_TRUE(w.PrintRichText(w.Redt, true));
    EXPECT_EQ(shown, "命宫：紫微\n财帛：武曲");
}

TEST_F(MainWindowTest, PrintWindowZoomPagesAndRange) {
    const std::string path = dir->dat("prt_temp.rtf");
    // Builds a print file that the print window lays out as exactly three pages.
    writePages(path, 3);
    TFrmPrint p;
    p.printFile = path;
    p.FormActivate();
    EXPECT_EQ(p.zoom(), 100);
    EXPECT_EQ(p.pageCount(), 3);
    EXPECT_EQ(ss(p.TxtShow->text()), "第1页，共3页 ");
    // Three forward steps from page 1 would reach page 4; the count stops at the last page, 3.
    for (int i = 0; i < 3; ++i) p.ToolButton5Click();
    EXPECT_EQ(ss(p.TxtShow->text()), "第3页，共3页 ");
    p.ToolButton4Click();
    EXPECT_EQ(p.currentPage(), 2);

    // Nine zoom-out steps of 10 take 100 down to 10, and a tenth step stays at 10.
    for (int i = 0; i < 9; ++i) p.ToolButton2Click();
    EXPECT_EQ(p.zoom(), 10);
    p.ToolButton2Click();
    EXPECT_EQ(p.zoom(), 10);
    // Eighteen zoom-in steps take 10 up to 190; two more stop at 200 instead of reaching 210.
    for (int i = 0; i < 18; ++i) p.ToolButton1Click();
    EXPECT_EQ(p.zoom(), 190);
    p.ToolButton1Click();
    p.ToolButton1Click();
    EXPECT_EQ(p.zoom(), 200);

    // A range that ends before it starts, or starts below 1, prints nothing.
    const std::string pdf = dir->path() + "out.pdf";
    // PDF output lets the printed pages be checked without a printer.
    p.printer()->setOutputFormat(QPrinter::PdfFormat);
    p.printer()->setOutputFileName(qs(pdf));
    EXPECT_FALSE(p.ApplyPrintRange(3, 2, 1));
    EXPECT_FALSE(p.ApplyPrintRange(0, 1, 1));
    // Both bad ranges give the same message, and no file is written.
    EXPECT_EQ(fake->texts(), (std::vector<std::string>(2, "页码选择错误：结束页码必须大于开始页码，并且页码要大于0！")));
    EXPECT_FALSE(std::filesystem::exists(pdf));

    // Pages 2 to 2: one page, the second one's text.
    ASSERT_TRUE(p.ApplyPrintRange(2, 2, 1));
    QPdfDocument doc;
    ASSERT_EQ(doc.load(qs(pdf)), QPdfDocument::Error::None);
    ASSERT_EQ(doc.pageCount(), 1);
    QString onPage = doc.getAllText(0).text();
    // The second page holds only filler lines, so the opening line, on page 1, is absent.
    EXPECT_TRUE(onPage.contains("命宫紫微"));
    EXPECT_FALSE(onPage.contains("命宫开篇"));

    // A fresh window prints every page; to a file, 打印 goes through the print dialog first.
    TFrmPrint all;
    all.printFile = path;
    all.FormActivate();
    all.printer()->setOutputFormat(QPrinter::PdfFormat);
    all.printer()->setOutputFileName(qs(pdf));
    // The fake accepts the print dialog, so printing goes ahead.
    fake->printAnswer = true;
    all.ToolBtoPrtClick();
    ASSERT_EQ(doc.load(qs(pdf)), QPdfDocument::Error::None);
    // The same PDF path is rewritten, now with all three pages.
    EXPECT_EQ(doc.pageCount(), 3);
    EXPECT_TRUE(doc.getAllText(0).text().contains("命宫开篇"));
}
