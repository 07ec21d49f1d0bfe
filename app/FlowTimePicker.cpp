#include "app/FlowTimePicker.h"

#include <algorithm>

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include "app/ChartImage.h"
#include "app/MainWindow.h"
#include "app/UiFontScaler.h"
#include "platform/SystemCause.h"
#include "platform/UpDown.h"
#include "chart/ChartEngine.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/QtImageCanvas.h"
#include "platform/QtText.h"
#include "platform/Text.h"
#include "platform/UiDialogs.h"

namespace {
const char* const kYearError =
    "年份必须在-4713到9999年之间，并且没有公元0年\r\n注意：公元前用负数，比如公元前120年，就输入-120";
}

TFrmClickXian::TFrmClickXian(QWidget* owner) : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName("FrmClickXian");
    setWindowTitle("大限-流年-流月-流日-流时选择");
    QFont f("宋体");
    f.setPixelSize(14);
    setFont(f);

    picture_ = std::make_unique<QtImageCanvas>();
    Img = new TChartImage(this);
    Img->setObjectName("Img");
    Img->installEventFilter(this);
    Img->setCursor(Qt::PointingHandCursor);

    TxtHelp = new QLabel("点击各级矩形选择流年时间。  ", this);
    TxtHelp->setObjectName("TxtHelp");
    TxtHelp->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    TxtHelp->setWordWrap(true);
    SbtoNow = new QToolButton(this);
    SbtoNow->setObjectName("SbtoNow");
    SbtoNow->setText("现在");
    SbtoNow->setToolTip("现在时间");
    SbtoNow->setAutoRaise(true);
    EdtLiuYear = new QLineEdit(this);
    EdtLiuYear->setObjectName("EdtLiuYear");
    EdtLiuYear->setMaxLength(4);
    EdtLiuYear->installEventFilter(this);
    UpYear = new TUpDown(this);
    UpYear->setObjectName("UpYear");
    UpYear->setRange(-4712, 9999);
    auto list = [this](const char* name, int shown) {
        auto* c = new QComboBox(this);
        c->setObjectName(name);
        c->setMaxVisibleItems(shown);
        return c;
    };
    CboLiuMonth = list("CboLiuMonth", 12);
    CboLiuDay = list("CboLiuDay", 20);
    CboLiuHour = list("CboLiuHour", 24);
    CboLiuMinute = list("CboLiuMinute", 20);
    for (int m = 1; m <= 12; ++m) CboLiuMonth->addItem(QString::number(m) + "月");
    for (int d = 1; d <= 31; ++d) CboLiuDay->addItem(QString::number(d) + "日");
    for (int h = 0; h < 24; ++h) CboLiuHour->addItem(qs(HourItemText(h)));
    for (int m = 0; m < 60; ++m) CboLiuMinute->addItem(QString::number(m) + "分");
    Button1 = new QPushButton("流年盘", this);
    Button1->setObjectName("Button1");

    // The typed date beside the grid in two columns, so that the controls are no taller than the grid.
    auto* side = new QGridLayout;
    side->setSpacing(4);
    side->addWidget(TxtHelp, 0, 0, 1, 2);
    auto* yearRow = new QHBoxLayout;
    yearRow->setSpacing(0);
    yearRow->addWidget(EdtLiuYear, 1);
    yearRow->addWidget(UpYear);
    side->addLayout(yearRow, 1, 0);
    side->addWidget(SbtoNow, 1, 1);
    side->addWidget(CboLiuMonth, 2, 0);
    side->addWidget(CboLiuDay, 2, 1);
    side->addWidget(CboLiuHour, 3, 0);
    side->addWidget(CboLiuMinute, 3, 1);
    side->addWidget(Button1, 4, 0, 1, 2);
    side->setRowStretch(5, 1);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(5, 5, 5, 5);
    row->addWidget(Img, 0, Qt::AlignTop | Qt::AlignLeft);
    row->addLayout(side);

    if (UiFont) {
        QStringList keep = {"Img"};
        UiFont->ApplyToForm(this, &keep);
    }
    // The grid's picture in the window's (scaled) font, its size in whole points rounded down (10 for
    // the 14 pixels of step 0): with the controls beside it no taller than the grid, the window then
    // covers as little of the chart as it can (on a laptop's screen only the legend of an 8-point chart).
    const int size = static_cast<int>(QFontInfo(font()).pointSizeF());
    picture_->SetFont({"宋体", size > 1 ? size : 10});
    // Thirteen columns, as wide as the widest texts of a cell (a late decade, a year before the era, a
    // leap month) with room to keep them off the lines.
    int widest = 0;
    for (const char* sample : {"112-121岁", "丙午-2000", "闰十一月"}) widest = std::max(widest, picture_->TextWidth(sample));
    const int width = 13 * (widest + 12);
    // Each row holds its cells' two text lines and a little room, not three lines' height.
    const int height = 5 + 5 * (2 * picture_->TextHeight("国") + 4) + 1;
    UpYear->setFixedHeight(EdtLiuYear->sizeHint().height());  // its arrows beside the edit, not taller
    picture_->Resize(width, height);
    Img->SetCanvas(picture_.get());
    Img->setFixedSize(width, height);
    resize(sizeHint());

    connect(Button1, &QPushButton::clicked, this, [this] { ApplyDate(); });
    connect(SbtoNow, &QToolButton::clicked, this, [this] { SbtoNowClick(); });
    connect(UpYear, &TUpDown::clicked, this, [this](TUpDown::Direction) { UpYearClick(); });
}

TFrmClickXian::~TFrmClickXian() = default;

void TFrmClickXian::drawGrid() {
    TeravEx->DrawPeriodGrid(picture_.get(), 5);
    Img->PictureChanged();
}

bool TFrmClickXian::ChartReady() {
    if (!chartValid || chartValid()) return true;
    // The same notice as the main window's 流年时间 gives for the same state.
    dialogs().info("请先排一个本命盘。");
    return false;
}

void TFrmClickXian::ShowFlowTime() {
    TYiDate d{};
    MYiDateEx::JdToDate(TeravEx->GetFlowJd(), &d);
    ShowDate(&d);
    drawGrid();
    ApplyFlow();
}

void TFrmClickXian::ShowDate(const TYiDate* d) {
    EdtLiuYear->setText(QString::number(d->year <= 0 ? d->year - 1 : d->year));
    UpYear->setPosition(d->year >= UpYear->min() && d->year <= UpYear->max() ? d->year : 1);
    CboLiuMonth->setCurrentIndex(d->month - 1);
    CboLiuDay->setCurrentIndex(d->day - 1);
    CboLiuHour->setCurrentIndex(d->hour);
    CboLiuMinute->setCurrentIndex(d->minute);
}

bool TFrmClickXian::ReadDate(TYiDate* out) {
    const std::string typed = text::trim(ss(EdtLiuYear->text()));
    std::optional<long long> year = text::parseDecimal(typed);
    if (!year) {
        dialogs().showMessage("不是有效的年份！“" + typed + "”不是有效的整数。");
        return false;
    }
    if (*year < -4713 || *year > 9999 || *year == 0) {
        dialogs().message(kYearError, "年份错误", MsgButtons::Ok, MsgIcon::Warning);
        EdtLiuYear->setFocus();
        EdtLiuYear->selectAll();
        return false;
    }
    if (*year < 0) ++*year;
    TYiDate d{static_cast<int16_t>(*year), static_cast<int16_t>(CboLiuMonth->currentIndex() + 1),
              static_cast<int16_t>(CboLiuDay->currentIndex() + 1), static_cast<int16_t>(CboLiuHour->currentIndex()),
              static_cast<int16_t>(CboLiuMinute->currentIndex())};
    UpYear->setPosition(static_cast<int>(*year));
    // A day the month does not have is refused rather than counted on into the next month.
    if (!calendar_.IsValidSolarDate(&d)) {
        dialogs().error("不存在这个日期");
        return false;
    }
    *out = d;
    return true;
}

void TFrmClickXian::ApplyDate() {
    if (!ChartReady()) return;
    TYiDate d{};
    if (!ReadDate(&d)) return;
    if (!TeravEx->SetFlowFromGrid(&d)) {
        dialogs().error(TeravEx->lastError);
        return;
    }
    drawGrid();
    ApplyFlow();
}

void TFrmClickXian::ApplyFlow() {
    if (!TeravEx->SetFlowDate(TeravEx->GetFlowJd())) {
        dialogs().error(TeravEx->lastError);
        return;
    }
    if (FrmMain && FrmMain->PageMain->currentWidget() != FrmMain->TabSheet1)
        FrmMain->PageMain->setCurrentWidget(FrmMain->TabSheet1);
}

void TFrmClickXian::ImgMouseUp(int x, int y) {
    if (!ChartReady()) return;
    const int r = TeravEx->ClickPeriodGrid(x, y);
    if (r < 0) return;
    if (r == 1) {
        dialogs().showMessage(TeravEx->lastError);
        return;
    }
    TYiDate d{};
    MYiDateEx::JdToDate(TeravEx->GetFlowJd(), &d);
    ShowDate(&d);
    drawGrid();
    ApplyFlow();
}

void TFrmClickXian::UpYearClick() {
    const int p = UpYear->position();
    EdtLiuYear->setText(QString::number(p <= 0 ? p - 1 : p));
}

void TFrmClickXian::SbtoNowClick() {
    if (!ChartReady()) return;
    LocalTime now = appClock().now();
    if (now.year < 1600 || now.year > 2400) return;
    TYiDate d{static_cast<int16_t>(now.year), static_cast<int16_t>(now.month), static_cast<int16_t>(now.day),
              static_cast<int16_t>(now.hour), static_cast<int16_t>(now.minute)};
    ShowDate(&d);
    ApplyDate();
}

bool TFrmClickXian::eventFilter(QObject* watched, QEvent* e) {
    try {
        if (watched == Img && e->type() == QEvent::MouseButtonRelease) {
            auto* m = static_cast<QMouseEvent*>(e);
            if (m->button() == Qt::LeftButton) ImgMouseUp(m->position().toPoint().x(), m->position().toPoint().y());
        } else if (watched == EdtLiuYear && e->type() == QEvent::KeyPress) {
            // On the press: the release of the Enter that closed a message box must not apply again.
            auto* k = static_cast<QKeyEvent*>(e);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) ApplyDate();
        }
    } catch (const std::exception& ex) {
        dialogs().error(system_cause::OfException(ex));
    }
    return QWidget::eventFilter(watched, e);
}

