// The main window's entry tools: the perpetual calendar opened from the menu and cast from; its labels at the
// UI-font steps. PNG renders for a look: TERAV_SCREENSHOT_DIR=/tmp/shots app_test --gtest_filter=*Screenshots*
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>
#include <cstdlib>

#include "app/UiFontScaler.h"
#include "entry/PerpetualCalendar.h"
#include "tests/app/MainWindowFixture.h"

namespace {

// Delivers pending deferred deletions now, so a window closed with delete-on-close is really gone
// before the test looks at the pointer it leaves behind.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Hour defaults to noon and minute to 0. Each part is narrowed to int16_t, which still holds years
// such as -4713.
TYiDate D(int y, int m, int d, int h = 12, int mi = 0) {
    return {static_cast<int16_t>(y), static_cast<int16_t>(m), static_cast<int16_t>(d), static_cast<int16_t>(h),
            static_cast<int16_t>(mi)};
}

// A calendar window scaled by the UI-font scaler at a size step.
struct ScaledCalendar {
    // The step goes into set.ini's iFontSizeVar before the scaler is created. The window is built
    // afterwards and handed that scaler.
    ScaledCalendar(const TempAppDir& dir, int step) {
        IniFile(dir.dat("set.ini")).WriteInteger("set", "iFontSizeVar", step);
        ui = std::make_unique<MUiFont>();
        w = new TFrmWnl(nullptr, nullptr, ui.get());
    }
    // The window is deleted here, before the ui member is destroyed, because members are destroyed
    // only after the destructor body has run.
    ~ScaledCalendar() { delete w; }
    std::unique_ptr<MUiFont> ui;
    TFrmWnl* w;
};

// A widget fits when the width it asks for is no more than the width it was given.
bool fitsWidth(const QWidget* w) { return w->sizeHint().width() <= w->width(); }
// Every line of the text up to its last non-blank one is shown whole, without scrolling.
bool memoFits(const QPlainTextEdit* m) {
    // trimmed() drops trailing blank lines, so only lines up to the last non-blank one count.
    const QStringList lines = m->toPlainText().trimmed().split('\n');
    const QFontMetrics fm(m->font());
    int widest = 0;
    for (const QString& l : lines) widest = std::max(widest, fm.horizontalAdvance(l));
    // The document margin lies on both sides. For example, 3 lines at a line spacing of 17 with a
    // margin of 4 need 3 * 17 + 8 = 59 pixels of viewport height.
    const int margins = 2 * static_cast<int>(m->document()->documentMargin());
    return lines.size() * fm.lineSpacing() + margins <= m->viewport()->height() &&
           widest + margins <= m->viewport()->width();
}

}  // namespace

// The calendar the menu opens is handed the program's scaler: at a larger step it is larger than one
// given none.
TEST_F(MainWindowTest, CalendarMenuHandsTheWindowTheScaler) {
    TFrmMain& w = start();
    ASSERT_NE(UiFont, nullptr);
    // Raises the shared scaler's step so the menu-opened window differs from the unscaled one
    // built next.
    UiFont->sizeStep = 3;
    TFrmWnl plain;
    plain.show();
    // The menu must pass the program's scaler to the window it creates. The window built on the
    // line before got none, which is why the size comparison below means anything.
    w.mnuT_wnl->trigger();
    ASSERT_TRUE(FrmWnl);
    EXPECT_GT(FrmWnl->width(), plain.width());
    EXPECT_GT(FrmWnl->height(), plain.height());
    UiFont->sizeStep = 0;
    FrmWnl->close();
    flushDeletes();
}

TEST_F(MainWindowTest, CalendarMenuShowsOneWindowAtThePanelsMoment) {
    TFrmMain& w = start();
    w.EdtYear->setText("1985");
    // Combo indexes are zero-based, so index 4 is month 5. The label below reads 1985年5月.
    w.CboM->setCurrentIndex(4);
    w.CboD->setCurrentIndex(2);
    w.CboH->setCurrentIndex(8);
    w.CboMinute->setCurrentIndex(30);
    w.mnuT_wnl->trigger();
    ASSERT_TRUE(FrmWnl);
    TFrmWnl* first = FrmWnl;
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(first->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(first->LabShow->text().toStdString(), "1985年5月");
    EXPECT_EQ(first->CboD->currentIndex(), 2);
    EXPECT_EQ(first->CboH->currentIndex(), 8);
    EXPECT_EQ(first->CboMinute->currentIndex(), 30);

    // Hiding keeps the window alive. The next trigger must reuse the same window and refresh it
    // from the panel, including a negative year.
    first->hide();
    w.EdtYear->setText("-100");
    w.mnuT_wnl->trigger();
    EXPECT_EQ(FrmWnl, first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->LabShow->text().toStdString(), "-100年5月");

    // Closing destroys the window once deferred deletes are flushed. After that, FrmWnl is null
    // and the next trigger builds a new window.
    first->close();
    flushDeletes();
    EXPECT_EQ(FrmWnl, nullptr);
    w.mnuT_wnl->trigger();
    ASSERT_TRUE(FrmWnl);
    // None of this showed any dialog.
    EXPECT_TRUE(fake->calls.empty());
}

TEST_F(MainWindowTest, CalendarCastFillsThePanelAsAGregorianDate) {
    TFrmMain& w = start();
    // Lunar and leap are set first so the test can show that casting from the calendar resets
    // them.
    w.RdoNong->setChecked(true);
    w.ChkRun->setChecked(true);
    w.mnuT_wnl->trigger();
    ASSERT_TRUE(FrmWnl);
    const TYiDate d = D(1900, 1, 1, 0, 0);
    FrmWnl->ShowDate(&d);
    // Casting hides the calendar and fills the panel as a Gregorian date with leap cleared. It
    // also casts a chart from that date.
    FrmWnl->BtnPai->click();
    EXPECT_FALSE(FrmWnl->isVisible());
    EXPECT_EQ(w.EdtYear->text().toStdString(), "1900");
    EXPECT_EQ(w.CboM->currentIndex(), 0);
    EXPECT_EQ(w.CboD->currentIndex(), 0);
    EXPECT_EQ(w.CboH->currentIndex(), 0);
    EXPECT_EQ(w.CboMinute->currentIndex(), 0);
    EXPECT_TRUE(w.RdoGong->isChecked());
    EXPECT_FALSE(w.ChkRun->isChecked());
    EXPECT_TRUE(w.bChartValid);
    EXPECT_EQ(w.inputRecord.date[0], 1900);
    EXPECT_EQ(w.inputRecord.bLunar, 0);

    // A BC date: the panel shows the typed year -500. The record stores -500 + 1 = -499, since
    // there is no year 0.
    const TYiDate bc = D(-500, 3, 15, 10, 0);
    FrmWnl->ShowDate(&bc);
    FrmWnl->BtnPai->click();
    EXPECT_EQ(w.EdtYear->text().toStdString(), "-500");
    EXPECT_EQ(w.inputRecord.date[0], -499);
    EXPECT_TRUE(w.bChartValid);
}

// The longest texts each label and memo can get still show whole at every UI-font step.
TEST_F(MainWindowTest, CalendarLabelsFitAtEveryUiFontStep) {
    // Negative steps shrink the font, so both smaller and larger fonts are checked.
    for (int step : {-2, -1, 0, 2, 4}) {
        SCOPED_TRACE(step);
        ScaledCalendar c(*dir, step);
        // The earliest year and the last day and minute of the year give the longest month label
        // and the fullest memo texts.
        const TYiDate longest = D(-4713, 12, 28, 23, 59);
        c.w->ShowDate(&longest);
        c.w->show();
        EXPECT_TRUE(fitsWidth(c.w->LabShow)) << c.w->LabShow->text().toStdString();
        EXPECT_TRUE(fitsWidth(c.w->BtnPai));
        EXPECT_TRUE(memoFits(c.w->MeoGanZhi));
        for (QComboBox* box : {c.w->CboM, c.w->CboD, c.w->CboH, c.w->CboMinute}) EXPECT_TRUE(fitsWidth(box));
        // A date chosen, as its name says, so the term memo holds two entries.
        const TYiDate twoTerms = D(2023, 12, 22, 10, 10);
        c.w->ShowDate(&twoTerms);
        EXPECT_TRUE(memoFits(c.w->MeoJie)) << c.w->MeoJie->toPlainText().toStdString();
        // The picture follows the window.
        EXPECT_GE(c.w->Img->x() + c.w->Img->width(), c.w->width() * 3 / 4);
        // The cast button's bottom edge must stay inside the window at every step.
        EXPECT_LE(c.w->BtnPai->y() + c.w->BtnPai->height(), c.w->height());
    }
}

TEST_F(MainWindowTest, CalendarScreenshots) {
    const char* out = std::getenv("TERAV_SCREENSHOT_DIR");
    // Without the variable, or with it empty, the test is skipped and writes nothing.
    if (!out || !*out) GTEST_SKIP() << "TERAV_SCREENSHOT_DIR not set";
    const QString folder = QString::fromLocal8Bit(out) + "/";
    for (int step : {-2, 0, 3, 6}) {
        ScaledCalendar c(*dir, step);
        for (const TYiDate& d : {D(2034, 1, 13, 23, 30), D(1582, 10, 15), D(-1424, 1, 16, 8, 0), D(221, 6, 1)}) {
            c.w->ShowDate(&d);
            c.w->show();
            // For example, step 3 with D(1582, 10, 15) is saved as calendar_step3_1582_10.png.
            const QString name = QString("calendar_step%1_%2_%3.png").arg(step).arg(d.year).arg(d.month);
            EXPECT_TRUE(c.w->grab().save(folder + name));
        }
    }
}
