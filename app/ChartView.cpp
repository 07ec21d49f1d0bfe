// Chart view commands of the main window (TFrmMain): clicks and dragging on the picture, copy, save and
// print, zoom and chart font, the flow chart of the chosen flow time and the star search with its flashing.
#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>

#include "app/ChartImage.h"
#include "app/Engine.h"
#include "app/FlowTimePicker.h"
#include "app/MainWindow.h"
#include "app/PrintJob.h"
#include "app/StarTextWindow.h"
#include "chart/ChartEngine.h"
#include "platform/ModalRunner.h"
#include "platform/PrinterCanvas.h"
#include "platform/QtImageCanvas.h"
#include "platform/QtText.h"
#include "platform/ScreenFit.h"
#include "platform/UiDialogs.h"

namespace {

// The smallest chart whose stars and marks are read at a glance (660 pixels wide in 中州派, 649 in the
// modern layout): the picker makes itself compact rather than push the chart below it.
constexpr int kReadableChartSize = 8;

// Mouse presses, moves and releases on the picture, in picture coordinates.
class ImgMouse : public QObject {
public:
    explicit ImgMouse(TFrmMain* w) : QObject(w), w_(w) {}
    // Only mouse events reach the window: the picture also gets events while the window is being
    // destroyed, when it is no longer a TFrmMain.
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseMove:
            case QEvent::MouseButtonRelease:
                return w_->ImgMouseEvent(e);
            default:
                return false;
        }
    }

private:
    TFrmMain* w_;
};

}  // namespace

void TFrmMain::ConnectChartView() {
    Img->installEventFilter(new ImgMouse(this));
    Img->setCursor(Qt::PointingHandCursor);
    auto on = [this](const char* name, void (TFrmMain::*handler)()) {
        if (auto* a = findChild<QAction*>(name))
            connect(a, &QAction::triggered, this, [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
    };
    on("pimgcopy", &TFrmMain::pimgcopyClick);
    on("pimgsave", &TFrmMain::pimgsaveClick);
    on("pimgprt", &TFrmMain::pimgprtClick);
    on("Omenu_Zoom_In", &TFrmMain::Omenu_Zoom_InClick);
    on("Omenu_Zoom_Out", &TFrmMain::Omenu_Zoom_OutClick);
    on("N13", &TFrmMain::N13Click);
    connect(BtnXian, &QPushButton::clicked, this, [this] { guarded([this] { BtnXianClick(); }); });
    connect(BtoLiuNian, &QPushButton::clicked, this, [this] { guarded([this] { BtoLiuNianClick(); }); });
    if (auto* find = findChild<QAction*>("N30"))
        connect(find, &QAction::triggered, this, [this] { guarded([this] { N30Click(); }); });
    connect(TimeStar, &QTimer::timeout, this, [this] { guarded([this] { TimeStarTimer(); }); });
}

void TFrmMain::BtoLiuNianClick() {
    if (!bChartValid) {
        dialogs().info("请先排一个本命盘");
        return;
    }
    StopFlashing();
    if (!TeravEx->SetFlowDate(TeravEx->GetFlowJd())) {
        dialogs().error(TeravEx->lastError);
        return;
    }
    if (PageMain->currentWidget() != TabSheet1) PageMain->setCurrentWidget(TabSheet1);
}

void TFrmMain::N30Click() {
    if (!bChartValid) {
        dialogs().info("请先排一个正确的盘后才能查询！");
        return;
    }
    std::optional<std::string> name = dialogs().input("星曜落在宫位", "输入要查找的本命星曜或流年星曜名称：      ", "");
    if (!name) return;
    if (name->empty()) {
        dialogs().showMessage("需要输入要查找的星曜名称！");
        return;
    }
    // Frames of a search still flashing are wiped first, so the picture ends as it was.
    StopFlashing();
    TeravEx->FindStarPalaces(*name, &foundPalaces);
    if (foundPalaces.empty()) {
        dialogs().showMessage("找不到这个星曜：" + *name);
        return;
    }
    iFlashTicks = 1;
    TeravEx->FlashPalaces(&foundPalaces);
    TimeStar->start();
}

void TFrmMain::TimeStarTimer() {
    ++iFlashTicks;
    TeravEx->FlashPalaces(&foundPalaces);
    if (iFlashTicks >= 6) TimeStar->stop();
}

void TFrmMain::StopFlashing() {
    if (TimeStar->isActive() && iFlashTicks % 2 == 1) TeravEx->FlashPalaces(&foundPalaces);
    TimeStar->stop();
    iFlashTicks = 0;
}

bool TFrmMain::ImgMouseEvent(QEvent* e) {
    auto* m = dynamic_cast<QMouseEvent*>(e);
    if (!m) return false;
    const QPoint p = m->position().toPoint();
    switch (e->type()) {
        case QEvent::MouseButtonPress:
            guarded([&] { ImgMouseDown(m->button(), p.x(), p.y()); });
            return m->button() == Qt::LeftButton;
        case QEvent::MouseMove:
            guarded([&] { ImgMouseMove(p.x(), p.y()); });
            return false;
        case QEvent::MouseButtonRelease:
            guarded([&] { ImgMouseUp(m->button()); });
            return false;
        default:
            return false;
    }
}

void TFrmMain::ImgMouseDown(Qt::MouseButton button, int x, int y) {
    // After a refused cast the engine still holds the earlier chart, which the picture may show: it
    // answers no click, as an engine without a chart does.
    if (button != Qt::LeftButton || !bChartValid) return;
    StopFlashing();
    std::string text;
    const int r = TeravEx->HitTest(x, y, &text);
    if (r == 0) {
        std::string doubled;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text.compare(i, 2, "\r\n") == 0) {
                doubled += "\r\n\r\n";
                ++i;
            } else {
                doubled += text[i];
            }
        }
        TFrmStarText window(this);
        window.ShowName(TeravEx->hitName);
        QString shown = qs(doubled);
        shown.replace("\r\n", "\n");
        window.Memo1->setPlainText(shown);
        modal::exec(&window);
    } else if (r == 1) {
        bDraggingCentre = true;
        dragStartX = x;
        dragStartY = y;
    }
}

void TFrmMain::ImgMouseMove(int x, int y) {
    if (!bDraggingCentre) return;
    Img->move(Img->x() + x - dragStartX, Img->y() + y - dragStartY);
    FitScrollContent();
}

void TFrmMain::ImgMouseUp(Qt::MouseButton button) {
    if (button == Qt::LeftButton) bDraggingCentre = false;
}

// A greyed picture belongs to no one on the panel: it is not handed out as if it were the panel's chart.
bool TFrmMain::RefuseStalePicture() {
    if (!Img->IsStale()) return false;
    dialogs().info("请先排一个本命盘。");
    return true;
}

void TFrmMain::pimgcopyClick() {
    if (RefuseStalePicture()) return;
    QtImageCanvas* c = Img->Canvas();
    if (c) QApplication::clipboard()->setImage(c->image());
}

std::string TFrmMain::PictureFileName(const std::string& chosen, int filterIndex) {
    static const char* const ext[3] = {".bmp", ".jpg", ".png"};
    const std::string e = ext[filterIndex >= 1 && filterIndex <= 3 ? filterIndex - 1 : 1];
    std::string lower = chosen;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (lower.size() >= e.size() && lower.compare(lower.size() - e.size(), e.size(), e) == 0) return chosen;
    return chosen + e;
}

void TFrmMain::pimgsaveClick() {
    if (RefuseStalePicture()) return;
    // The title names no format: the dialog offers three. It opens where the last picture went, at first
    // in the user's pictures folder (the home folder without one), never in the program folder.
    if (pictureFolder.empty()) {
        const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        pictureFolder = ss(!pictures.isEmpty() && QFileInfo(pictures).isDir() ? pictures : QDir::homePath());
    }
    std::optional<FileChoice> f =
        dialogs().saveFile("另存为图片", "bmp格式|*.bmp|jpg格式|*.jpg|png格式|*.png", pictureFolder, "", 1);
    if (!f || f->paths.empty()) return;
    const std::string name = PictureFileName(f->paths[0], f->filterIndex);
    QtImageCanvas* c = Img->Canvas();
    static const char* const formats[3] = {"BMP", "JPG", "PNG"};
    const char* format = formats[f->filterIndex >= 1 && f->filterIndex <= 3 ? f->filterIndex - 1 : 1];
    // A write that fails (a read-only folder, a full disk) is reported, not announced as saved.
    if (!c || !c->image().save(qs(name), format)) {
        dialogs().error("无法保存图片：" + name);
        return;
    }
    pictureFolder = ss(QFileInfo(qs(name)).absolutePath());
    dialogs().showMessage("已保存！");
}

QRect TFrmMain::PrintTarget(int pw, int ph, int iw, int ih) {
    const float ratio = iw > 0 ? float(ih) / float(iw) : 0.0f;
    const int w = int(pw * 0.96);
    const int h = int(w * ratio);
    return QRect(int(pw * 0.02), ph / 10, w, h);
}

void TFrmMain::pimgprtClick() {
    if (RefuseStalePicture()) return;
    // The print dialog is the one confirmation: its OK starts the job, its cancel stops it.
    QPrinter printer(QPrinter::HighResolution);
    if (!dialogs().printSetup(printer, 0, 0)) return;
    if (printer.pageLayout().orientation() == QPageLayout::Landscape) {
        dialogs().showMessage("不支持横向打印！");
        return;
    }
    QtImageCanvas* c = Img->Canvas();
    const int iw = c ? c->Width() : 0, ih = c ? c->Height() : 0;
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    const QRect target = PrintTarget(page.width(), page.height(), iw, ih);
    // A printer that cannot start or finish the job (no device, an unwritable output file) is reported.
    print_job::Job job(printer);
    QPainter painter;
    bool ok = painter.begin(&printer);
    if (ok) {
        // The shown view drawn again at the printer's resolution, placed where the picture would go.
        if (!Img->IsBlank() && iw > 0 && ih > 0) {
            painter.translate(target.topLeft());
            painter.scale(double(target.width()) / iw, double(target.height()) / ih);
            PrinterCanvas paper(&painter, iw, ih);
            TeravEx->DrawShownViewOn(&paper);
        }
        ok = painter.end();
    }
    job.Finish(ok, "请检查打印机能否正常工作！", "打印错误");
}

void TFrmMain::Omenu_Zoom_InClick() { ZoomChart(1); }
void TFrmMain::Omenu_Zoom_OutClick() { ZoomChart(-1); }

void TFrmMain::ZoomChart(int delta) {
    if (!bChartValid) {
        dialogs().info("请先排一个正确的盘");
        return;
    }
    StopFlashing();
    TeravEx->ZoomFont(delta);
    // Zoomed back to the size that fits, the chart follows the window again: fitting has no command of
    // its own to come back to.
    chartSizeChosen = TeravEx->fontSize != FittedChartSize();
    CenterChartImage();
}

void TFrmMain::N13Click() {
    FontSpec now;
    now.name = TeravEx->fontName;
    now.size = TeravEx->fontSize;
    std::optional<FontSpec> f = dialogs().chooseFont(now);
    if (!f) return;
    if (TeravEx->SetFontSize(f->size, f->name)) {
        chartSizeChosen = true;
        dialogs().showMessage("设置成功，请重新排盘！");
    } else
        dialogs().showMessage("字体设置失败：字体过大或者过小、画板无法绘制！");
}

void TFrmMain::BtnXianClick() {
    if (!bChartValid) {
        dialogs().info("请先排一个本命盘。");
        return;
    }
    StopFlashing();
    if (!FrmClickXian) {
        FrmClickXian = new TFrmClickXian(this);
        FrmClickXian->chartValid = [this] { return bChartValid; };
        FrmClickXian->installEventFilter(this);  // closing it gives the chart its room back, moving it the scroll room
    }
    // Under the chart, centred on it, as far down as the screen lets it lie whole: the spot half a text
    // line under the palace grid would cover the legend and the flow-layer switches.
    FitFlowTimePicker();
    FrmClickXian->ShowFlowTime();
    PlaceFlowTimePicker();
    FrmClickXian->show();
    screen_fit::fit(FrmClickXian);  // an open picker is moved, not shown again
    FrmClickXian->raise();
    // Its window tells when the window manager's frame becomes known (mapped) or changes.
    FrmClickXian->windowHandle()->installEventFilter(this);
    // Until the user chooses a chart size, the chart shrinks to stay clear of the picker, down to 8 points;
    // where that is not enough (a laptop's screen) it goes to the top of the view, its legend under the
    // picker.
    RefitChart();
    PlaceFlowTimePicker();  // up to the foot of a chart that shrank
}

void TFrmMain::PlaceFlowTimePicker(bool lowest) {
    // Not half a text line under the palace grid: there it would cover the legend and the flow-layer switches.
    const QRect shown = QRect(Img->mapToGlobal(QPoint(0, 0)), Img->size()) &
                        QRect(ScrollBox1->viewport()->mapToGlobal(QPoint(0, 0)), ScrollBox1->viewport()->size());
    const QMargins margins = screen_fit::frameMargins(FrmClickXian);
    const QRect frame = FrmClickXian->geometry().marginsAdded(margins);
    // Lowest, its top at the screen's foot: the fitting below lifts it until it lies whole on the screen.
    const int top = lowest ? screen_fit::availableArea(FrmClickXian).bottom() : shown.bottom() + 4;
    // The window's own rectangle, not move(), which places a shown window's frame.
    FrmClickXian->setGeometry(
        QRect(QPoint(shown.center().x() - frame.width() / 2 + margins.left(), top + margins.top()), FrmClickXian->size()));
    screen_fit::fit(FrmClickXian);
    pickerFrame_ = margins;
}

void TFrmMain::FitFlowTimePicker() {
    // The picker takes the room a readable chart leaves under it down to the screen's foot: under the
    // whole chart where it can be made that low, else under the palaces (over the legend). Measured as
    // FittedChartSize measures: 3 pixels of white above the chart, and below it unless only the palaces
    // need to show.
    int width = 0, height = 0, grid = 0;
    TeravEx->PictureSizeAt(kReadableChartSize, TeravEx->person.iPanStyle, &width, &height, &grid);
    const QMargins frame = screen_fit::frameMargins(FrmClickXian);
    const int viewTop = ScrollBox1->viewport()->mapToGlobal(QPoint(0, 0)).y();
    const int foot = screen_fit::availableArea(this).bottom() + 1;
    auto most = [&](int chartFoot) { return foot - chartFoot - frame.top() - frame.bottom(); };
    if (!FrmClickXian->FitHeight(most(viewTop + 3 + height + 3))) FrmClickXian->FitHeight(most(viewTop + 3 + grid));
}

void TFrmMain::FollowPickerFrame() {
    if (!FrmClickXian || !FrmClickXian->isVisible() || screen_fit::frameMargins(FrmClickXian) == pickerFrame_) return;
    pickerFrame_ = screen_fit::frameMargins(FrmClickXian);  // the resizes below come back here
    // As 流年时间 places it below a chart that fills its view, now with the real frame: laid out for the
    // room under a readable chart, down the screen, the chart fitted above it, then up to the chart's foot.
    FitFlowTimePicker();
    PlaceFlowTimePicker(true);
    RefitChart();
    PlaceFlowTimePicker();
}

QRect TFrmMain::ChartRoom(QSize picture, bool clearOfPicker) const {
    // A picture 3 pixels from the view's edge still fits; one that does not brings a scroll bar, which
    // narrows the view the other way.
    const QSize full = ScrollBox1->maximumViewportSize();
    const int barWidth = ScrollBox1->verticalScrollBar()->sizeHint().width();
    const int barHeight = ScrollBox1->horizontalScrollBar()->sizeHint().height();
    bool tall = picture.height() + 3 > full.height(), wide = picture.width() + 3 > full.width();
    if (tall && !wide) wide = picture.width() + 3 > full.width() - barWidth;
    if (wide && !tall) tall = picture.height() + 3 > full.height() - barHeight;
    QRect room(0, 0, full.width() - (tall ? barWidth : 0), full.height() - (wide ? barHeight : 0));
    if (clearOfPicker && FrmClickXian && FrmClickXian->isVisible()) {
        const QRect picker = screen_fit::frameRect(FrmClickXian);
        const QRect view(ScrollBox1->viewport()->mapToGlobal(QPoint(0, 0)), room.size());
        if (picker.intersects(view) && picker.top() > view.top()) room.setBottom(picker.top() - view.top() - 1);
    }
    return room;
}

int TFrmMain::ViewRowsUnderPicker() const {
    if (!FrmClickXian || !FrmClickXian->isVisible()) return 0;
    const QRect view = QRect(ScrollBox1->viewport()->mapToGlobal(QPoint(0, 0)), ScrollBox1->viewport()->size());
    const QRect picker = screen_fit::frameRect(FrmClickXian);
    if (!picker.intersects(view) || picker.top() <= view.top()) return 0;
    return view.bottom() - picker.top() + 1;
}

int TFrmMain::FittedChartSize() {
    // 3 pixels of white on every side, as the centring leaves them; under the palaces alone lies the legend.
    auto fit = [this](QRect room, bool palacesOnly = false) {
        return TeravEx->FontSizeToFit(room.width() - 6, room.height() - (palacesOnly ? 3 : 6), TeravEx->person.iPanStyle,
                                      palacesOnly);
    };
    const int clear = fit(ChartRoom(QSize()));
    if (!FrmClickXian || !FrmClickXian->isVisible()) return clear;
    // Never a palace under the picker, though: where even the compact picker leaves too little room (a
    // large interface font on a laptop's screen), the chart goes below the readable size until the picker
    // covers no more than the legend.
    const int palacesClear = fit(ChartRoom(QSize()), true);
    return std::max(clear, std::min({fit(ChartRoom(QSize(), false)), kReadableChartSize, palacesClear}));
}

void TFrmMain::RefitChart() {
    if (!chartSizeChosen && TeravEx && TeravEx->castState != 0) {
        const int size = FittedChartSize();
        if (size != TeravEx->fontSize) {
            StopFlashing();
            TeravEx->ZoomFont(size - TeravEx->fontSize);
        }
    }
    CenterChartImage();
}
