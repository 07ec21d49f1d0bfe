/*
 * Builds two reference dialogs and the main-window commands that open them. In the look-up dialog,
 * a change of the star list or of the five-way choice runs RdoSelClick, which turns the selected
 * row into a star id and the choice into an index and shows LookupText's result in the memo.
 * N15Click makes that dialog once and shows it again at each use, so it is scaled and placed once;
 * the help dialog is made for each showing and scaled at that show.
 */
#include "app/ReferenceWindows.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/MainWindow.h"
#include "app/UiFontScaler.h"
#include "chart/ChartNames.h"
#include "interpret/ReportTexts.h"
#include "platform/ModalRunner.h"
#include "platform/QtText.h"
#include "platform/TextTone.h"
#include "platform/RadioGroup.h"
#include "platform/ScreenFit.h"
#include "platform/UiGuard.h"

namespace {

QFont SongTi(int pixels) {
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(pixels);
    return f;
}

constexpr int kLookupHeight = 360;

// Memo text: the texts keep "\r\n" line breaks.
QString MemoText(const std::string& text) {
    // Only the pair is collapsed; a lone '\r' stays in the text.
    QString s = qs(text);
    s.replace("\r\n", "\n");
    return s;
}

}  // namespace

// ---- look-up window

TFrmKnow::TFrmKnow(QWidget* owner) : QDialog(owner) {
    setObjectName("FrmKnow");
    setWindowTitle("星情、四化速查");
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(false);

    LstStar = new QListWidget(this);
    LstStar->setObjectName("LstStar");
    LstStar->setFixedWidth(70);
    LstStar->setFont(SongTi(19));
    text_tone::Set(LstStar, text_tone::kBlue);

    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    MeoShow = new QPlainTextEdit(Panel1);
    MeoShow->setObjectName("MeoShow");
    MeoShow->setReadOnly(true);
    MeoShow->setFont(SongTi(16));
    MeoShow->setStyleSheet("QPlainTextEdit { color: green; }");
    MeoShow->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Five choices in one row; index 0 is 星情 and 1..4 are 化禄..化忌, the choice numbers LookupText
    // takes.
    RdoSel = new RadioGroup(QString(), {"星情", "化禄", "化权", "化科", "化忌"}, 5, RadioGroup::Caption::Boxed, Panel1);
    RdoSel->setObjectName("RdoSel");
    RdoSel->setFixedHeight(35);
    RdoSel->setItemIndex(0);

    auto* pv = new QVBoxLayout(Panel1);
    pv->setContentsMargins(0, 0, 0, 0);
    pv->setSpacing(0);
    pv->addWidget(MeoShow, 1);
    pv->addWidget(RdoSel);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    h->addWidget(LstStar);
    h->addWidget(Panel1, 1);
    // Tall enough for a dozen lines of a text (the 162 pixels of old showed three).
    resize(415, kLookupHeight);

    // The selection, not the current row: the list makes its first row current when it takes the
    // focus, and the memo stays empty until the user chooses.
    connect(LstStar, &QListWidget::itemSelectionChanged, this, [this] { guarded([this] { LstStarClick(); }); });
    connect(RdoSel, &RadioGroup::clicked, this, [this] { guarded([this] { RdoSelClick(); }); });
    FormCreate();
}

void TFrmKnow::FormCreate() {
    LstStar->clear();
    // Row r holds star id r+1, which RdoSelClick gets back by adding one to the row; entry 0 of
    // StarNames is not listed.
    for (int id = 1; id <= 53; ++id) LstStar->addItem(qs(chart_names::StarNames[id]));
    // Kept for the whole run and shown again at every use: scaled here, once, so the font step
    // does not compound at each showing. A smaller step does not make it shorter.
    if (UiFont) UiFont->ApplyToForm(this, nullptr);
    // Scaling can leave the dialog shorter than the minimum; only the height is restored, and the
    // scaled width is kept.
    if (height() < kLookupHeight) resize(width(), kLookupHeight);
}

void TFrmKnow::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Only the first show the program asks for is fitted to the screen; later showings, and show
    // events sent by the system, keep the window where the user left it.
    if (!placed_ && !e->spontaneous()) {
        placed_ = true;
        screen_fit::fit(this, true);
    }
}

std::string TFrmKnow::LookupText(int star, int choice) {
    if (choice == 0) {
        std::string t = StarNature(star);
        return t.empty() ? "暂时没有这颗星的解释！" : t;
    }
    std::string t;
    // The key is the choice, then the star, in brackets: choice 2 for star 7 looks up "[2-7]" in
    // the shinfo text.
    LoadInfoText("shinfo", "[" + std::to_string(choice) + "-" + std::to_string(star) + "]", &t);
    return t.empty() ? "暂时没有这颗星的四化解释！" : t;
}

void TFrmKnow::LstStarClick() { RdoSelClick(); }

void TFrmKnow::RdoSelClick() {
    const QList<QListWidgetItem*> chosen = LstStar->selectedItems();
    // Row index plus one gives the star id, so the first row is star 1 and no selection gives 0.
    int n = chosen.isEmpty() ? 0 : LstStar->row(chosen.front()) + 1;
    if (n < 1) {
        // Signals are blocked so that selecting the first row does not reenter RdoSelClick through
        // LstStarClick.
        const QSignalBlocker block(LstStar);
        LstStar->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
        n = 1;
    }
    const int c = RdoSel->itemIndex();
    // With no choice checked, the memo keeps what it already shows.
    if (c < 0) return;
    MeoShow->setPlainText(MemoText(LookupText(n, c)));
}

// ---- help window

TFrmTxtHelp::TFrmTxtHelp(QWidget* owner) : QDialog(owner) {
    setObjectName("FrmTxtHelp");
    setWindowTitle("软件帮助");
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    // Builds one tab with a read-only memo filled from a text resource, hands the memo back
    // through memo, and returns the tab.
    auto page = [this](const char* name, const char* memoName, const char* caption, QStyle::StandardPixmap icon,
                       const char* resource, QPlainTextEdit** memo) {
        auto* tab = new QWidget(PageControl1);
        tab->setObjectName(name);
        auto* m = new QPlainTextEdit(tab);
        m->setObjectName(memoName);
        m->setReadOnly(true);
        m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m->setPlainText(MemoText(std::string(TextResource(resource))));
        auto* v = new QVBoxLayout(tab);
        v->setContentsMargins(0, 0, 0, 0);
        v->addWidget(m);
        PageControl1->addTab(tab, style()->standardIcon(icon), caption);
        *memo = m;
        return tab;
    };
    TabSheet2 = page("TabSheet2", "Memo2", "使用说明", QStyle::SP_FileDialogInfoView, "help_usage", &Memo2);
    TabSheet4 = page("TabSheet4", "Memo4", "升级改进历史", QStyle::SP_FileDialogDetailedView, "help_history", &Memo4);
    PageControl1->setCurrentIndex(0);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(PageControl1);
    resize(702, 662);
}

void TFrmTxtHelp::showEvent(QShowEvent* e) {
    // Created for one showing: scaling at the show scales it once.
    if (!e->spontaneous()) {
        if (UiFont) UiFont->ApplyToForm(this, nullptr);
        // Fitted after scaling, so the fit uses the scaled size.
        screen_fit::fit(this, true);
    }
    QDialog::showEvent(e);
}

// ---- main-window commands

void TFrmMain::N15Click() {
    // Made on first use as a child of the main window; later calls show, raise and focus the same
    // non-modal dialog.
    if (!FrmKnow) FrmKnow = new TFrmKnow(this);
    FrmKnow->show();
    FrmKnow->raise();
    FrmKnow->activateWindow();
}

void TFrmMain::mnuH_helpClick() {
    TFrmTxtHelp help(this);
    modal::exec(&help);
}
