// The main road: type a birth date, cast, see the picture change, close.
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
        ini.WriteInteger("window", "width", 1000);
        ini.WriteInteger("window", "height", 760);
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
    EXPECT_EQ(zdinit().ReadInteger("window", "width", 0), 1000);
    EXPECT_EQ(zdinit().ReadInteger("panel", "fsize", 0), 9);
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
        ini.WriteInteger("window", "width", 1400);
        ini.WriteInteger("window", "height", 900);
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
