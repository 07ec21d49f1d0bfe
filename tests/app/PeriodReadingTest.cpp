// The period reading in the main window: after a cast each line of the decade heading menu brings its
// heading to the top of the reading pane; the reading's colours stand on the pane's ground.
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <set>

#include "chart/DrawStyle.h"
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

// Every colour the reading writes (the black text, the blue headings, the red of the patterns and the
// years) stands at 4.5:1 or more on the pane's default ground (208, 204, 192).
TEST_F(MainWindowTest, ReadingColoursStandOnThePanesDefaultGround) {
    TFrmMain& w = castWorked();
    const QColor ground = w.Redt->palette().color(QPalette::Base);
    ASSERT_EQ(ground, QColor(208, 204, 192));
    auto luminance = [](const QColor& c) { return draw_style::Luminance(Rgb(c.red(), c.green(), c.blue())); };
    std::set<QRgb> colours;
    for (QTextBlock b = w.Redt->document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            colours.insert(f.foreground().style() == Qt::NoBrush ? w.Redt->palette().color(QPalette::Text).rgb()
                                                                 : f.foreground().color().rgb());
        }
    EXPECT_GE(colours.size(), 3u);  // black, blue and red at least
    for (QRgb c : colours) {
        const double a = luminance(QColor(c)), b = luminance(ground);
        EXPECT_GE((std::max(a, b) + 0.05) / (std::min(a, b) + 0.05), 4.5) << QColor(c).name().toStdString();
    }
}
