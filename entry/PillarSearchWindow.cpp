/*
 * Builds the fixed-size 反推八字 dialog and moves data between its pickers, the start-year edit and
 * pillar_search. 反推 reads the start year and builds the pillar indices into pillars. Search then
 * appends the first matching date to the list, enables 排盘 and moves the start year past that find,
 * so the next 反推 lists the following one. The edit holds the year as written, with no year 0,
 * while UpYear holds the astronomical year; UpYearClick turns the second into the first. 排盘 parses
 * the selected line back into foundDate and accepts.
 */
#include "entry/PillarSearchWindow.h"

#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QToolButton>

#include "entry/PillarSearch.h"
#include "platform/Format.h"
#include "platform/FormScaler.h"
#include "platform/QtText.h"
#include "platform/Text.h"
#include "platform/UiDialogs.h"
#include "platform/UiGuard.h"
#include "platform/UpDown.h"

namespace {

// Item order makes picker index 0 = 甲 and 0 = 子; BuildPillars adds one to get its codes.
const char* const kStemItems[10] = {"甲", "乙", "丙", "丁", "戊", "己", "庚", "辛", "壬", "癸"};
const char* const kBranchItems[12] = {"子", "丑", "寅", "卯", "辰", "巳", "午", "未", "申", "酉", "戌", "亥"};

QComboBox* picker(QWidget* parent, const char* name, QRect box) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setGeometry(box);
    return c;
}

QLabel* label(QWidget* parent, const QString& caption, QRect box, const QColor& color) {
    auto* l = new QLabel(caption, parent);
    l->setGeometry(box);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    return l;
}

}  // namespace

TFrmFanTui::TFrmFanTui(QWidget* parent, IFormScaler* scaler) : QDialog(parent), scaler_(scaler) {
    setObjectName("FrmFanTui");
    setWindowTitle("反推八字");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    QFont f("宋体");
    f.setPixelSize(14);
    setFont(f);
    setFixedSize(474, 228);

    auto* panel = new QFrame(this);
    panel->setObjectName("Panel1");
    panel->setFrameShape(QFrame::Box);
    panel->setGeometry(8, 8, 212, 212);
    const QColor blue(0, 0, 255);
    label(panel, "年柱", QRect(10, 12, 40, 24), blue);
    CboTian0 = picker(panel, "CboTian0", QRect(54, 12, 60, 24));
    CboDi0 = picker(panel, "CboDi0", QRect(120, 12, 60, 24));
    label(panel, "月支", QRect(10, 44, 40, 24), blue);
    CboDi1 = picker(panel, "CboDi1", QRect(120, 44, 60, 24));
    label(panel, "日柱", QRect(10, 76, 40, 24), blue);
    CboTian2 = picker(panel, "CboTian2", QRect(54, 76, 60, 24));
    CboDi2 = picker(panel, "CboDi2", QRect(120, 76, 60, 24));
    label(panel, "时支", QRect(10, 108, 40, 24), blue);
    CboDi3 = picker(panel, "CboDi3", QRect(120, 108, 60, 24));
    label(panel, "性别", QRect(10, 140, 40, 24), blue);
    RdoMan = new QRadioButton("男", panel);
    RdoMan->setObjectName("RdoMan");
    RdoMan->setGeometry(54, 140, 56, 24);
    RdoMan->setChecked(true);
    RdoWoman = new QRadioButton("女", panel);
    RdoWoman->setObjectName("RdoWoman");
    RdoWoman->setGeometry(120, 140, 56, 24);
    label(panel, "起始年 ", QRect(10, 174, 56, 24), QColor(255, 0, 0));
    EdtYear = new QLineEdit("1800", panel);
    EdtYear->setObjectName("EdtYear");
    // Five characters hold the widest accepted year, -4713.
    EdtYear->setMaxLength(5);
    {
        QFont b = EdtYear->font();
        b.setBold(true);
        EdtYear->setFont(b);
    }
    EdtYear->setGeometry(70, 174, 92, 24);
    UpYear = new TUpDown(panel);
    UpYear->setObjectName("UpYear");
    // UpYear counts astronomically, so -4712 here is the edit's -4713.
    UpYear->setRange(-4712, 9999);
    UpYear->setPosition(1800);
    UpYear->setGeometry(163, 174, 17, 24);
    Button2 = new QToolButton(panel);
    Button2->setObjectName("Button2");
    Button2->setText("∨");
    Button2->setToolTip("粘贴八字");
    Button2->setGeometry(184, 12, 24, 24);

    BtnInver = new QPushButton("反推", this);
    BtnInver->setObjectName("BtnInver");
    BtnInver->setGeometry(228, 8, 114, 30);
    // Enter runs 反推; 排盘 stays disabled until a search finds a date.
    BtnInver->setDefault(true);
    BtnPai = new QPushButton("排盘", this);
    BtnPai->setObjectName("BtnPai");
    BtnPai->setGeometry(350, 8, 116, 30);
    BtnPai->setAutoDefault(false);
    BtnPai->setEnabled(false);
    LstDate = new QListWidget(this);
    LstDate->setObjectName("LstDate");
    LstDate->setGeometry(228, 46, 238, 174);

    connect(UpYear, &TUpDown::clicked, this, [this] { guarded([this] { UpYearClick(); }); });
    connect(BtnInver, &QPushButton::clicked, this, [this] { guarded([this] { BtnInverClick(); }); });
    connect(BtnPai, &QPushButton::clicked, this, [this] { guarded([this] { BtnPaiClick(); }); });
    connect(Button2, &QToolButton::clicked, this, [this] { guarded([this] { Button2Click(); }); });
    FillPickers();
}

void TFrmFanTui::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Only a show the program asks for clears the list; a spontaneous show from the window system
    // keeps it.
    if (!e->spontaneous()) guarded([this] { FormShow(); });
}

void TFrmFanTui::FormShow() {
    // scaled_ limits the scaling to the first show.
    if (!scaled_) form_scaler::applyToFixedForm(scaler_, this);
    scaled_ = true;
    LstDate->clear();
}

void TFrmFanTui::FillPickers() {
    // Index -1 leaves each picker blank, which BuildPillars receives as item -1.
    for (QComboBox* c : {CboTian0, CboTian2}) {
        c->clear();
        for (const char* s : kStemItems) c->addItem(s);
        c->setCurrentIndex(-1);
    }
    for (QComboBox* c : {CboDi0, CboDi1, CboDi2, CboDi3}) {
        c->clear();
        for (const char* b : kBranchItems) c->addItem(b);
        c->setCurrentIndex(-1);
    }
    BtnPai->setEnabled(false);
    // Only UpYear is reset here; the edit keeps its text.
    UpYear->setPosition(1800);
}

void TFrmFanTui::SetPillarsFromIndexes(const uint8_t indexes[4], bool male) {
    FillPickers();
    QComboBox* stems[4] = {CboTian0, nullptr, CboTian2, nullptr};
    QComboBox* branches[4] = {CboDi0, CboDi1, CboDi2, CboDi3};
    for (int k = 0; k < 4; ++k) {
        // A sexagenary index mod 10 is the stem code and mod 12 the branch code (1 = 甲, 1 = 子),
        // and one less gives the item. Index 1 (甲子) gives items 0 and 0; index 0 (癸亥) gives 9 and
        // 11. The month and hour stems have no picker.
        if (stems[k]) stems[k]->setCurrentIndex(text::floorMod(indexes[k] % 10 - 1, 10));
        branches[k]->setCurrentIndex(text::floorMod(indexes[k] % 12 - 1, 12));
    }
    RdoMan->setChecked(male);
    RdoWoman->setChecked(!male);
}

void TFrmFanTui::SetPillars(const int16_t stemCodes[4], const int16_t branchCodes[4]) {
    FillPickers();
    QComboBox* stems[4] = {CboTian0, nullptr, CboTian2, nullptr};
    QComboBox* branches[4] = {CboDi0, CboDi1, CboDi2, CboDi3};
    for (int k = 0; k < 4; ++k) {
        // Code + 9 mod 10 is the code less one: 甲 (1) goes to item 0, 癸 (0) to item 9. A -1 code
        // leaves the picker blank, and the month and hour stems are not shown.
        if (stems[k] && stemCodes[k] != -1) stems[k]->setCurrentIndex(text::floorMod(stemCodes[k] + 9, 10));
        if (branchCodes[k] != -1) branches[k]->setCurrentIndex(text::floorMod(branchCodes[k] + 11, 12));
    }
    // The text carries no sex, so male is chosen.
    RdoMan->setChecked(true);
    RdoWoman->setChecked(false);
}

void TFrmFanTui::UpYearClick() {
    const int p = UpYear->position();
    // Position 0 is written -1 and -120 is written -121; positive years stay as they are.
    EdtYear->setText(QString::number(p > 0 ? p : p - 1));
}

bool TFrmFanTui::readStartYear(int& shown) {
    // Text that is not a number becomes -5000 and so fails the range check.
    const long long y = text::parseDecimal(ss(EdtYear->text())).value_or(-5000);
    if (y < -4713 || y > 9999 || y == 0) {
        dialogs().message("起始年必须在-4713到9999年之间，并且没有公元0年\r\n注意：公元前用负数，比如公元前120年，就输入-120",
                          "年份错误", MsgButtons::Ok, MsgIcon::Warning);
        EdtYear->setFocus();
        return false;
    }
    shown = static_cast<int>(y);
    return true;
}

void TFrmFanTui::BtnInverClick() {
    int shown;
    if (!readStartYear(shown)) return;
    BtnPai->setEnabled(false);
    pillar_search::PickerItems items;
    items.yearStem = CboTian0->currentIndex();
    items.yearBranch = CboDi0->currentIndex();
    items.monthBranch = CboDi1->currentIndex();
    items.dayStem = CboTian2->currentIndex();
    items.dayBranch = CboDi2->currentIndex();
    items.hourBranch = CboDi3->currentIndex();
    const int bad = pillar_search::BuildPillars(items, pillars);
    if (bad >= 0) {
        static const char* const names[4] = {"年", "月", "日", "时"};
        dialogs().message(strfmt("不存在这个%s柱！", names[bad]), "无效的八字", MsgButtons::Ok, MsgIcon::Error);
        return;
    }
    // Stored astronomically: written -120 becomes -119.
    UpYear->setPosition(shown < 0 ? shown + 1 : shown);
    Search();
}

void TFrmFanTui::Search() {
    int shown;
    if (!readStartYear(shown)) return;
    MYiDateEx calendar;
    // The search uses pillars as BtnInverClick last built them.
    if (!pillar_search::Search(calendar, pillars, shown < 0 ? shown + 1 : shown, &foundDate)) {
        dialogs().showMessage("没有符合的八字，改变起始年反推，或许可以找到。\r\n\r\n");
        return;
    }
    // Every find is added, so the list grows by one per 反推 until a program-requested show clears
    // it.
    LstDate->addItem(qs(pillar_search::FormatDateLine(foundDate)));
    LstDate->setCurrentRow(LstDate->count() - 1);
    BtnPai->setEnabled(true);
    // Restarting at found year + 59 reaches the next sixty whether the find fell in its pillar
    // year or in January of the year after. For pillar year 1984, a find in 1984 restarts at 2043
    // and one in 1985 restarts at 2044, and both lead to 2044.
    UpYear->setPosition(foundDate.year + 59);
    UpYearClick();
}

void TFrmFanTui::BtnPaiClick() {
    QListWidgetItem* item = LstDate->currentItem();
    // A current item can exist without being selected, so both are checked.
    if (!item || !item->isSelected()) {
        dialogs().showMessage("请先选择一个日期！");
        LstDate->setFocus();
        return;
    }
    // The date comes from the list text, not from the last find, so any earlier line can be cast.
    if (!pillar_search::ParseDateLine(ss(item->text()), &foundDate)) {
        dialogs().showMessage("无法提取日期排盘！");
        return;
    }
    foundMale = RdoMan->isChecked() ? 1 : 0;
    // Closing as accepted leaves foundDate and foundMale for the caller.
    accept();
}

void TFrmFanTui::Button2Click() {
    const QString t = QGuiApplication::clipboard()->text();
    if (t.isEmpty()) {
        dialogs().showMessage("没有文本可以粘贴！");
        return;
    }
    int16_t stems[4], branches[4];
    // Clipboard text is parsed as UTF-8; pickers for codes the text lacks stay blank.
    if (ParsePillarText(ss(t), stems, branches)) SetPillars(stems, branches);
    else dialogs().showMessage("没有可以识别的八字，只支持横排、竖排、四行排八字！");
}
