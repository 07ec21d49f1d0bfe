/*
 * Builds the 排盘设置 dialog, loads its controls from dat/set.ini and writes them back on 确认. The
 * constructor lays out the widgets, and then FormCreate opens the file into ini_ and fills every
 * control, finishing with the UI-size list, which reads ini_ as well. 默认值 only resets the
 * controls. 确认 checks the margin, writes every key and accepts only when every write succeeded.
 * done releases ini_ on any close, so FormCreate must reopen the file before another save can
 * succeed.
 */
#include "app/ChartSettingsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "app/MainWindow.h"
#include "app/UiFontScaler.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/QtText.h"
#include "platform/RadioGroup.h"
#include "platform/Text.h"
#include "platform/UiDialogs.h"

namespace {

const char* const kChart = "terav";
const char* const kUi = "set";

}  // namespace

TFrmSetcan::TFrmSetcan(QWidget* parent) : QDialog(parent) {
    setObjectName("FrmSetcan");
    setWindowTitle("排盘设置");
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(14);
    setFont(f);
    // Under a skin, controls inside frames and group boxes fall back to the application font unless
    // the font comes from a style sheet too.
    setStyleSheet(QStringLiteral("* { font-family: \"宋体\"; font-size: 14px; }"));
    // The layout must come first, because FormCreate fills the controls it creates.
    buildLayout();
    FormCreate();
}

TFrmSetcan::~TFrmSetcan() = default;

void TFrmSetcan::buildLayout() {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(8, 6, 8, 8);
    v->setSpacing(4);

    auto radio = [this](const char* name, const QString& title, const QStringList& items, int columns,
                        RadioGroup::Caption caption = RadioGroup::Caption::Left) {
        auto* g = new RadioGroup(title, items, columns, caption, this);
        g->setObjectName(name);
        return g;
    };
    // Each group's item position is the integer stored in the file, so reordering the items
    // changes what saved settings mean.
    Rdoterav_5 = radio("Rdoterav_5", "戊干四化", {"贪阴弼机", "贪阴阳机"}, 3);
    Rdoterav_7 = radio("Rdoterav_7", "庚干四化", {"阳武同阴", "阳武阴同", "阳武府同"}, 3);
    Rdoterav_9 = radio("Rdoterav_9", "壬干四化", {"梁紫辅武", "梁紫府武"}, 3);
    Rdoterav_tm = radio("Rdoterav_tm", "天马", {"按生月起", "按生年起"}, 3);
    Rdoterav_run = radio("Rdoterav_run", "闰月", {"当做下月", "当做上月", "月中分界"}, 3);
    RdoMiaoXian = radio("RdoMiaoXian", "星曜庙陷", {"起法一", "起法二"}, 3);
    RdoMiao = radio("RdoMiao", "庙陷符号", {"庙 旺 闲 平 陷", "☆ ◎ ○ △ Ｘ"}, 2);
    RdoYunDate = radio("RdoYunDate", "八字大运计算历法", {"公历精算", "农历精算", "民间简算", "盲派起运"}, 2,
                       RadioGroup::Caption::Boxed);

    // The chart's radio groups one to a row, their captions lined up on the left.
    auto* star = new QFrame(this);
    star->setObjectName("PanStar");
    star->setFrameShape(QFrame::StyledPanel);
    auto* sv = new QVBoxLayout(star);
    sv->setContentsMargins(8, 4, 8, 4);
    sv->setSpacing(1);
    const std::vector<RadioGroup*> rows = {Rdoterav_5, Rdoterav_7, Rdoterav_9, Rdoterav_tm, Rdoterav_run, RdoMiaoXian, RdoMiao};
    // The widest caption sets one width for all seven rows, so the items start at the same x in
    // every row.
    int captionWidth = 0;
    for (RadioGroup* g : rows) captionWidth = std::max(captionWidth, g->captionLabel()->sizeHint().width());
    for (RadioGroup* g : rows) {
        g->captionLabel()->setFixedWidth(captionWidth);
        sv->addWidget(g);
    }
    v->addWidget(star);

    auto* bazi = new QGroupBox("八字设置", this);
    bazi->setObjectName("GrpBaZi");
    auto* bg = new QGridLayout(bazi);
    bg->setContentsMargins(6, 2, 6, 4);
    bg->setVerticalSpacing(3);
    CboSelDate = new QComboBox(bazi);
    CboSelDate->setObjectName("CboSelDate");
    // The combo positions are stored as idate and zishi, so the item order is the saved value.
    CboSelDate->addItems({"北京时间", "真太阳时", "地方时"});
    CboZiShi = new QComboBox(bazi);
    CboZiShi->setObjectName("CboZiShi");
    CboZiShi->addItems({"明日明时(不区分夜-早子时)", "明日今时", "今日明时(区分夜-早子时)", "今日今时"});
    auto* l1 = new QLabel("使用时间", bazi);
    auto* l2 = new QLabel("子时计算", bazi);
    l1->setBuddy(CboSelDate);
    l2->setBuddy(CboZiShi);
    bg->addWidget(l1, 0, 0);
    bg->addWidget(CboSelDate, 0, 1);
    bg->addWidget(l2, 1, 0);
    bg->addWidget(CboZiShi, 1, 1);
    bg->setColumnStretch(1, 1);
    v->addWidget(bazi);
    v->addWidget(RdoYunDate);

    auto check = [this](const char* name, const QString& caption) {
        auto* c = new QCheckBox(caption, this);
        c->setObjectName(name);
        return c;
    };
    ChkShowFu = check("ChkShowFu", "显示乙、丙级星 ");
    ChkShowXiao = check("ChkShowXiao", "显示十二神星 ");
    ChkZiHua = check("ChkZiHua", "显示自化");
    ChkCellColor = check("ChkCellColor", "四正宫蓝底显示 ");
    ChkSave = check("ChkSave", "提示保存");
    LedtLeft = new QLineEdit(this);
    LedtLeft->setObjectName("LedtLeft");
    // At most three characters, so a typed margin cannot exceed 999.
    LedtLeft->setMaxLength(3);
    LedtLeft->setFixedWidth(QFontMetrics(LedtLeft->font()).horizontalAdvance("0000") + 10);
    auto* leftLabel = new QLabel("文本左边距离", this);
    leftLabel->setBuddy(LedtLeft);
    auto* checks = new QGridLayout;
    checks->setContentsMargins(4, 0, 4, 0);
    checks->setVerticalSpacing(2);
    checks->addWidget(ChkShowFu, 0, 0);
    checks->addWidget(ChkShowXiao, 0, 1);
    checks->addWidget(ChkZiHua, 1, 0);
    checks->addWidget(ChkCellColor, 1, 1);
    checks->addWidget(ChkSave, 2, 0);
    auto* margin = new QHBoxLayout;
    margin->setSpacing(4);
    margin->addWidget(leftLabel);
    margin->addWidget(LedtLeft);
    margin->addStretch(1);
    checks->addLayout(margin, 2, 1);
    v->addLayout(checks);

    auto* ui = new QGroupBox("界面字体(需重启) ", this);
    ui->setObjectName("GrpUiFont");
    auto* uh = new QHBoxLayout(ui);
    uh->setContentsMargins(6, 2, 6, 4);
    CboUiSize = new QComboBox(ui);
    CboUiSize->setObjectName("CboUiSize");
    // It is editable so that a step outside the list can be typed. NoInsert keeps typed text out
    // of the list, and BitBtn1Click reads the text through currentText.
    CboUiSize->setEditable(true);
    CboUiSize->setInsertPolicy(QComboBox::NoInsert);
    CboUiSize->setMaxVisibleItems(15);
    CboUiSize->setMinimumContentsLength(10);
    ChkMenuSize = new QCheckBox("同时更改菜单字体 ", ui);
    ChkMenuSize->setObjectName("ChkMenuSize");
    uh->addWidget(CboUiSize);
    uh->addWidget(ChkMenuSize);
    uh->addStretch(1);
    v->addWidget(ui);

    v->addStretch(1);
    auto* buttons = new QHBoxLayout;
    Btoterav = new QPushButton("默认值", this);
    Btoterav->setObjectName("Btoterav");
    BitBtn1 = new QPushButton("确认", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn2 = new QPushButton("取消", this);
    BitBtn2->setObjectName("BitBtn2");
    // With no auto-default buttons, Enter presses 确认 rather than whichever button has focus.
    for (QPushButton* b : {Btoterav, BitBtn1, BitBtn2}) b->setAutoDefault(false);
    BitBtn1->setDefault(true);
    buttons->addWidget(Btoterav);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    v->addLayout(buttons);

    connect(Btoterav, &QPushButton::clicked, this, [this] { BtoteravClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    // 取消 writes nothing, but done still releases the file.
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    // A fixed window; it grows past 410 × 550 only where this system's fonts need more room.
    ensurePolished();
    QSize hint = sizeHint().expandedTo(QSize(410, 550));
    setFixedSize(hint);
}

void TFrmSetcan::FormCreate() {
    // The file stays open in ini_ until the dialog closes, because FillUiSizeList and BitBtn1Click
    // both read it.
    ini_ = std::make_unique<IniFile>(app_paths::AppDir() + "dat/set.ini");
    const IniFile& ini = *ini_;
    Rdoterav_5->setItemIndex(ini.ReadInteger(kChart, "tg5", 0));
    Rdoterav_7->setItemIndex(ini.ReadInteger(kChart, "tg7", 0));
    Rdoterav_9->setItemIndex(ini.ReadInteger(kChart, "tg9", 0));
    Rdoterav_tm->setItemIndex(ini.ReadInteger(kChart, "tm", 0));
    Rdoterav_run->setItemIndex(ini.ReadInteger(kChart, "run", 0));
    LedtLeft->setText(QString::number(ini.ReadInteger(kChart, "ileft", 0)));
    ChkSave->setChecked(ini.ReadBool(kChart, "save", false));
    // showfu and showxiao count as checked only when the stored value is exactly 1, so any other
    // number clears the box.
    ChkShowFu->setChecked(ini.ReadInteger(kChart, "showfu", 1) == 1);
    ChkShowXiao->setChecked(ini.ReadInteger(kChart, "showxiao", 1) == 1);
    // A value outside a list shows no item.
    auto pick = [](QComboBox* c, int i) { c->setCurrentIndex(i >= 0 && i < c->count() ? i : -1); };
    pick(CboSelDate, ini.ReadInteger(kChart, "idate", 0));
    RdoMiaoXian->setItemIndex(ini.ReadInteger(kChart, "miaoxian", 0));
    pick(CboZiShi, ini.ReadInteger(kChart, "zishi", 0));
    RdoYunDate->setItemIndex(ini.ReadInteger(kChart, "iYunLi", 0));
    ChkZiHua->setChecked(ini.ReadBool(kChart, "bZiHua", true));
    RdoMiao->setItemIndex(ini.ReadInteger(kChart, "iMiaoSymbol", 0));
    ChkCellColor->setChecked(ini.ReadBool(kUi, "bCellColor", true));
    // It runs last because it matches the stored size against the list it builds.
    FillUiSizeList();
}

// Example: "-4(推荐)" is cut to "-4" and gives -4. "(推荐)" has its "(" at position 0, so it is not
// cut, is not a number, and gives 0.
int TFrmSetcan::UiSizeValue(const QString& text) {
    QString t = text;
    int paren = t.indexOf('(');
    if (paren > 0) t.truncate(paren);
    return text::toDecimalDef(ss(t), 0);
}

// Without a UiFont scaler, 0 is recommended.
void TFrmSetcan::FillUiSizeList() {
    // The dialog is not scaled itself; it only asks for the step that suits the screen.
    FillUiSizeList(UiFont ? UiFont->RecommendedDelta(this) : 0);
}

void TFrmSetcan::FillUiSizeList(int r) {
    CboUiSize->clear();
    // Index 0 holds +10, so step s sits at index 10 - s: +10 to +1 at 0 to 9, 0 at 10, and -1 to
    // -10 at 11 to 20.
    for (int step = 10; step >= 1; --step) CboUiSize->addItem(QString("+%1").arg(step));
    CboUiSize->addItem("0(默认)");
    for (int step = -1; step >= -10; --step) CboUiSize->addItem(QString::number(step));
    // Example: r = 3 marks index 7 as "+3(推荐)" and r = -2 marks index 12. An r outside -10 to 10
    // is appended after -10 as its own item.
    if ((r >= 1 && r <= 10) || (r >= -10 && r <= -1)) CboUiSize->setItemText(10 - r, CboUiSize->itemText(10 - r) + "(推荐)");
    else if (r == 0) CboUiSize->setItemText(10, "0(默认)(推荐)");
    else CboUiSize->addItem(QString("%1(推荐)").arg(r));

    // Without an open file, the stored step counts as 0.
    const int stored = ini_ ? ini_->ReadInteger(kUi, "iFontSizeVar", 0) : 0;
    int found = -1;
    for (int i = 0; i < CboUiSize->count() && found < 0; ++i)
        if (UiSizeValue(CboUiSize->itemText(i).trimmed()) == stored) found = i;
    if (found < 0) {
        // A stored step missing from the list, such as 15, is appended as plain "15" and selected.
        CboUiSize->addItem(QString::number(stored));
        found = CboUiSize->count() - 1;
    }
    CboUiSize->setCurrentIndex(found);
    ChkMenuSize->setChecked(ini_ && ini_->ReadBool(kUi, "bChangeMenuSize", false));
}

void TFrmSetcan::BtoteravClick() {
    for (RadioGroup* g : {Rdoterav_5, Rdoterav_7, Rdoterav_9, Rdoterav_tm, Rdoterav_run, RdoMiaoXian, RdoYunDate, RdoMiao})
        g->setItemIndex(0);
    CboSelDate->setCurrentIndex(0);
    CboZiShi->setCurrentIndex(0);
    LedtLeft->setText("0");
    ChkSave->setChecked(false);
    ChkShowFu->setChecked(true);
    ChkShowXiao->setChecked(true);
    // Unlike a missing key, the reset clears the self-transformations.
    ChkZiHua->setChecked(false);
    // Index 10 is the 0 step.
    CboUiSize->setCurrentIndex(10);
    ChkMenuSize->setChecked(false);
    ChkCellColor->setChecked(true);
}

bool TFrmSetcan::BitBtn1Click() {
    if (!ini_) return false;
    // Text that is not a number reads as -1 and is refused like a negative value, before any key
    // is written.
    const int left = text::toDecimalDef(ss(LedtLeft->text()), -1);
    if (left < 0) {
        dialogs().showMessage("文本左边距离在0－1000之间。");
        return false;
    }
    IniFile& ini = *ini_;
    bool ok = true;
    // Each write runs before ok is tested, so every key is still attempted after a failure, and ok
    // stays false once any write fails.
    auto put = [&](const char* section, const char* key, int value) { ok = ini.WriteInteger(section, key, value) && ok; };
    auto putBool = [&](const char* section, const char* key, bool value) { ok = ini.WriteBool(section, key, value) && ok; };
    put(kChart, "tg5", Rdoterav_5->itemIndex());
    put(kChart, "tg7", Rdoterav_7->itemIndex());
    put(kChart, "tg9", Rdoterav_9->itemIndex());
    put(kChart, "tm", Rdoterav_tm->itemIndex());
    put(kChart, "run", Rdoterav_run->itemIndex());
    put(kChart, "ileft", left);
    putBool(kChart, "save", ChkSave->isChecked());
    put(kChart, "showfu", ChkShowFu->isChecked() ? 1 : 0);
    put(kChart, "showxiao", ChkShowXiao->isChecked() ? 1 : 0);
    put(kChart, "idate", CboSelDate->currentIndex());
    put(kChart, "miaoxian", RdoMiaoXian->itemIndex());
    put(kChart, "zishi", CboZiShi->currentIndex());
    put(kChart, "iYunLi", RdoYunDate->itemIndex());
    putBool(kChart, "bZiHua", ChkZiHua->isChecked());
    put(kChart, "iMiaoSymbol", RdoMiao->itemIndex());
    // The step comes from the edited text, so a typed "7" or a picked "+3(推荐)" is saved as its
    // number, and unreadable text saves 0.
    put(kUi, "iFontSizeVar", UiSizeValue(CboUiSize->currentText()));
    putBool(kUi, "bChangeMenuSize", ChkMenuSize->isChecked());
    putBool(kUi, "bCellColor", ChkCellColor->isChecked());
    if (!ok) {
        // Never close as if the settings were kept when they were not.
        dialogs().showMessage("设置没有保存：无法写入文件 " + ini.FileName());
        return false;
    }
    accept();
    return true;
}

// With ini_ dropped, BitBtn1Click returns false until FormCreate reopens the file.
void TFrmSetcan::FormClose() { ini_.reset(); }

// Acceptance by 确认, rejection by 取消 and closing the window all pass through done, so every close
// releases the file.
void TFrmSetcan::done(int result) {
    FormClose();
    QDialog::done(result);
}
