// The period reading in the main window: after a cast each line of the decade heading menu brings its
// heading to the top of the reading pane.
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextEdit>

#include "tests/app/MainWindowFixture.h"

TEST_F(MainWindowTest, DecadeMenuScrollsToEachPeriodHeading) {
    TFrmMain& w = start();
    w.EdtName->setText("甲");
    w.EdtYear->setText("1990");
    w.BtnpaiClick();
    ASSERT_TRUE(w.bChartValid);
    w.PageMain->setCurrentWidget(w.TabSheet2);
    const QList<QAction*> items = w.Menu_LiuExplain->actions();
    ASSERT_EQ(items.size(), 11);
    for (QAction* item : items) {
        SCOPED_TRACE(item->text().toStdString());
        w.HeadingMenuClick(item);
        const QString key = item->data().toString();
        const QTextBlock top = w.Redt->cursorForPosition(QPoint(4, 4)).block();
        EXPECT_TRUE(top.text().contains(key)) << top.text().toStdString();
        EXPECT_TRUE(w.Redt->textCursor().block().text().contains(key));
    }
}
