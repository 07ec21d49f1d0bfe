/*
 * A fixed-size calendar window that always stays on top: the year edit and the month, day, hour
 * and minute pickers hold the chosen moment, and every change ends in DrawMonth. DrawMonth checks
 * the year and the date, stores them in month, draws the month into canvas (which MonthPicture
 * shows) and refreshes the labels and memos. A change of year must call LoadYearTerms before
 * DrawMonth. The year is shown without a year 0, and AstroYear turns it into the year month and
 * UpYear compute with. BtnPai hides the window and passes the chosen date to caster_.
 */
#include "entry/PerpetualCalendar.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <cmath>

#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/FormScaler.h"
#include "platform/QtText.h"
#include "platform/Text.h"
#include "platform/UiDialogs.h"
#include "platform/UiGuard.h"
#include "platform/UpDown.h"

// The window open at the moment; the destructor clears it only while it still names the window
// being destroyed.
TFrmWnl* FrmWnl = nullptr;

namespace {

// The month picture: shows the canvas image and reports mouse presses.
class MonthPicture : public QWidget {
public:
    MonthPicture(QWidget* parent, QtImageCanvas& canvas) : QWidget(parent), canvas_(canvas) {
        // paintEvent fills its whole rect itself, so Qt need not clear the ground first.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setCursor(Qt::PointingHandCursor);
    }
    // Gets the button and the press point in the picture's own pixels; while it is unset, presses
    // are ignored.
    std::function<void(Qt::MouseButton, int, int)> onPress;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The window's ground colour covers the area when no image has been drawn yet, and any
        // part the image leaves bare.
        p.fillRect(rect(), QColor(255, 255, 200));
        if (!canvas_.image().isNull()) p.drawImage(0, 0, canvas_.image());
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (onPress) onPress(e->button(), e->position().toPoint().x(), e->position().toPoint().y());
    }

private:
    QtImageCanvas& canvas_;
};

// The size is in pixels, not points; windowPoints converts it back.
QFont songti(int px, bool bold = false) {
    QFont f("宋体");
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

QPlainTextEdit* memo(QWidget* parent, const char* name, QRect box, const QFont& font, const QColor& color) {
    auto* m = new QPlainTextEdit(parent);
    m->setObjectName(name);
    m->setReadOnly(true);
    m->setGeometry(box);
    m->setFont(font);
    m->document()->setDocumentMargin(2);
    m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette pal = m->palette();
    pal.setColor(QPalette::Text, color);
    m->setPalette(pal);
    return m;
}

// rows is how many items the popup shows before it scrolls: 31 shows every day at once.
QComboBox* picker(QWidget* parent, const char* name, QRect box, int rows) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setGeometry(box);
    c->setMaxVisibleItems(rows);
    return c;
}

QToolButton* glyphButton(QWidget* parent, const char* name, QRect box, const QString& hint) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setGeometry(box);
    b->setToolTip(hint);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// Memo texts keep the CR LF line ends of the labels; the widget wants LF.
QString memoText(const std::string& s) { return qs(s).replace("\r\n", "\n"); }

}  // namespace

TFrmWnl::TFrmWnl(QWidget* parent, ICalendarCaster* caster, IFormScaler* scaler)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), caster_(caster), scaler_(scaler) {
    setObjectName("FrmWnl");
    setWindowTitle("Orvane万年历");
    // These flags replace the ones given to the QWidget constructor above.
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false);  // closing the main window still ends the program
    setFont(songti(12));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 200));
    setPalette(pal);
    setAutoFillBackground(true);
    // FormCreate may later rescale this fixed layout through scaler_.
    setFixedSize(616, 442);

    MeoTitle = memo(this, "MeoTitle", QRect(4, 4, 608, 48), songti(16, true), QColor(0, 0, 255));
    {
        QPalette p = MeoTitle->palette();
        p.setColor(QPalette::Base, QColor(192, 192, 192));
        MeoTitle->setPalette(p);
    }

    LabShow = new QLabel(this);
    LabShow->setObjectName("LabShow");
    // The window keeps its light ground under every skin, so its label keeps dark text (a dark skin's
    // light text would vanish on it); the window's own sheet wins over the skin's.
    setStyleSheet(QStringLiteral("QLabel#LabShow { color: black; }"));
    LabShow->setFont(songti(16, true));
    LabShow->setGeometry(8, 57, 150, 26);
    BitBtn2 = glyphButton(this, "BitBtn2", QRect(170, 57, 30, 26), "上一月");
    BitBtn2->setArrowType(Qt::LeftArrow);
    BitBtn1 = glyphButton(this, "BitBtn1", QRect(204, 57, 30, 26), "下一月");
    BitBtn1->setArrowType(Qt::RightArrow);
    BtoNow = glyphButton(this, "BtoNow", QRect(246, 57, 30, 26), "当前时间");
    BtoNow->setText("今");
    BtoNow->setAutoRaise(true);
    EdtYear = new QLineEdit(this);
    EdtYear->setObjectName("EdtYear");
    // Five characters allow a negative four-digit year such as -4712.
    EdtYear->setMaxLength(5);
    EdtYear->setFont(songti(13, true));
    EdtYear->setGeometry(350, 57, 80, 26);
    UpYear = new TUpDown(this);
    UpYear->setObjectName("UpYear");
    // UpYear counts years as AstroYear gives them, not as shown; UpYearClick converts back with
    // ShownYear.
    UpYear->setRange(-4712, 9999);
    UpYear->setGeometry(431, 57, 18, 26);

    // The picture keeps a reference to canvas, a member of this window, so the canvas lives as
    // long as the picture does.
    auto* picture = new MonthPicture(this, canvas);
    picture->setObjectName("Img");
    // Seven cells of 68 px: a leap month's six-character label at 8 pt (66 px) keeps a gap to the next.
    picture->setGeometry(4, 88, 476, 330);
    Img = picture;

    CboM = picker(this, "CboM", QRect(486, 88, 126, 24), 12);
    CboD = picker(this, "CboD", QRect(486, 115, 126, 24), 31);
    CboH = picker(this, "CboH", QRect(486, 142, 126, 24), 24);
    CboMinute = picker(this, "CboMinute", QRect(486, 169, 126, 24), 31);
    MeoJie = memo(this, "MeoJie", QRect(486, 198, 126, 100), songti(12), QColor(255, 0, 0));
    MeoGanZhi = memo(this, "MeoGanZhi", QRect(486, 302, 126, 104), songti(15), QColor(0, 0, 255));
    MeoGanZhi->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // four lines, always shown whole
    BtnPai = new QPushButton("本命盘", this);
    BtnPai->setObjectName("BtnPai");
    BtnPai->setGeometry(486, 410, 126, 28);

    connect(UpYear, &TUpDown::clicked, this, [this](TUpDown::Direction) { guarded([this] { UpYearClick(); }); });
    connect(BitBtn2, &QToolButton::clicked, this, [this] { guarded([this] { BitBtn2Click(); }); });
    connect(BitBtn1, &QToolButton::clicked, this, [this] { guarded([this] { BitBtn1Click(); }); });
    connect(BtoNow, &QToolButton::clicked, this, [this] { guarded([this] { BtoNowClick(); }); });
    connect(EdtYear, &QLineEdit::returnPressed, this, [this] { guarded([this] { EdtYearKeyPress(); }); });
    for (QComboBox* c : {CboM, CboD, CboH, CboMinute})
        connect(c, QOverload<int>::of(&QComboBox::activated), this, [this] { guarded([this] { DrawMonth(); }); });
    picture->onPress = [this](Qt::MouseButton b, int x, int y) { guarded([&] { ImgMouseDown(b, x, y); }); };
    connect(BtnPai, &QPushButton::clicked, this, [this] { guarded([this] { BtnPaiClick(); }); });
}

TFrmWnl::~TFrmWnl() {
    if (FrmWnl == this) FrmWnl = nullptr;
}

void TFrmWnl::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Spontaneous shows come from the window system, for example a restore after minimizing; only
    // the program's own show runs FormCreate.
    if (!e->spontaneous()) guarded([this] { FormCreate(); });
}

void TFrmWnl::FormCreate() {
    // Scales the form once only; later shows find scaled_ set.
    if (scaled_) return;
    scaled_ = true;
    // Redraws only when the scaler reports true; DrawMonth then resizes canvas to the picture's
    // new size.
    if (form_scaler::applyToFixedForm(scaler_, this)) DrawMonth();
}

int TFrmWnl::windowPoints() const {
    const QFont f = font();
    // A font set in pixels has no point size (-1): the window's 12 px at 96 dpi gives 12 * 72 / 96
    // = 9 pt.
    if (f.pointSize() > 0) return f.pointSize();
    return static_cast<int>(std::lround(f.pixelSize() * 72.0 / 96.0));
}

// Indices map straight to values: month and day are index + 1, hour and minute are the index
// itself. Days always run to 31; DrawMonth rejects days a month lacks.
void TFrmWnl::fillCombos() {
    CboM->clear();
    CboD->clear();
    CboH->clear();
    CboMinute->clear();
    for (int i = 1; i <= 12; ++i) CboM->addItem(QString::number(i) + "月");
    for (int i = 1; i <= 31; ++i) CboD->addItem(QString::number(i) + "日");
    for (int i = 0; i <= 23; ++i) CboH->addItem(QString::number(i) + "时");
    for (int i = 0; i <= 59; ++i) CboMinute->addItem(QString::number(i) + "分");
}

void TFrmWnl::setShownYear(int shown) {
    EdtYear->setText(QString::number(shown));
    UpYear->setPosition(MCalendarMonth::AstroYear(shown));
}

void TFrmWnl::ShowDate(const TYiDate* date) {
    TYiDate d = *date;
    fillCombos();
    TYiDate astro = d;
    astro.year = static_cast<int16_t>(MCalendarMonth::AstroYear(d.year));
    // A date whose month has no days by MonthDays falls back to day 15 before the pickers are set.
    if (MonthDays(astro) == 0) d.day = 15;
    setShownYear(d.year);
    CboM->setCurrentIndex(d.month - 1);
    CboD->setCurrentIndex(d.day - 1);
    CboH->setCurrentIndex(d.hour);
    CboMinute->setCurrentIndex(d.minute);
    // Terms must be loaded for the new year before DrawMonth draws with them.
    LoadYearTerms();
    DrawMonth();
}

void TFrmWnl::LoadYearTerms() {
    // Text that does not parse falls back to 1900.
    const int shown = text::toDecimalDef(ss(EdtYear->text()), 1900);
    month.LoadYearTerms(MCalendarMonth::AstroYear(shown));
}

void TFrmWnl::DrawMonth() {
    // Text that does not parse becomes 0, which the check rejects because there is no year 0.
    const int y = text::toDecimalDef(ss(EdtYear->text()), 0);
    if (!MCalendarMonth::ValidShownYear(y)) {
        dialogs().message("年份在-4713 到 9999年之间，并且没有公元0年", "年份不对", MsgButtons::Ok, MsgIcon::Error);
        return;
    }
    TYiDate cur{static_cast<int16_t>(MCalendarMonth::AstroYear(y)), static_cast<int16_t>(CboM->currentIndex() + 1),
                static_cast<int16_t>(CboD->currentIndex() + 1), static_cast<int16_t>(CboH->currentIndex()),
                static_cast<int16_t>(CboMinute->currentIndex())};
    const int16_t days = MonthDays(cur);
    // Zero days means the picked date does not exist, for example 2月30日 from the 31-day picker.
    if (days == 0) {
        dialogs().message("不存在这个日期，请重新输入！", "日期不对", MsgButtons::Ok, MsgIcon::Information);
        return;
    }
    month.curDate = cur;
    month.monthDays = days;
    // Keeps the spinner in step after the year was typed or stepped.
    UpYear->setPosition(cur.year);
    // Resizes only on a mismatch, which happens on the first draw and after scaling.
    if (canvas.Width() != Img->width() || canvas.Height() != Img->height()) canvas.Resize(Img->width(), Img->height());
    month.DrawMonth(canvas, windowPoints());
    // The blank line after the last term would only make the memo scroll.
    MeoJie->setPlainText(memoText(month.termsText).trimmed());
    Img->update();
    ShowLabels();
}

void TFrmWnl::ShowLabels() {
    const MCalendarMonth::TLabels l = month.ShowLabels();
    LabShow->setText(qs(l.yearMonth));
    MeoTitle->setPlainText(qs(l.title));
    MeoGanZhi->setPlainText(memoText(l.pillars));
}

void TFrmWnl::UpYearClick() {
    // Converts the spinner's year back into the shown year, then reloads its terms.
    EdtYear->setText(QString::number(MCalendarMonth::ShownYear(UpYear->position())));
    LoadYearTerms();
    DrawMonth();
}

// delta is -1 or 1. Stepping back from January goes to December of the year before, skipping 0 (1
// goes to -1). At MinShownYear or MaxShownYear nothing changes.
void TFrmWnl::stepMonth(int delta) {
    const int y = text::toDecimalDef(ss(EdtYear->text()), 1900);
    const int m = CboM->currentIndex() + 1;
    if (delta < 0 && m == 1) {
        if (y == MCalendarMonth::MinShownYear) return;
        setShownYear(y == 1 ? -1 : y - 1);
        LoadYearTerms();
        CboM->setCurrentIndex(11);
    } else if (delta > 0 && m == 12) {
        if (y == MCalendarMonth::MaxShownYear) return;
        setShownYear(y == -1 ? 1 : y + 1);
        LoadYearTerms();
        CboM->setCurrentIndex(0);
    } else {
        CboM->setCurrentIndex(m - 1 + delta);
    }
    // Day 1 exists in every month, so the redraw never meets a missing date.
    CboD->setCurrentIndex(0);
    DrawMonth();
}

void TFrmWnl::BitBtn2Click() { stepMonth(-1); }
void TFrmWnl::BitBtn1Click() { stepMonth(1); }

void TFrmWnl::BtoNowClick() {
    const LocalTime t = appClock().now();
    // A clock year outside the calendar's range leaves the window unchanged.
    if (!MCalendarMonth::ValidShownYear(t.year)) return;
    setShownYear(t.year);
    CboM->setCurrentIndex(t.month - 1);
    CboD->setCurrentIndex(t.day - 1);
    CboH->setCurrentIndex(t.hour);
    CboMinute->setCurrentIndex(t.minute);
    LoadYearTerms();
    DrawMonth();
}

// Runs on Enter. A bad year keeps the focus in the edit so it can be corrected.
void TFrmWnl::EdtYearKeyPress() {
    const int y = text::toDecimalDef(ss(EdtYear->text()), 0);
    if (MCalendarMonth::ValidShownYear(y)) {
        LoadYearTerms();
        DrawMonth();
        return;
    }
    dialogs().message("年份在-4713 到 9999之间", "错误", MsgButtons::Ok, MsgIcon::Error);
    EdtYear->setFocus();
}

void TFrmWnl::ImgMouseDown(Qt::MouseButton button, int x, int y) {
    if (button != Qt::LeftButton) return;
    // DayAt gives 0 for a point outside every day cell; such a press does nothing.
    const int day = month.DayAt(x, y, Img->width(), Img->height());
    if (day == 0) return;
    CboD->setCurrentIndex(day - 1);
    DrawMonth();
}

void TFrmWnl::BtnPaiClick() {
    hide();
    // The year field stays 0 here; the year goes to the caster as the edit's raw text.
    const TYiDate chosen{0, static_cast<int16_t>(CboM->currentIndex() + 1), static_cast<int16_t>(CboD->currentIndex() + 1),
                         static_cast<int16_t>(CboH->currentIndex()), static_cast<int16_t>(CboMinute->currentIndex())};
    // Without a caster_ the window is still hidden and nothing is cast.
    if (caster_) caster_->CastFromCalendar(ss(EdtYear->text()), chosen);
}
