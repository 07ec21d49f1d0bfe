// The chart view commands: the flow chart of the chosen flow time, the star search and its flashing.
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

#include "app/ChartImage.h"
#include "platform/QtImageCanvas.h"
#include "tests/app/MainWindowFixture.h"

namespace {

class ChartViewTest : public MainWindowTest {
protected:
    TFrmMain& castWorked() { return castWorked(start()); }
    TFrmMain& castWorked(TFrmMain& w) {
        w.EdtYear->setText("2000");
        w.CboM->setCurrentIndex(7);
        w.CboD->setCurrentIndex(15);
        w.CboH->setCurrentIndex(4);
        w.CboMinute->setCurrentIndex(0);
        w.RdoWoman->setChecked(true);
        w.BtnpaiClick();
        EXPECT_TRUE(w.bChartValid);
        return w;
    }
    QImage picture(TFrmMain& w) { return w.Img->Canvas()->image().copy(); }
};

TEST_F(ChartViewTest, FlowButtonShowsTheFlowOfNow) {
    TFrmMain& w = start();
    w.BtoLiuNianClick();
    ASSERT_EQ(fake->texts().size(), 1u);
    EXPECT_EQ(fake->texts().back(), "请先排一个本命盘");
    fake->calls.clear();

    castWorked(w);
    // The clock says 2024-06-01 10:30: the cast chose it as the flow time.
    w.BtoLiuNianClick();
    EXPECT_TRUE(fake->texts().empty());
    EXPECT_EQ(TeravEx->castState, 2);
    EXPECT_EQ(TeravEx->chart.age, 25);
    EXPECT_EQ(TeravEx->flow.flowDate.year, 2024);
}

TEST_F(ChartViewTest, StarSearchFlashesSixTimesAndARestartWipesTheFrames) {
    TFrmMain& w = castWorked();
    const QImage before = picture(w);
    fake->inputAnswers.push_back(std::string("没有这颗星"));
    w.N30Click();
    EXPECT_EQ(fake->texts().back(), "找不到这个星曜：没有这颗星");
    EXPECT_FALSE(w.TimeStar->isActive());

    fake->inputAnswers.push_back(std::string("大耗"));
    w.N30Click();
    EXPECT_EQ(w.foundPalaces, (std::vector<int>{0, 0, 11}));
    EXPECT_TRUE(w.TimeStar->isActive());
    EXPECT_NE(picture(w), before);
    for (int i = 0; i < 5; ++i) w.TimeStarTimer();
    EXPECT_FALSE(w.TimeStar->isActive());
    EXPECT_EQ(picture(w), before);

    // A new search while the frames are on: the old ones go first.
    fake->inputAnswers.push_back(std::string("大耗"));
    w.N30Click();
    fake->inputAnswers.push_back(std::string("紫微"));
    w.N30Click();
    for (int i = 0; i < 5; ++i) w.TimeStarTimer();
    EXPECT_EQ(picture(w), before);
}

}  // namespace
