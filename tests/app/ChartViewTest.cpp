// The chart view commands: the flow chart of the chosen flow time, the star search and its flashing.
#include <QCheckBox>
#include <QCoreApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QComboBox>
#include <QPushButton>
#include <QLineEdit>
#include <QRadioButton>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QPrinter>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <filesystem>

#include "app/FlowTimePicker.h"
#include "app/StarTextWindow.h"
#include "platform/UpDown.h"
#include "chart/ChartEngine.h"
#include "platform/ModalRunner.h"
#include "platform/ScreenFit.h"

#include "app/ChartImage.h"
#include "platform/QtImageCanvas.h"
#include "tests/app/MainWindowFixture.h"

namespace {

class ChartViewTest : public MainWindowTest {
protected:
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

TEST_F(ChartViewTest, ClickOnAStarOpensItsTextAndTheCentreDrags) {
    TFrmMain& w = castWorked();
    ASSERT_EQ(TeravEx->person.iPanStyle, 0);  // a fresh settings file draws the 中州派 layout
    QString shown, caption;
    modal::setHook("FrmStarText", [&](QDialog* d) {
        shown = static_cast<TFrmStarText*>(d)->Memo1->toPlainText();
        caption = d->windowTitle();
        return int(QDialog::Accepted);
    });
    // 紫微 in 命宫: just left of the cell's centre line, first row.
    int cx, cy;
    TeravEx->CellOrigin(TeravEx->LifeBranch(), &cx, &cy);
    const int x = cx + TeravEx->cellWidth / 2 - TeravEx->columnStep + 2, y = cy + TeravEx->marginY + 2;
    w.ImgMouseDown(Qt::LeftButton, x, y);
    ASSERT_FALSE(shown.isEmpty());
    // Every line of the text is followed by an empty one; the caption names the star.
    EXPECT_TRUE(shown.contains("\n\n"));
    EXPECT_EQ(caption, "紫微解释 - 紫微");

    // A natal transformation mark, three rows under its star: the star's text of that kind.
    shown.clear();
    for (int b = 0; b < 12 && shown.isEmpty(); ++b) {
        const TPalaceInfo& P = TeravEx->chart.palaces[(TeravEx->LifeBranch() - b + 12) % 12];
        if (P.columnLists[0][0] == 0) continue;
        TeravEx->CellOrigin(b, &cx, &cy);
        const int my = cy + TeravEx->marginY + 3 * TeravEx->lineStep + 2;
        for (int mx = cx + 2; mx < cx + TeravEx->cellWidth && shown.isEmpty(); mx += TeravEx->columnStep / 2)
            w.ImgMouseDown(Qt::LeftButton, mx, my);
    }
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.contains(QRegularExpression("^\\S+化[禄权科忌]\n\n\n\n1、本宫：")))
        << shown.left(40).toStdString();
    EXPECT_EQ(caption, "紫微解释 - " + shown.section('\n', 0, 0));

    // A press in the centre square drags the picture; only the left button ends the drag.
    const QPoint before = w.Img->pos();
    w.ImgMouseDown(Qt::LeftButton, TeravEx->centreX, TeravEx->centreY);
    w.ImgMouseMove(TeravEx->centreX + 30, TeravEx->centreY + 20);
    EXPECT_EQ(w.Img->pos(), before + QPoint(30, 20));
    w.ImgMouseUp(Qt::RightButton);
    EXPECT_TRUE(w.bDraggingCentre);
    w.ImgMouseUp(Qt::LeftButton);
    EXPECT_FALSE(w.bDraggingCentre);
}

// Every pixel of the picture as the window paints it is grey: no colour of the chart is left.
bool AllGrey(const QImage& shot) {
    const QImage img = shot.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            if (qRed(p) != qGreen(p) || qGreen(p) != qBlue(p)) return false;
        }
    return true;
}

// A refused cast keeps the earlier chart in the engine. The picture shows greyed that it is no longer the
// panel's, the picker over its grid closes, clicks act on nothing, and 流年时间 gives its one notice.
TEST_F(ChartViewTest, RefusedCastGreysThePictureAndClosesThePicker) {
    struct Refusal {
        const char* what;
        std::function<void(TFrmMain&)> fill;
    } refusals[] = {
        {"a solar day the month lacks", [](TFrmMain& w) {
             w.EdtYear->setText("2023");
             w.CboM->setCurrentIndex(1);
             w.CboD->setCurrentIndex(28);  // 2023-02-29
         }},
        {"a lunar leap month the year lacks", [](TFrmMain& w) {
             w.EdtYear->setText("2024");
             w.RdoNong->setChecked(true);
             w.ChkRun->setChecked(true);  // 2024 has no leap month
         }},
        {"a year that is no year", [](TFrmMain& w) { w.EdtYear->setText("0"); }},
    };
    TFrmMain& w = start();
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        castWorked(w);
        EXPECT_FALSE(w.Img->IsStale());
        EXPECT_FALSE(AllGrey(w.Img->grab().toImage()));
        w.BtnXianClick();
        ASSERT_NE(w.FrmClickXian, nullptr);
        r.fill(w);
        w.BtnpaiClick();
        ASSERT_FALSE(w.bChartValid);
        ASSERT_NE(TeravEx->castState, 0) << "the engine keeps the earlier chart";
        EXPECT_TRUE(w.Img->IsStale());
        EXPECT_TRUE(AllGrey(w.Img->grab().toImage()));
        EXPECT_EQ(w.FrmClickXian, nullptr);

        int opened = 0;
        modal::setHook("FrmStarText", [&](QDialog*) {
            ++opened;
            return int(QDialog::Accepted);
        });
        int cx, cy;
        TeravEx->CellOrigin(TeravEx->LifeBranch(), &cx, &cy);
        const QPoint pos = w.Img->pos();
        w.ImgMouseDown(Qt::LeftButton, cx + TeravEx->cellWidth / 2 - TeravEx->columnStep + 2, cy + TeravEx->marginY + 2);
        w.ImgMouseDown(Qt::LeftButton, TeravEx->centreX, TeravEx->centreY);
        w.ImgMouseMove(TeravEx->centreX + 30, TeravEx->centreY + 20);
        EXPECT_EQ(opened, 0);
        EXPECT_EQ(w.Img->pos(), pos);
        modal::clearHooks();

        fake->calls.clear();
        w.BtnXianClick();
        EXPECT_EQ(fake->texts(), std::vector<std::string>{"请先排一个本命盘。"});
        EXPECT_EQ(w.FrmClickXian, nullptr);

        // The earlier person's chart is not copied, saved or printed as if it were the panel's.
        QGuiApplication::clipboard()->clear();
        for (void (TFrmMain::*command)() : {&TFrmMain::pimgcopyClick, &TFrmMain::pimgsaveClick, &TFrmMain::pimgprtClick}) {
            fake->calls.clear();
            (w.*command)();
            EXPECT_EQ(fake->texts(), std::vector<std::string>{"请先排一个本命盘。"});
        }
        EXPECT_TRUE(QGuiApplication::clipboard()->image().isNull());
        w.RdoGong->setChecked(true);
        w.ChkRun->setChecked(false);
    }
    // The next good cast shows its chart in colour again.
    castWorked(w);
    EXPECT_FALSE(w.Img->IsStale());
    EXPECT_FALSE(AllGrey(w.Img->grab().toImage()));
}

// A new case leaves an open picker on the earlier chart: its cells give the same notice as 流年时间 and
// change nothing; the next good cast ends it.
TEST_F(ChartViewTest, PickerOfAChartNoLongerShownGivesTheOneNotice) {
    TFrmMain& w = castWorked();
    w.BtnXianClick();
    TFrmClickXian* picker = w.FrmClickXian;
    ASSERT_NE(picker, nullptr);
    w.ResetCase();
    ASSERT_EQ(w.FrmClickXian, picker);
    const QImage grid = picker->Img->Canvas()->image().copy();
    const double flowJd = TeravEx->GetFlowJd();
    const int castState = TeravEx->castState;

    fake->calls.clear();
    const TPeriodRow& hours = TeravEx->gridRows[4];
    picker->ImgMouseUp(hours.left + (hours.right - hours.left) / 13 * 3 / 2, (hours.top + hours.bottom) / 2);
    picker->ApplyDate();
    picker->SbtoNowClick();
    w.BtnXianClick();
    EXPECT_EQ(fake->texts(), std::vector<std::string>(4, "请先排一个本命盘。"));
    for (const auto& c : fake->calls) EXPECT_EQ(c.caption, "提示");
    EXPECT_EQ(picker->Img->Canvas()->image(), grid);
    EXPECT_EQ(TeravEx->GetFlowJd(), flowJd);
    EXPECT_EQ(TeravEx->castState, castState);

    castWorked(w);
    EXPECT_EQ(w.FrmClickXian, nullptr);
    w.BtnXianClick();
    fake->calls.clear();
    w.FrmClickXian->ApplyDate();
    EXPECT_TRUE(fake->texts().empty());
}

TEST_F(ChartViewTest, SaveNamesZoomAndAFailedWrite) {
    struct { const char* chosen; int filter; const char* saved; } rows[] = {
        {"chart", 1, "chart.bmp"}, {"chart.bmp", 1, "chart.bmp"}, {"chart.BMP", 1, "chart.BMP"},
        {"chart.bmp", 2, "chart.bmp.jpg"}, {"chart", 3, "chart.png"}};
    for (const auto& r : rows) EXPECT_EQ(TFrmMain::PictureFileName(r.chosen, r.filter), r.saved) << r.chosen;

    TFrmMain& w = start();
    w.Omenu_Zoom_InClick();
    EXPECT_EQ(fake->texts().back(), "请先排一个正确的盘");
    castWorked(w);
    const int size = TeravEx->fontSize;
    w.Omenu_Zoom_InClick();
    EXPECT_EQ(TeravEx->fontSize, size + 1);
    EXPECT_EQ(w.Img->width(), TeravEx->chartWidth);

    const std::string good = dir->path() + "pics/pic";
    std::filesystem::create_directories(dir->path() + "pics");
    fake->fileAnswers.push_back(FileChoice{{good}, 3});
    w.pimgsaveClick();
    EXPECT_EQ(fake->texts().back(), "已保存！");
    EXPECT_TRUE(std::filesystem::exists(good + ".png"));
    // The dialog names no one format, and first opens in an existing folder of the user's, not the program's.
    EXPECT_EQ(fake->calls[fake->calls.size() - 2].caption, "另存为图片");
    const std::string first = fake->initialDirs.back();
    EXPECT_TRUE(std::filesystem::is_directory(first)) << first;
    EXPECT_NE(first + "/", AppDir);
    // Then where the last picture went; a failed write does not move it.
    fake->fileAnswers.push_back(FileChoice{{dir->path() + "no/such/folder/pic"}, 1});
    w.pimgsaveClick();
    EXPECT_NE(fake->texts().back(), "已保存！");
    EXPECT_EQ(fake->initialDirs.back(), dir->path() + "pics");
    w.pimgsaveClick();
    EXPECT_EQ(fake->initialDirs.back(), dir->path() + "pics");
}

TEST_F(ChartViewTest, PrintPlacesThePictureAndReportsAFailedJob) {
    EXPECT_EQ(TFrmMain::PrintTarget(4960, 7016, 545, 435), QRect(99, 701, 4761, 3800));

    TFrmMain& w = castWorked();
    // The print dialog is the one confirmation: cancelled, nothing is printed or said.
    fake->calls.clear();
    w.pimgprtClick();
    ASSERT_EQ(fake->calls.size(), 1u);
    EXPECT_EQ(fake->calls.back().kind, "printSetup");

    fake->printAnswer = true;
    const std::string pdf = dir->path() + "chart.pdf";
    bool landscape = true;
    fake->printChoice = [&](QPrinter& p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(QString::fromStdString(pdf));
        p.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    };
    w.pimgprtClick();
    EXPECT_EQ(fake->texts().back(), "不支持横向打印！");
    EXPECT_FALSE(std::filesystem::exists(pdf));

    landscape = false;
    fake->calls.clear();
    w.pimgprtClick();
    // Printed to a file: the user is told where it went.
    EXPECT_EQ(fake->texts(), std::vector<std::string>{"已打印到文件：" + pdf});
    ASSERT_TRUE(std::filesystem::exists(pdf));
    EXPECT_GT(std::filesystem::file_size(pdf), 1000u);

    const QImage before = picture(w);
    fake->printChoice = [&](QPrinter& p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(QString::fromStdString(dir->path() + "no/such/folder/chart.pdf"));
    };
    w.pimgprtClick();
    // A failed job names the file and why it could not be written.
    EXPECT_EQ(fake->calls.back().text,
              "请检查打印机能否正常工作！\n无法写入文件：" + dir->path() + "no/such/folder/chart.pdf（文件夹不存在）");
    EXPECT_EQ(fake->calls.back().caption, "打印错误");
    EXPECT_EQ(picture(w), before);
}

TEST_F(ChartViewTest, FlowTimePicker) {
    TFrmMain& w = start();
    w.BtnXianClick();
    EXPECT_EQ(fake->texts().back(), "请先排一个本命盘。");
    castWorked(w);
    w.BtnXianClick();
    TFrmClickXian* picker = w.FrmClickXian;
    ASSERT_NE(picker, nullptr);
    // Opening applies the flow time of the cast (the clock's 2024-06-01 10:30).
    EXPECT_EQ(TeravEx->castState, 2);
    EXPECT_EQ(picker->EdtLiuYear->text(), "2024");
    EXPECT_EQ(picker->CboLiuHour->currentIndex(), 10);

    // Year 0 is refused; -120 is the astronomical -119 (before this birth: the grid refuses it).
    picker->EdtLiuYear->setText("0");
    picker->ApplyDate();
    EXPECT_EQ(fake->calls.back().caption, "年份错误");
    picker->EdtLiuYear->setText("-120");
    TYiDate d{};
    EXPECT_TRUE(picker->ReadDate(&d));
    EXPECT_EQ(d.year, -119);
    EXPECT_EQ(picker->UpYear->position(), -119);
    picker->ApplyDate();
    EXPECT_EQ(fake->texts().back(), "流年时间必须在出生时间后面！");
    // A day the month does not have.
    picker->EdtLiuYear->setText("2023");
    picker->CboLiuMonth->setCurrentIndex(1);
    picker->CboLiuDay->setCurrentIndex(30);
    EXPECT_FALSE(picker->ReadDate(&d));
    EXPECT_EQ(fake->texts().back(), "不存在这个日期");
    // 1 BC reads -1 in the edit and 0 in the up-down.
    TYiDate bc{0, 3, 1, 12, 0};
    picker->ShowDate(&bc);
    EXPECT_EQ(picker->EdtLiuYear->text(), "-1");
    EXPECT_EQ(picker->UpYear->position(), 0);

    // A click on the 丑 hour cell: the middle of the 时辰, shown in the controls.
    picker->ShowFlowTime();
    const TPeriodRow& hours = TeravEx->gridRows[4];
    const int cw = (hours.right - hours.left) / 13;
    // The widest cell texts keep clear of the column lines; the five rows lie on the picture, each as
    // high as its cells' two lines of text and a little more, and the controls are no taller.
    for (const char* wide : {"112-121岁", "闰十一月"})
        EXPECT_GE(cw, picker->Img->Canvas()->TextWidth(wide) + 8) << wide;
    const int line = picker->Img->Canvas()->TextHeight("国");
    for (int L = 0; L < 5; ++L) {
        const TPeriodRow& row = TeravEx->gridRows[L];
        EXPECT_GE(row.bottom - row.top, 2 * line + 2) << L;
        EXPECT_LT(row.bottom, picker->Img->height()) << L;
    }
    EXPECT_LE(picker->Button1->geometry().bottom(), picker->Img->geometry().bottom());
    picker->ImgMouseUp(hours.left + cw + cw / 2, (hours.top + hours.bottom) / 2);
    EXPECT_EQ(picker->CboLiuHour->currentIndex(), 2);
    EXPECT_EQ(picker->CboLiuMinute->currentIndex(), 0);
    EXPECT_EQ(TeravEx->flow.flowDate.hour, 2);

    if (const char* shots = std::getenv("TERAV_SCREENSHOT_DIR")) {
        picker->grab().save(QString(shots) + "/picker.png");
        w.grab().save(QString(shots) + "/main_flow.png");
    }
    // Enter applies the typed year on its press only: the release of an Enter that closed a
    // message box must not bring the message back.
    picker->EdtLiuYear->setText("0");
    const size_t shown = fake->calls.size();
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(picker->EdtLiuYear, &release);
    EXPECT_EQ(fake->calls.size(), shown);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(picker->EdtLiuYear, &press);
    ASSERT_EQ(fake->calls.size(), shown + 1);
    EXPECT_EQ(fake->calls.back().caption, "年份错误");

    // Placed below the bottom of the screen, the window is moved back onto it.
    const QRect avail = picker->screen()->availableGeometry();
    picker->move(avail.left() + 10, avail.bottom() - 20);
    screen_fit::fit(picker);
    EXPECT_LE(picker->frameGeometry().bottom(), avail.bottom());
    EXPECT_GE(picker->frameGeometry().top(), avail.top());

    // The same window until the next cast.
    w.BtnXianClick();
    EXPECT_EQ(w.FrmClickXian, picker);
    w.BtnpaiClick();
    EXPECT_EQ(w.FrmClickXian, nullptr);
}

}  // namespace
