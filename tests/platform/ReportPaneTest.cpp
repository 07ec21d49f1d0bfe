#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QPointer>
#include <QTextEdit>

#include <memory>

#include "platform/QtReportPane.h"

// Both panes follow the old Lines.Add model: each line break starts a paragraph.
TEST(ReportPane, LinesAddModel) {
    QTextEdit edit;
    QtReportPane qt(&edit);
    RecordingReportPane rec;
    for (ReportPane* p : {static_cast<ReportPane*>(&qt), static_cast<ReportPane*>(&rec)}) {
        p->addLine("命主：甲子");
        p->addLine("a\r\nb");
        p->addLine("c\r\n");
        p->addLine("");
        EXPECT_EQ(p->lines(), (std::vector<std::string>{"命主：甲子", "a", "b", "c", "", ""}));
        EXPECT_EQ(p->text(), "命主：甲子\r\na\r\nb\r\nc\r\n\r\n");
        p->clear();
        EXPECT_TRUE(p->lines().empty());
    }
}

TEST(ReportPane, AttributesStayUntilChanged) {
    QTextEdit edit;
    QtReportPane qt(&edit);
    RecordingReportPane rec;
    for (ReportPane* p : {static_cast<ReportPane*>(&qt), static_cast<ReportPane*>(&rec)}) {
        p->setDefaultAttributes(PaneAttributes{});
        p->setInsertColor(0xFF0000);  // blue in BGR
        p->setInsertBold(true);
        p->addLine("性格");
        p->addLine("正文");
        EXPECT_EQ(p->insertAttributes().color, 0xFF0000u);
        EXPECT_TRUE(p->insertAttributes().bold);
    }
    ASSERT_EQ(rec.rows.size(), 2u);
    EXPECT_TRUE(rec.rows[1].attr.bold);
    QTextCursor c(edit.document()->lastBlock());
    c.movePosition(QTextCursor::EndOfBlock);
    EXPECT_EQ(c.charFormat().foreground().color(), QColor(0, 0, 255));
    EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold);
}

// The report keeps the face the user chose for the pane instead of a fixed one.
TEST(ReportPane, ReportWritesInThePanesOwnFace) {
    QTextEdit edit;
    edit.setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 12));
    QtReportPane pane(&edit);
    pane.clear();
    PaneAttributes a = pane.insertAttributes();
    EXPECT_EQ(a.fontName, "Noto Sans CJK SC");
    EXPECT_EQ(a.size, 12);
    pane.setDefaultAttributes(a);
    pane.addLine("格局分析");
    QTextCursor c(edit.document()->lastBlock());
    c.movePosition(QTextCursor::EndOfBlock);
    EXPECT_EQ(c.charFormat().fontFamilies().toStringList().value(0), QStringLiteral("Noto Sans CJK SC"));
}

// Lines added to a cleared pane leave the caret at the start, so the pane shows the report's top and
// a search starts there; a caret the user placed stays put.
TEST(ReportPane, AddingLinesLeavesTheCaret) {
    QTextEdit edit;
    QtReportPane pane(&edit);
    pane.clear();
    for (int i = 0; i < 40; ++i) pane.addLine("命宫第" + std::to_string(i) + "行");
    EXPECT_EQ(edit.textCursor().position(), 0);
    EXPECT_FALSE(edit.document()->find(QStringLiteral("命宫"), edit.textCursor().position()).isNull());

    QTextCursor c = edit.textCursor();
    c.setPosition(5);
    c.setPosition(8, QTextCursor::KeepAnchor);
    edit.setTextCursor(c);
    pane.addLine("末行");
    EXPECT_EQ(edit.textCursor().anchor(), 5);
    EXPECT_EQ(edit.textCursor().position(), 8);
}

// In a batch the lines go into a document the edit does not show yet; at the end the edit shows it,
// with the caret the report asked for and nothing for the user to undo. The pane deletes each document
// it built once the edit shows the next, and its last one when it goes, leaving the edit one of its own.
TEST(ReportPane, ABatchIsShownWholeAtItsEnd) {
    QTextEdit edit;
    QtReportPane pane(&edit);
    pane.addLine("上一次的解析");
    {
        ReportPane::Batch whole(&pane);
        pane.clear();
        pane.addLine("命宫");
        pane.addLine("财帛\r\n官禄");
        pane.setCaret(3);
        EXPECT_TRUE(edit.document()->isEmpty());
        EXPECT_EQ(pane.lines(), (std::vector<std::string>{"命宫", "财帛", "官禄"}));
    }
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("命宫\n财帛\n官禄"));
    EXPECT_EQ(edit.textCursor().position(), 3);
    EXPECT_FALSE(edit.document()->isUndoAvailable());
    std::vector<QPointer<QTextDocument>> built;
    for (int i = 0; i < 3; ++i) {
        {
            ReportPane::Batch whole(&pane);
            pane.clear();
            pane.addLine("第" + std::to_string(i) + "次");
        }
        built.emplace_back(edit.document());
    }
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("第2次"));
    EXPECT_TRUE(built[0].isNull());
    EXPECT_TRUE(built[1].isNull());
    EXPECT_FALSE(built[2].isNull());
    ReportPane::Batch none(nullptr);
}

TEST(ReportPane, ThePaneDeletesTheDocumentsItBuilt) {
    QPointer<QTextDocument> last;
    QTextEdit edit;
    auto pane = std::make_unique<QtReportPane>(&edit);
    {
        ReportPane::Batch whole(pane.get());
        pane->addLine("命宫");
    }
    last = edit.document();
    pane.reset();
    EXPECT_TRUE(last.isNull());
    ASSERT_NE(edit.document(), nullptr);
    edit.setPlainText(QStringLiteral("财帛"));
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("财帛"));
    // An edit deleted before the pane leaves it its documents to delete.
    auto gone = std::make_unique<QTextEdit>();
    QtReportPane outliving(gone.get());
    {
        ReportPane::Batch whole(&outliving);
        outliving.addLine("官禄");
    }
    last = gone->document();
    gone.reset();
    EXPECT_FALSE(last.isNull());
}
