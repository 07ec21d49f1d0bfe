// The main road: type a birth date, cast, see the picture change, close.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTextEdit>

#include "app/ChartImage.h"
#include "platform/QtImageCanvas.h"
#include "tests/app/MainWindowFixture.h"

namespace {
int nonWhitePixels(const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2)
            if ((img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) ++n;
    return n;
}
}  // namespace

TEST_F(MainWindowTest, TypeCastSeeThePictureAndClose) {
    {
        IniFile ini = zdinit();
        ini.WriteInteger("window", "width", 780);
        ini.WriteInteger("window", "height", 560);
    }
    TFrmMain& w = start();
    EXPECT_LE(w.Img->width(), 1);  // nothing drawn before the first cast

    w.EdtName->setText("甲");
    w.EdtYear->setText("1990");
    w.CboM->setCurrentIndex(4);
    w.CboD->setCurrentIndex(0);
    w.CboH->setCurrentIndex(8);
    w.CboMinute->setCurrentIndex(5);
    w.BtnpaiClick();
    ASSERT_TRUE(fake->texts().empty()) << fake->texts().front();
    ASSERT_TRUE(w.bChartValid);
    EXPECT_EQ(TeravEx->person.name, "甲");
    EXPECT_EQ(TeravEx->person.date[0], 1990);
    // The picture has the engine's size and shows the chart.
    const QImage& img = w.Img->Canvas()->image();
    EXPECT_EQ(w.Img->size(), img.size());
    EXPECT_EQ(img.width(), TeravEx->chartWidth);
    EXPECT_GT(nonWhitePixels(img), 500);
    // 1990-05-01 08:05: 庚午 year, 庚辰 month, 庚辰 day (cycle indices).
    EXPECT_EQ(w.chartCode[0], 7);
    QImage first = img.copy();
    // The engine wrote its reading into the reading pane.
    EXPECT_TRUE(w.Redt->toPlainText().contains("姓名:甲"));
    EXPECT_TRUE(w.Redt->toPlainText().contains(QString(58, '=')));

    // Another birth changes the picture.
    w.EdtYear->setText("1955");
    w.BtnpaiClick();
    ASSERT_TRUE(w.bChartValid);
    EXPECT_NE(w.Img->Canvas()->image(), first);

    // A refused date shows the engine's message and leaves no valid chart.
    w.CboM->setCurrentIndex(1);
    w.CboD->setCurrentIndex(29);  // 2月30日
    w.BtnpaiClick();
    ASSERT_EQ(fake->calls.size(), 1u);
    EXPECT_EQ(fake->calls[0].caption, "错误");
    EXPECT_EQ(fake->calls[0].icon, MsgIcon::Error);
    EXPECT_EQ(fake->calls[0].text, TeravEx->lastError);
    EXPECT_FALSE(fake->calls[0].text.empty());
    EXPECT_FALSE(w.bChartValid);

    stop();
    EXPECT_EQ(zdinit().ReadInteger("window", "width", 0), 780);
}

TEST_F(MainWindowTest, NatalButtonRedrawsAndShowsTheChartPage) {
    TFrmMain& w = start();
    w.EdtYear->setText("1990");
    w.BtnpaiClick();
    ASSERT_TRUE(w.bChartValid);
    w.PageMain->setCurrentWidget(w.TabSheet2);
    w.Button1Click();
    EXPECT_EQ(w.PageMain->currentWidget(), w.TabSheet1);
    EXPECT_EQ(TeravEx->castState, 1);
    EXPECT_TRUE(fake->calls.empty());
}

TEST_F(MainWindowTest, PictureIsCentredOrKeptThreePixelsFromTheCorner) {
    {
        IniFile ini = zdinit();
        // The test screen is 800 x 600: a narrow tree and comment pane leave the chart its room.
        ini.WriteInteger("window", "width", 780);
        ini.WriteInteger("window", "height", 580);
        ini.WriteInteger("window", "treewid", 30);
        ini.WriteInteger("window", "pinghei", 20);
    }
    TFrmMain& w = start();
    w.EdtYear->setText("1990");
    w.BtnpaiClick();
    QSize view = w.ScrollBox1->viewport()->size();
    ASSERT_GT(view.width(), w.Img->width());
    EXPECT_EQ(w.Img->x(), std::max(3, (view.width() - w.Img->width()) / 2));
    EXPECT_EQ(w.Img->y(), std::max(3, (view.height() - w.Img->height()) / 2));

    w.resize(500, 400);
    QApplication::processEvents();
    w.CenterChartImage();
    EXPECT_EQ(w.Img->pos(), QPoint(3, 3));
    EXPECT_GE(w.ScrollContent->width(), w.Img->x() + w.Img->width());

    w.ResetCase();
    EXPECT_EQ(w.Img->pos(), QPoint(1, 1));
    EXPECT_FALSE(w.bChartValid);
}

TEST_F(MainWindowTest, HourStepMovesTheBirthTwoHoursAndCasts) {
    TFrmMain& w = start();
    struct Case {
        int y, m, d, h, mi;
        TUpDown::Direction dir;
        int ey, em, ed, eh;
    } cases[] = {
        {2023, 12, 31, 23, 30, TUpDown::Down, 2024, 1, 1, 1},  // next day, month and year
        {2024, 1, 1, 0, 30, TUpDown::Up, 2023, 12, 31, 22},
        {2024, 2, 28, 23, 0, TUpDown::Down, 2024, 2, 29, 1},
        {2000, 6, 15, 23, 30, TUpDown::Up, 2000, 6, 15, 21},
        {1, 1, 1, 0, 59, TUpDown::Up, -1, 12, 31, 22},  // 1 BC is shown as -1 (Julian calendar)
    };
    for (const Case& c : cases) {
        w.RdoGong->setChecked(true);
        w.ChkRun->setChecked(false);
        w.EdtYear->setText(QString::number(c.y));
        w.CboM->setCurrentIndex(c.m - 1);
        w.CboD->setCurrentIndex(c.d - 1);
        w.CboH->setCurrentIndex(c.h);
        w.CboMinute->setCurrentIndex(c.mi);
        w.BtnpaiClick();
        ASSERT_TRUE(w.bChartValid) << c.y;
        w.UpDownHour->click(c.dir);
        EXPECT_EQ(w.UpDownHour->position(), 0);
        EXPECT_EQ(w.EdtYear->text().toInt(), c.ey) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(w.CboM->currentIndex() + 1, c.em);
        EXPECT_EQ(w.CboD->currentIndex() + 1, c.ed);
        EXPECT_EQ(w.CboH->currentIndex(), c.eh);
        EXPECT_EQ(w.CboMinute->currentIndex(), c.mi);
        // The step casts: the engine holds the new moment.
        EXPECT_TRUE(w.bChartValid);
        EXPECT_EQ(TeravEx->person.date[2], c.ed);
        EXPECT_EQ(TeravEx->person.date[3], c.eh);
    }
}

TEST_F(MainWindowTest, HourStepKeepsALunarBirthLunar) {
    TFrmMain& w = start();
    // 农历 2023 闰二月廿九 23:00, then two hours on: the next lunar day, still entered as lunar.
    w.RdoNong->setChecked(true);
    w.ChkRun->setChecked(true);
    w.EdtYear->setText("2023");
    w.CboM->setCurrentIndex(1);
    w.CboD->setCurrentIndex(28);  // 闰二月廿九
    w.CboH->setCurrentIndex(23);
    w.CboMinute->setCurrentIndex(0);
    w.BtnpaiClick();
    ASSERT_TRUE(w.bChartValid) << (fake->texts().empty() ? "" : fake->texts().back());
    w.UpDownHour->click(TUpDown::Down);
    EXPECT_TRUE(w.RdoNong->isChecked());
    EXPECT_EQ(TeravEx->person.bLunar, 1);
    EXPECT_EQ(w.CboH->currentIndex(), 1);
    // Two hours back from the new cast is the leap-month day again.
    TMlInfo back;
    TeravEx->ShiftBirthHours(&back, -2);
    EXPECT_EQ(back.bLunar, 1);
    EXPECT_EQ(back.bLeap, 1);
    EXPECT_EQ(back.date[1], 2);
    EXPECT_EQ(back.date[2], 29);
    EXPECT_EQ(back.date[3], 23);
}
