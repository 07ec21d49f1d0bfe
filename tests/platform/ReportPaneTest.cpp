#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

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
