// The perpetual calendar window: showing a date, navigation and its ends, the year checks, clicks and 本命盘.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <memory>

#include "entry/PerpetualCalendar.h"
#include "platform/Clock.h"
#include "platform/UpDown.h"
#include "tests/support/FakeUiDialogs.h"

namespace {

// The main window's side of 本命盘, recorded.
struct RecordingCaster : ICalendarCaster {
    void CastFromCalendar(const std::string& yearText, const TYiDate& date) override {
        year = yearText;
        got = date;
        ++casts;
    }
    std::string year;
    TYiDate got{};
    int casts = 0;
};

// Installs the fake dialogs before the window is built, so every message box the window raises is
// recorded in fake->calls. TearDown destroys the window first, then installs a fresh fake and
// clears the app clock, so no recorded calls or fixed time carry into the next test.
class PerpetualCalendarTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake = std::make_shared<FakeUiDialogs>();
        setDialogs(fake);
        w = std::make_unique<TFrmWnl>(nullptr, &caster);
    }
    void TearDown() override {
        w.reset();
        setDialogs(std::make_shared<FakeUiDialogs>());
        setAppClock(nullptr);
    }
    // Each part is narrowed to int16_t for TYiDate, and the hour and minute default to noon.
    void show(int year, int month, int day, int hour = 12, int minute = 0) {
        const TYiDate d{static_cast<int16_t>(year), static_cast<int16_t>(month), static_cast<int16_t>(day),
                        static_cast<int16_t>(hour), static_cast<int16_t>(minute)};
        w->ShowDate(&d);
    }
    std::string shown() const { return w->LabShow->text().toStdString(); }

    std::shared_ptr<FakeUiDialogs> fake;
    RecordingCaster caster;
    std::unique_ptr<TFrmWnl> w;
};

}  // namespace

// 2000: 小寒 on 6 January at 09:01 and 大寒 on the 21st at 02:23, Beijing time (published almanac).
TEST_F(PerpetualCalendarTest, ShowsTheDateAndItsLabels) {
    show(2000, 1, 1, 12, 0);
    EXPECT_EQ(shown(), "2000年1月");
    EXPECT_EQ(w->MeoGanZhi->toPlainText().toStdString(), "己卯年\n丙子月\n戊午日\n戊午时");
    EXPECT_TRUE(w->MeoTitle->toPlainText().endsWith("【兔年】"));
    // 1 January 2000 was a Saturday, so column 5 means the grid's weeks run from Monday in column
    // 0 to Sunday in column 6.
    EXPECT_EQ(w->month.firstColumn, 5);
    EXPECT_EQ(w->CboM->count(), 12);
    EXPECT_EQ(w->CboMinute->itemText(59).toStdString(), "59分");
    EXPECT_EQ(w->CboH->itemText(23).toStdString(), "23时");
    EXPECT_EQ(w->MeoJie->toPlainText().toStdString(), "小寒:6日9时1分\n\n大寒:21日2时23分");
    // None of the dates shown so far should raise a dialog.
    EXPECT_TRUE(fake->calls.empty());

    // For a day the month lacks, the test expects the 15th (index 14) to be selected.
    show(2023, 2, 30);  // no such day: the 15th is shown instead
    EXPECT_EQ(w->CboD->currentIndex(), 14);
    // 7 October 1582 is in the days 5 to 14 dropped by the Gregorian reform, so it also falls back
    // to the 15th, and the month is 31 − 10 = 21 days long.
    show(1582, 10, 7);
    EXPECT_EQ(w->CboD->currentIndex(), 14);
    EXPECT_EQ(w->month.monthDays, 21);
    EXPECT_TRUE(fake->calls.empty());
}

// The calendar has no year 0, so the spin position for year 1 is 1 and for year -1 is 0.
// BitBtn2Click steps back a month and BitBtn1Click steps forward; at -4713 January and at 9999
// December, stepping leaves the date unchanged.
TEST_F(PerpetualCalendarTest, MonthsStepAcrossYearOneAndStopAtTheEnds) {
    show(1, 1, 20);
    EXPECT_EQ(w->UpYear->position(), 1);
    w->BitBtn2Click();
    EXPECT_EQ(w->EdtYear->text().toStdString(), "-1");
    EXPECT_EQ(w->UpYear->position(), 0);
    EXPECT_EQ(w->CboM->currentIndex(), 11);
    EXPECT_EQ(w->CboD->currentIndex(), 0);
    EXPECT_EQ(shown(), "-1年12月");
    w->BitBtn1Click();
    EXPECT_EQ(w->EdtYear->text().toStdString(), "1");
    EXPECT_EQ(shown(), "1年1月");

    show(-4713, 1, 5);
    w->BitBtn2Click();
    EXPECT_EQ(shown(), "-4713年1月");
    EXPECT_EQ(w->CboD->currentIndex(), 4);
    show(9999, 12, 31, 23, 59);
    w->BitBtn1Click();
    EXPECT_EQ(shown(), "9999年12月");
    EXPECT_EQ(w->month.monthDays, 31);
    w->UpYear->click(TUpDown::Up);  // the spin stops at 9999 too
    EXPECT_EQ(w->EdtYear->text().toStdString(), "9999");
    EXPECT_TRUE(fake->calls.empty());

    w->UpYear->click(TUpDown::Down);
    EXPECT_EQ(shown(), "9998年12月");
}

// EdtYearKeyPress and a picker change check the year separately, with different messages and
// captions. A date that does not exist keeps the previous day.
TEST_F(PerpetualCalendarTest, YearAndDayChecks) {
    show(2024, 4, 10);
    w->EdtYear->setText("0");
    w->EdtYearKeyPress();
    ASSERT_EQ(fake->calls.size(), 1u);
    EXPECT_EQ(fake->calls[0].text, "年份在-4713 到 9999之间");
    EXPECT_EQ(fake->calls[0].caption, "错误");
    EXPECT_EQ(fake->calls[0].icon, MsgIcon::Error);

    w->EdtYear->setText("abc");  // typed without Enter, then a picker changes
    w->CboHChange();
    ASSERT_EQ(fake->calls.size(), 2u);
    EXPECT_EQ(fake->calls[1].text, "年份在-4713 到 9999年之间，并且没有公元0年");
    EXPECT_EQ(fake->calls[1].caption, "年份不对");
    EXPECT_EQ(shown(), "2024年4月");

    w->EdtYear->setText("2024");
    w->CboD->setCurrentIndex(30);  // 31 April
    w->CboDChange();
    ASSERT_EQ(fake->calls.size(), 3u);
    EXPECT_EQ(fake->calls[2].text, "不存在这个日期，请重新输入！");
    EXPECT_EQ(fake->calls[2].caption, "日期不对");
    EXPECT_EQ(w->month.curDate.day, 10);

    w->CboD->setCurrentIndex(9);
    // After the earlier failures, a valid year -1 with day 10 shows no new dialog.
    w->EdtYear->setText("-1");
    w->EdtYearKeyPress();
    EXPECT_EQ(fake->calls.size(), 3u);
    EXPECT_EQ(shown(), "-1年4月");
    EXPECT_EQ(w->UpYear->position(), 0);
}

// Row 0 is the weekday header. The dropped days put 15 October right after the 4th, so it lands in
// column 4 of the first date row. A right click changes nothing.
TEST_F(PerpetualCalendarTest, ClickSelectsADay) {
    show(1582, 10, 1);
    const int cw = w->Img->width() / 7, ch = w->Img->height() / 7;
    w->ImgMouseDown(Qt::RightButton, 4 * cw + 2, ch + 2);
    EXPECT_EQ(w->CboD->currentIndex(), 0);
    w->ImgMouseDown(Qt::LeftButton, 4 * cw + 2, ch + 2);
    EXPECT_EQ(w->CboD->currentIndex(), 14);
    EXPECT_EQ(w->month.curDate.day, 15);
    w->ImgMouseDown(Qt::LeftButton, 2, 2);  // header
    EXPECT_EQ(w->CboD->currentIndex(), 14);
}

TEST_F(PerpetualCalendarTest, NowAndCast) {
    setAppClock(std::make_shared<FixedClock>(LocalTime{2026, 3, 8, 21, 45}));
    show(1900, 1, 1, 0, 0);
    w->BtoNowClick();
    EXPECT_EQ(shown(), "2026年3月");
    EXPECT_EQ(w->CboMinute->currentIndex(), 45);

    // The window is shown first, so isVisible becoming false proves that BtnPaiClick hid it.
    w->show();
    show(1900, 1, 1, 0, 0);
    w->BtnPaiClick();
    EXPECT_FALSE(w->isVisible());
    // The caster is called exactly once and receives the year as text separately from the date.
    EXPECT_EQ(caster.casts, 1);
    EXPECT_EQ(caster.year, "1900");
    EXPECT_EQ(caster.got, (TYiDate{0, 1, 1, 0, 0}));
}
