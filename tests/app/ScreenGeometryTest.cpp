// Window geometry on the screens every window must fit: these tests run once on an offscreen 1366 x 768
// screen and once on a 1920 x 1080 one (tests/app/screens). The first chart fits its view and fills it,
// stays centred through zooms and resizes, the flow-time picker leaves the chart visible, and every
// window lies wholly on the screen, also at a large font step, with no control cut under a skin.
#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QExposeEvent>
#include <QFontDialog>
#include <QLabel>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QPainter>
#include <QWindow>
#include <cstdlib>
#include <functional>
#include <iostream>

#include "app/ChartImage.h"
#include "app/ChartSettingsDialog.h"
#include "app/FlowTimePicker.h"
#include "app/PrintPreview.h"
#include "app/ReferenceWindows.h"
#include "app/ScriptEditor.h"
#include "app/Skin.h"
#include "app/StarTextWindow.h"
#include "app/TextPanes.h"
#include "app/UiFontScaler.h"
#include "cases/CaseDialogs.h"
#include "cases/CategoryEditor.h"
#include "cases/SearchDialogs.h"
#include "chart/ChartEngine.h"
#include "entry/BirthplaceWindow.h"
#include "entry/CoordinatesWindow.h"
#include "entry/CustomPlaceWindow.h"
#include "entry/PerpetualCalendar.h"
#include "entry/PillarSearchWindow.h"
#include "entry/QuickEntryWindow.h"
#include "platform/QtText.h"
#include "platform/QtUiDialogs.h"
#include "platform/ScreenFit.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/TextInkCanvas.h"
#include "viewer/DocumentViewer.h"

namespace {

QRect globalRect(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }
// Where the picture's edge lies in a view of that length: centred, or 3 pixels in when it is larger.
int placedAt(int view, int picture) { return std::max((view - picture) / 2, 3); }

class ScreenGeometryTest : public MainWindowTest {
protected:
    static QRect area() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    static bool smallScreen() { return area().height() < 900; }

    // Starts at the interface font step, in the client area openbox gives a maximised window with the
    // frame maximised (the screen less its title bar); mainWindow names it for the frames' callback.
    TFrmMain& startMaximised(int step, const QMargins& maximised, const QWindow*& mainWindow) {
        IniFile(dir->dat("set.ini")).WriteInteger("set", "iFontSizeVar", step);
        TFrmMain& w = start();
        w.showNormal();
        mainWindow = w.windowHandle();
        w.setGeometry(area().marginsRemoved(maximised));
        QApplication::processEvents();
        return w;
    }

    void cast(TFrmMain& w, int style = 0) {
        w.EdtYear->setText("1962");
        w.CboM->setCurrentIndex(11);
        w.CboD->setCurrentIndex(22);
        w.CboH->setCurrentIndex(16);
        w.RdoWoman->setChecked(true);
        w.CboPanStyle->setCurrentIndex(style);
        w.BtnpaiClick();
        ASSERT_TRUE(w.bChartValid);
        QApplication::processEvents();  // scroll bars come and go in a queued call
    }
    // Centred in each direction where the picture is smaller than the view, 3 pixels in where larger.
    void expectPlaced(TFrmMain& w) {
        QApplication::processEvents();
        const QSize view = w.ScrollBox1->viewport()->size();
        const QRect pic = w.Img->geometry();
        EXPECT_EQ(w.ScrollBox1->horizontalScrollBar()->value(), 0);
        EXPECT_EQ(pic.x(), placedAt(view.width(), pic.width())) << "view " << view.width() << ", picture " << pic.width();
        EXPECT_EQ(pic.y(), placedAt(view.height(), pic.height())) << "view " << view.height() << ", picture " << pic.height();
    }
    using WindowMaker = std::pair<const char*, std::function<QWidget*()>>;
    // Every window a user opens besides the main window, made on demand, with the scaler the program
    // hands them.
    std::vector<WindowMaker> everyWindow(TFrmMain& w) {
        return {
            {"help", [&] { return new TFrmTxtHelp(&w); }},
            {"star text", [&] { return new TFrmStarText(&w); }},
            {"document viewer", [&] { return new TFrmHtml(&w, UiFont); }},
            {"script editor", [&] { return new TFrmScriptEdit(&w); }},
            {"chart settings", [&] { return new TFrmSetcan(&w); }},
            {"find", [&] { return new TFindDialog(true, &w); }},
            {"print preview", [&] { return new TFrmPrint(&w); }},
            {"category", [&] { return new TFrmFenLei(&w, UiFont); }},
            {"same name", [&] { return new TFrmSameName(&w, UiFont); }},
            {"export category", [&] { return new TFrmExportClass(&w, UiFont); }},
            {"category editor", [&] { return new TFrmEditClass(RecordBase, &w, UiFont); }},
            {"search", [&] { return new TFrmSearch(&w, UiFont); }},
            {"chart search", [&] { return new TFrmSearchEx(&w, UiFont); }},
            {"quick entry", [&] { return new TFrmFastDate(&w, UiFont); }},
            {"birthplace", [&] { return new TFrmBirthPlace(&w, UiFont); }},
            {"custom place", [&] { return new TFrmCustomAddress(&w, nullptr, UiFont); }},
            {"coordinates", [&] { return new TFrmDiLi(&w, UiFont); }},
            {"perpetual calendar", [&] { return new TFrmWnl(&w, &w, UiFont); }},
            {"pillar search", [&] { return new TFrmFanTui(&w, UiFont); }},
            {"look-up", [&] { return new TFrmKnow(&w); }},
            {"flow-time picker", [&] { return new TFrmClickXian(&w); }},
        };
    }
    // Moves a shown window as a window manager's drag or keyboard move does: the window system moves the
    // window, which tells its widget afterwards, and nothing is exposed (the picture is only moved).
    static void moveAsTheWindowManagerDoes(QWidget* window, QPoint by) {
        struct NoExpose : QObject {
            bool eventFilter(QObject*, QEvent* e) override { return e->type() == QEvent::Expose; }
        } noExpose;
        QWindow* handle = window->windowHandle();
        handle->installEventFilter(&noExpose);
        handle->setPosition(handle->position() + by);
        QApplication::processEvents();
        handle->removeEventFilter(&noExpose);
    }
    void expectOnScreen(const QWidget* window, const char* name) {
        EXPECT_TRUE(area().contains(screen_fit::frameRect(window)))
            << name << " " << window->width() << "x" << window->height() << " at " << window->x() << "," << window->y();
    }
};

TEST_F(ScreenGeometryTest, FirstCastShowsTheWholeChartAndFillsTheView) {
    for (int style : {0, 1}) {
        SCOPED_TRACE(style);
        TFrmMain& w = start();
        expectOnScreen(&w, "main window");
        cast(w, style);
        EXPECT_FALSE(w.chartSizeChosen);
        const QSize view = w.ScrollBox1->viewport()->size();
        EXPECT_FALSE(w.ScrollBox1->horizontalScrollBar()->isVisible());
        EXPECT_FALSE(w.ScrollBox1->verticalScrollBar()->isVisible());
        EXPECT_TRUE(QRect(QPoint(), view).contains(w.Img->geometry()));
        expectPlaced(w);
        // One size larger would not fit the view with the 3-pixel margins.
        TeravEx->ZoomFont(+1);
        EXPECT_TRUE(w.Img->width() + 6 > view.width() || w.Img->height() + 6 > view.height())
            << w.Img->width() << "x" << w.Img->height() << " in " << view.width() << "x" << view.height();
        stop();
    }
}

TEST_F(ScreenGeometryTest, ZoomsAndResizesKeepTheChartCentredAndTheUsersSize) {
    TFrmMain& w = start();
    cast(w);
    for (int i = 0; i < 3; ++i) {
        w.Omenu_Zoom_InClick();
        expectPlaced(w);
    }
    EXPECT_TRUE(w.chartSizeChosen);
    const int zoomed = TeravEx->fontSize;
    for (int i = 0; i < 6; ++i) {
        w.Omenu_Zoom_OutClick();
        expectPlaced(w);
    }
    const int chosen = TeravEx->fontSize;  // three below the fitted size, or the smallest
    EXPECT_LT(chosen, zoomed);
    EXPECT_TRUE(w.chartSizeChosen);
    for (QSize size : {w.size() - QSize(300, 200), w.size() + QSize(200, 100)}) {
        w.resize(size);
        expectPlaced(w);
    }
    EXPECT_EQ(TeravEx->fontSize, chosen);  // a chosen size does not follow the window

    // A dragged picture stays where it was put when the drag brings scroll bars.
    const QSize by = w.ScrollBox1->viewport()->size() / 2;
    w.bDraggingCentre = true;
    w.dragStartX = w.dragStartY = 0;
    const QPoint dragged = w.Img->pos() + QPoint(by.width(), by.height());
    w.ImgMouseMove(by.width(), by.height());
    w.ImgMouseUp(Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(w.ScrollBox1->horizontalScrollBar()->isVisible());
    EXPECT_EQ(w.Img->pos(), dragged);

    // The next cast, and the next start, keep the chosen size.
    cast(w);
    EXPECT_EQ(TeravEx->fontSize, chosen);
    expectPlaced(w);
    stop();
    EXPECT_EQ(zdinit().ReadInteger("panel", "fsize", 0), chosen);
    TFrmMain& again = start();
    cast(again);
    EXPECT_EQ(TeravEx->fontSize, chosen);
}

// Zoomed in and back out to the fitted size, the chart follows the window again: a smaller window
// shows it whole, and the size is not kept for the next start.
TEST_F(ScreenGeometryTest, ZoomingBackToTheFittedSizeResumesFitting) {
    TFrmMain& w = start();
    cast(w);
    const int fitted = TeravEx->fontSize;
    w.Omenu_Zoom_InClick();
    EXPECT_TRUE(w.chartSizeChosen);
    w.Omenu_Zoom_OutClick();
    EXPECT_EQ(TeravEx->fontSize, fitted);
    EXPECT_FALSE(w.chartSizeChosen);
    w.showNormal();
    QApplication::processEvents();
    if (TeravEx->fontSize == fitted) {
        // Ten rows lower than the chart at the fitted size: it no longer fits.
        const int spare = w.ScrollBox1->viewport()->height() - w.Img->height();
        w.resize(w.width(), w.height() - spare - 10);
        QApplication::processEvents();
    }
    const QSize view = w.ScrollBox1->viewport()->size();
    EXPECT_LT(TeravEx->fontSize, fitted) << w.width() << "x" << w.height() << " view " << view.width() << "x" << view.height();
    EXPECT_FALSE(w.ScrollBox1->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(w.ScrollBox1->verticalScrollBar()->isVisible());
    EXPECT_TRUE(QRect(QPoint(), view).contains(w.Img->geometry()))
        << w.Img->width() << "x" << w.Img->height() << " in " << view.width() << "x" << view.height();
    expectPlaced(w);
    stop();
    EXPECT_FALSE(zdinit().ValueExists("panel", "fsize"));
}

// With the flow-time picker open the chart stays readable: at 8 points or more (the first cast's size
// where that is smaller: 660 pixels wide in 中州派, 649 in the modern layout), at most a quarter of it
// covered or out of view on a laptop's screen, none on a large one; in both layouts. Closed, the
// picker gives the chart its room back.
TEST_F(ScreenGeometryTest, FlowTimePickerLeavesTheChartReadable) {
    for (int style : {0, 1}) {
        SCOPED_TRACE(style);
        TFrmMain& w = start();
        cast(w, style);
        const int fitted = TeravEx->fontSize;
        const int fittedWidth = w.Img->width();
        w.BtnXianClick();
        QApplication::processEvents();
        ASSERT_TRUE(w.FrmClickXian && w.FrmClickXian->isVisible());
        expectOnScreen(w.FrmClickXian, "flow-time picker");
        EXPECT_EQ(TeravEx->castState, 2);  // the flow chart is shown
        EXPECT_GE(TeravEx->fontSize, std::min(fitted, 8));
        EXPECT_GE(w.Img->width(), std::min(fittedWidth, style == 0 ? 650 : 649));
        const QRect chart = globalRect(w.Img);
        const QRect seen = chart & globalRect(w.ScrollBox1->viewport());
        const QRect covered = seen & screen_fit::frameRect(w.FrmClickXian);
        const auto area = [](QRect r) { return r.isEmpty() ? 0.0 : double(r.width()) * r.height(); };
        const double share = (area(chart) - area(seen) + area(covered)) / area(chart);
        std::cout << "style " << style << ": chart " << TeravEx->fontSize << " pt " << chart.width() << "x"
                  << chart.height() << " (first " << fitted << " pt), picker " << w.FrmClickXian->width() << "x"
                  << w.FrmClickXian->height() << ", hidden " << share * 100 << " %\n";
        if (smallScreen())
            EXPECT_LE(share, 0.25) << "covered " << covered.height() << " of " << chart.height() << " rows";
        else
            EXPECT_EQ(share, 0.0) << "covered " << covered.height() << " of " << chart.height() << " rows";

        w.FrmClickXian->close();
        EXPECT_EQ(TeravEx->fontSize, fitted);
        expectPlaced(w);
        stop();
    }
}

// Under a window manager the picker's frame is known only once the window is mapped, and may change
// later. Placed from it each time, the picker lies wholly on the screen and covers no palace: its frame
// starts below the palace grid (only the legend may lie under it), in both layouts, with a title bar
// as openbox draws it and a taller one.
TEST_F(ScreenGeometryTest, FlowTimePickerFollowsItsRealFrameAndCoversNoPalace) {
    QMargins frame;
    screen_fit::setWindowFrames([&frame](const QWindow*) { return frame; });
    for (int style : {0, 1}) {
        SCOPED_TRACE(style);
        frame = QMargins(1, 20, 1, 5);
        TFrmMain& w = start();
        cast(w, style);
        w.BtnXianClick();
        QApplication::processEvents();  // mapped
        ASSERT_TRUE(w.FrmClickXian && w.FrmClickXian->isVisible());
        for (const QMargins& next : {QMargins(4, 36, 4, 4), QMargins()}) {
            SCOPED_TRACE(frame.top());
            const QRect picker = screen_fit::frameRect(w.FrmClickXian);
            const int palacesEnd = w.Img->mapToGlobal(QPoint(0, TeravEx->gridHeight)).y();
            EXPECT_TRUE(area().contains(picker)) << picker.y() << "+" << picker.height();
            EXPECT_GE(picker.top(), palacesEnd) << TeravEx->fontSize << " pt";
            EXPECT_EQ(TeravEx->castState, 2);
            if (next.isNull()) break;
            // The window manager gives the window another frame.
            frame = next;
            QExposeEvent exposed(QRegion(QRect(QPoint(), w.FrmClickXian->size())));
            QApplication::sendEvent(w.FrmClickXian->windowHandle(), &exposed);
            QApplication::processEvents();
        }
        stop();
    }
    screen_fit::setWindowFrames(nullptr);
}

// Under a window manager's frames, at the default interface font and at the step this screen is
// recommended (+2), in both layouts: openbox's frames as measured under Xvfb (a title bar of 19 pixels
// over a maximised window, 20 and a 5-pixel foot round the picker; there at +4 too) and a theme's with
// title bars of 28 pixels. The picker lies whole on the screen, the chart stays at 8 points or more, no
// text of its palaces lies under the picker or out of view, every one of them is drawn at least as large
// as at 8 points (its strokes' box as wide and as high), and none touches another.
TEST_F(ScreenGeometryTest, FlowTimePickerUnderAWindowManagerLeavesEveryPalaceTextReadable) {
    struct Frames {
        QMargins maximised, framed;
        std::vector<int> steps;
    };
    const Frames themes[] = {{QMargins(0, 19, 0, 0), QMargins(1, 20, 1, 5), {0, 2, 4}},
                             {QMargins(0, 28, 0, 0), QMargins(4, 28, 4, 4), {0, 2}}};
    QMargins maximised, framed;
    const QWindow* mainWindow = nullptr;
    screen_fit::setWindowFrames([&](const QWindow* w) { return w == mainWindow ? maximised : framed; });
    for (const Frames& frames : themes)
        for (int step : frames.steps)
            for (int style : {0, 1}) {
                SCOPED_TRACE(testing::Message() << "title bar " << frames.maximised.top() << ", step " << step
                                                << ", style " << style);
                maximised = frames.maximised;
                framed = frames.framed;
                TFrmMain& w = startMaximised(step, maximised, mainWindow);
                cast(w, style);
                w.BtnXianClick();
                QApplication::processEvents();  // mapped: placed again from the real frame
                ASSERT_TRUE(w.FrmClickXian && w.FrmClickXian->isVisible());
                const QRect picker = screen_fit::frameRect(w.FrmClickXian);
                EXPECT_TRUE(area().contains(picker)) << picker.y() << "+" << picker.height();
                EXPECT_GE(TeravEx->fontSize, 8);
                std::cout << "title bar " << maximised.top() << ", step " << step << ", style " << style << ": chart "
                          << TeravEx->fontSize << " pt, picker " << w.FrmClickXian->width() << "x"
                          << w.FrmClickXian->height() << " at " << picker.top() << ", palaces end at "
                          << w.Img->mapToGlobal(QPoint(0, TeravEx->gridHeight)).y() << "\n";

                TextInkCanvas ink;
                ink.Resize(w.Img->width(), w.Img->height());
                TeravEx->DrawShownViewOn(&ink);
                const QPoint origin = w.Img->mapToGlobal(QPoint(0, 0));
                const QRect seen = globalRect(w.ScrollBox1->viewport());
                int palaceTexts = 0;
                for (const TextInkCanvas::Text& t : ink.texts) {
                    if (t.hidden || t.ink.isEmpty() || t.ink.top() >= TeravEx->gridHeight) continue;
                    ++palaceTexts;
                    const QRect onScreen = t.ink.translated(origin);
                    EXPECT_TRUE(seen.contains(onScreen)) << t.text << " out of view";
                    EXPECT_FALSE(onScreen.intersects(picker)) << t.text << " under the picker";
                    CanvasFont eight = t.font;
                    eight.size = 8;
                    eight.bold = false;
                    eight.stretch = 100;
                    // As large by the pixels its strokes cover half or by those they cover a quarter: smoothing
                    // draws a thin stroke faint at one size and dark at another.
                    const TextInkCanvas::Text least = TextInkCanvas::Alone(t.text, eight);
                    const bool large =
                        (t.ink.width() >= least.ink.width() && t.ink.height() >= least.ink.height()) ||
                        (t.extent.width() >= least.extent.width() && t.extent.height() >= least.extent.height());
                    EXPECT_TRUE(large) << t.text << " " << t.ink.width() << "x" << t.ink.height() << " (at 8 points "
                                       << least.ink.width() << "x" << least.ink.height() << ")";
                }
                EXPECT_GT(palaceTexts, 300);
                for (const std::string& pair : TextInkCanvas::Touching(ink.Words(), TeravEx->gridHeight))
                    ADD_FAILURE() << pair;
                stop();
                mainWindow = nullptr;
            }
    screen_fit::setWindowFrames(nullptr);
}

// What this guards against: at a chosen chart size the picker covered the bottom palace row and the view
// could not be scrolled far enough to bring it out, its foot lying under the picker (one zoom step at
// the interface font step +2 on a laptop's screen: 9 points, 720 pixels high), and the size is kept for
// every start; and after a drag of the picker the view's room still fitted where it had lain before (its
// window hears of the move before the picker does). Under openbox's frames, at the default font step and
// +2, one and three zoom steps, in both layouts, before and after each move: every text of the palaces
// lies, at some position of the scroll bars, wholly in the view and clear of the picker.
TEST_F(ScreenGeometryTest, FlowTimePickerAtAChosenChartSizeLetsEveryPalaceTextBeScrolledClear) {
    const QMargins maximised(0, 19, 0, 0), framed(1, 20, 1, 5);
    const QWindow* mainWindow = nullptr;
    screen_fit::setWindowFrames([&](const QWindow* w) { return w == mainWindow ? maximised : framed; });
    // Every value of the bar in steps of a few pixels, and its ends.
    auto positions = [](const QScrollBar* bar) {
        std::vector<int> at;
        for (int v = bar->minimum(); v < bar->maximum(); v += 6) at.push_back(v);
        at.push_back(bar->maximum());
        return at;
    };
    for (int step : {0, 2})
        for (int zooms : {1, 3})
            for (int style : {0, 1}) {
                SCOPED_TRACE(testing::Message() << "step " << step << ", " << zooms << " zoom steps, style " << style);
                std::filesystem::remove(dir->dat("zdinit.ini"));  // the size the last round chose
                TFrmMain& w = startMaximised(step, maximised, mainWindow);
                cast(w, style);
                for (int i = 0; i < zooms; ++i) w.Omenu_Zoom_InClick();
                ASSERT_TRUE(w.chartSizeChosen);
                w.BtnXianClick();
                QApplication::processEvents();  // mapped: placed again from the real frame
                ASSERT_TRUE(w.FrmClickXian && w.FrmClickXian->isVisible());
                std::cout << "step " << step << ", " << zooms << " zoom steps, style " << style << ": chart "
                          << TeravEx->fontSize << " pt " << w.Img->width() << "x" << w.Img->height() << ", picker at "
                          << screen_fit::frameRect(w.FrmClickXian).top() << ", view "
                          << globalRect(w.ScrollBox1->viewport()).top() << " to "
                          << globalRect(w.ScrollBox1->viewport()).bottom() << "\n";

                TextInkCanvas ink;
                ink.Resize(w.Img->width(), w.Img->height());
                TeravEx->DrawShownViewOn(&ink);
                std::vector<const TextInkCanvas::Text*> texts;
                for (const TextInkCanvas::Text& t : ink.texts)
                    if (!t.hidden && !t.ink.isEmpty() && t.ink.top() < TeravEx->gridHeight) texts.push_back(&t);
                EXPECT_GT(texts.size(), 300u);
                auto expectEachScrolledClear = [&] {
                    const QRect picker = screen_fit::frameRect(w.FrmClickXian);
                    std::vector<bool> clear(texts.size(), false);
                    QScrollBar* across = w.ScrollBox1->horizontalScrollBar();
                    QScrollBar* down = w.ScrollBox1->verticalScrollBar();
                    for (int x : positions(across))
                        for (int y : positions(down)) {
                            across->setValue(x);
                            down->setValue(y);
                            const QPoint origin = w.Img->mapToGlobal(QPoint(0, 0));
                            const QRect seen = globalRect(w.ScrollBox1->viewport());
                            for (size_t i = 0; i < texts.size(); ++i) {
                                const QRect onScreen = texts[i]->ink.translated(origin);
                                if (seen.contains(onScreen) && !onScreen.intersects(picker)) clear[i] = true;
                            }
                        }
                    for (size_t i = 0; i < texts.size(); ++i)
                        EXPECT_TRUE(clear[i]) << texts[i]->text << " at " << texts[i]->ink.y() << " of " << w.Img->height();
                };
                expectEachScrolledClear();
                // The user moves the picker as the window manager lets them: a quick drag up 150 rows, a smooth
                // drag down 60 rows, the keyboard's steps of 10 rows up. Each band it comes to cover scrolls
                // clear too.
                struct Move {
                    const char* how;
                    int by, steps;
                };
                for (const Move& m : {Move{"dragged up at once", -150, 1}, Move{"dragged down smoothly", 60, 12},
                                      Move{"moved up by the keyboard", -50, 5}}) {
                    SCOPED_TRACE(m.how);
                    for (int i = 1; i <= m.steps; ++i) moveAsTheWindowManagerDoes(w.FrmClickXian, QPoint(0, m.by / m.steps));
                    expectEachScrolledClear();
                }
                stop();
                mainWindow = nullptr;
            }
    screen_fit::setWindowFrames(nullptr);
}

// The fake's answers, the real font dialog and message boxes.
struct RealBoxes : FakeUiDialogs {
    std::optional<FontSpec> chooseFont(const FontSpec& initial) override { return real.chooseFont(initial); }
    void showMessage(const std::string& text) override { real.showMessage(text); }
    QtUiDialogs real;
};

// The picker stays on top of the other windows: a dialog or message box opened while it shows asks to
// stay on top too before it is mapped, so that the window manager puts it above the picker (the window
// mapped last lies on top), and it lies whole on the screen. At the interface font step this screen is
// recommended, under openbox's frames: 星盘字体's font dialog and the message box after it, the chart
// settings and a message box over them. A modeless window, and a dialog without the picker, ask nothing
// of the kind.
TEST_F(ScreenGeometryTest, DialogsOpenedUnderThePickerOpenAboveIt) {
    screen_fit::setWindowFrames([](const QWindow*) { return QMargins(1, 20, 1, 5); });
    IniFile(dir->dat("set.ini")).WriteInteger("set", "iFontSizeVar", 2);
    setDialogs(std::make_shared<RealBoxes>());
    TFrmMain& w = start();
    cast(w);
    auto lifted = [](QWidget* window) { return (window->windowHandle()->flags() & Qt::WindowStaysOnTopHint) != 0; };
    auto openModal = [&](QWidget* window) {
        window->setWindowModality(Qt::ApplicationModal);
        window->show();
        QApplication::processEvents();
    };
    w.BtnXianClick();
    QApplication::processEvents();
    ASSERT_TRUE(w.FrmClickXian && w.FrmClickXian->isVisible());
    {
        // Each modal window as it comes up (the font dialog, then the message that the size is set), looked at
        // and closed from the event loop it runs.
        std::vector<std::string> seen;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) return;
            const bool fontDialog = dialog->findChild<QFontDialog*>() != nullptr;
            seen.push_back(fontDialog ? "font" : "message");
            EXPECT_TRUE(lifted(dialog)) << seen.back();
            expectOnScreen(dialog, seen.back().c_str());
            if (fontDialog) {
                auto* fd = dialog->findChild<QFontDialog*>();
                QFont f = fd->currentFont();
                f.setPointSize(9);
                fd->setCurrentFont(f);
            }
            dialog->accept();
        });
        watch.start(0);
        w.N13Click();
        watch.stop();
        EXPECT_EQ(seen, (std::vector<std::string>{"font", "message"}));
    }
    {
        TFrmSetcan settings(&w);
        openModal(&settings);
        EXPECT_TRUE(lifted(&settings));
        EXPECT_TRUE(settings.windowFlags() & Qt::WindowStaysOnTopHint);
        expectOnScreen(&settings, "chart settings");
        // A message box it opens in turn: above both.
        QMessageBox box(QMessageBox::Warning, "错误", "不存在这个日期", QMessageBox::Ok, &settings);
        openModal(&box);
        EXPECT_TRUE(lifted(&box));
        expectOnScreen(&box, "message box");
    }
    // A window that is no dialog (a modeless one) is left as it was.
    {
        TFrmHtml viewer(&w);
        viewer.show();
        QApplication::processEvents();
        EXPECT_FALSE(lifted(&viewer));
    }
    w.FrmClickXian->close();
    QApplication::processEvents();
    TFrmSetcan settings(&w);
    openModal(&settings);
    EXPECT_FALSE(lifted(&settings));
    screen_fit::setWindowFrames(nullptr);
}

// The screen with a flow chart and the picker open, in both layouts, for a person to look at, and on the
// laptop's screen the README's two pictures (the example chart and its reading at a first start):
// TERAV_SCREENSHOT_DIR=/tmp/shots ctest -R ScreenShots
TEST_F(ScreenGeometryTest, ScreenShotsOfTheFlowChartWithThePicker) {
    const char* out = std::getenv("TERAV_SCREENSHOT_DIR");
    if (!out || !*out) GTEST_SKIP() << "TERAV_SCREENSHOT_DIR not set";
    if (smallScreen()) {
        TFrmMain& w = start();
        w.EdtYear->setText("1962");
        w.CboM->setCurrentIndex(11);
        w.CboD->setCurrentIndex(22);
        w.CboH->setCurrentIndex(16);
        w.CboMinute->setCurrentIndex(16);
        w.RdoNong->setChecked(true);
        w.RdoWoman->setChecked(true);
        w.EdtName->setText("王秀英");
        w.BtnpaiClick();
        ASSERT_TRUE(w.bChartValid);
        QApplication::processEvents();
        EXPECT_TRUE(w.grab().save(QString(out) + "/chart.png"));
        w.PageMain->setCurrentIndex(1);
        QApplication::processEvents();
        EXPECT_TRUE(w.grab().save(QString(out) + "/reading.png"));
        stop();
    }
    for (int style : {0, 1}) {
        TFrmMain& w = start();
        cast(w, style);
        w.BtnXianClick();
        QApplication::processEvents();
        const QString name = QString("%1/flow_picker_%2x%3_style%4.png")
                                 .arg(out)
                                 .arg(area().width())
                                 .arg(area().height())
                                 .arg(style);
        EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(name));
        stop();
    }
}

TEST_F(ScreenGeometryTest, PrintPreviewAndLookupOpenWholeOnTheScreen) {
    TFrmMain& w = start();
    {
        TFrmPrint preview(&w);
        preview.printFile = dir->dat("prt_temp.rtf");
        preview.show();
        QApplication::processEvents();
        expectOnScreen(&preview, "print preview");
        if (smallScreen()) {
            // Shrunk to the screen's height and centred on it (as far as the frame, guessed before the
            // window was mapped, was right).
            EXPECT_EQ(preview.width(), 1305);
            EXPECT_LT(preview.height(), 853);
            EXPECT_LE(std::abs(screen_fit::frameRect(&preview).center().y() - area().center().y()), 20);
        } else {
            EXPECT_EQ(preview.size(), QSize(1305, 853));
        }
    }
    w.N15Click();
    QApplication::processEvents();
    ASSERT_TRUE(w.FrmKnow->isVisible());
    expectOnScreen(w.FrmKnow, "look-up");
    EXPECT_GE(w.FrmKnow->height(), 300);
    EXPECT_GT(w.FrmKnow->maximumHeight(), w.FrmKnow->height());  // the user can make it taller
}

// The perpetual calendar opens centred on the main window, wherever that is, not at the screen's corner
// over the case tree; opened again while it is open, it stays where the user put it.
TEST_F(ScreenGeometryTest, PerpetualCalendarOpensCentredOnTheMainWindow) {
    TFrmMain& w = start();
    w.showNormal();
    w.setGeometry(QRect(area().topLeft() + QPoint(200, 60), QSize(area().width() * 2 / 3, area().height() * 3 / 4)));
    QApplication::processEvents();
    w.mnuT_wnl->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(FrmWnl && FrmWnl->isVisible());
    const QPoint off = screen_fit::frameRect(FrmWnl).center() - w.frameGeometry().center();
    EXPECT_LE(std::abs(off.x()), 8) << off.x();
    EXPECT_LE(std::abs(off.y()), 24) << off.y();
    expectOnScreen(FrmWnl, "perpetual calendar");
    if (const char* shots = std::getenv("TERAV_SCREENSHOT_DIR")) {
        // The screen as a user sees it: the main window with the calendar over it, frames drawn grey.
        QImage screen(QGuiApplication::primaryScreen()->geometry().size(), QImage::Format_RGB32);
        screen.fill(Qt::black);
        QPainter p(&screen);
        for (QWidget* win : {static_cast<QWidget*>(&w), static_cast<QWidget*>(FrmWnl)}) {
            p.fillRect(screen_fit::frameRect(win), Qt::gray);
            p.drawImage(win->geometry().topLeft(), win->grab().toImage());
        }
        p.end();
        screen.save(QString(shots) + "/calendar_over_main_" + QString::number(screen.width()) + ".png");
    }
    FrmWnl->move(FrmWnl->pos() + QPoint(40, 30));
    const QPoint moved = FrmWnl->pos();
    w.mnuT_wnl->trigger();
    EXPECT_EQ(FrmWnl->pos(), moved);
    delete FrmWnl;
}

TEST_F(ScreenGeometryTest, EveryWindowLiesOnTheScreenAlsoAtALargeFontStep) {
    seedCases(1);
    for (int step : {0, 6}) {
        SCOPED_TRACE(step);
        {
            IniFile set(dir->dat("set.ini"));
            set.WriteInteger("set", "iFontSizeVar", step);
            // A main window kept from a larger screen.
            IniFile z = zdinit();
            z.WriteInteger("window", "left", 200);
            z.WriteInteger("window", "top", 100);
            z.WriteInteger("window", "width", 2400);
            z.WriteInteger("window", "height", 1400);
        }
        TFrmMain& w = start();
        expectOnScreen(&w, "main window");
        cast(w);
        for (const auto& [name, make] : everyWindow(w)) {
            std::unique_ptr<QWidget> window(make());
            window->show();
            QApplication::processEvents();
            expectOnScreen(window.get(), name);
        }
        stop();
    }
}

// Under every skin (their group boxes and buttons take more room than the plain style), no control of
// any window is squeezed below the height its text needs or pushed out of its container.
TEST_F(ScreenGeometryTest, NoControlIsCutUnderAnySkin) {
    TFrmMain& w = start();
    cast(w);
    const QString folder = qs(builtProgramDir() + "skins/");
    const QFileInfoList skins = QDir(folder).entryInfoList({"*.skn"}, QDir::Files);
    ASSERT_FALSE(skins.isEmpty()) << "no skin in " << ss(folder);
    for (const QFileInfo& skinFile : skins) {
        TSkinData skin;
        ASSERT_TRUE(skin.LoadFromFile(skinFile.filePath()));
        skin.SetActive(true);
        for (const auto& [name, make] : everyWindow(w)) {
            SCOPED_TRACE(ss(skinFile.baseName()) + " " + name);
            std::unique_ptr<QWidget> window(make());
            window->show();
            QApplication::processEvents();
            for (QWidget* c : window->findChildren<QWidget*>()) {
                if (!c->isVisible() || c->isWindow()) continue;
                const QString text = c->property("text").toString();
                const bool captioned = (qobject_cast<QAbstractButton*>(c) || qobject_cast<QLabel*>(c)) && !text.isEmpty();
                if (!captioned && !qobject_cast<QComboBox*>(c) && !qobject_cast<QLineEdit*>(c)) continue;
                const std::string what = ss(c->metaObject()->className()) + " '" + ss(text) + "'";
                EXPECT_GE(c->height(), c->fontMetrics().height()) << what;
                EXPECT_TRUE(c->parentWidget()->rect().contains(c->geometry())) << what;
            }
        }
        skin.SetActive(false);
    }
}

}  // namespace
