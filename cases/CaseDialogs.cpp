/*
 * Three modal dialogs of the case list: one picks the category a case is saved under, one lists
 * cases of the same name for the user to pick one, and one ticks the categories to export. The
 * caller fills each dialog (SetCategories or the list widget) before showing it, and reads the
 * result after it is accepted (chosenClass, the current row, TickedCategories). On every show the
 * program asks for, FormShow calls scaleOnce and sets the dialog's starting state. Each dialog
 * accepts only when a choice has been made; otherwise it shows a message and stays open.
 */
#include "cases/CaseDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "cases/DialogParts.h"
#include "platform/FormScaler.h"
#include "platform/QtText.h"
#include "platform/Text.h"
#include "platform/UiDialogs.h"

namespace {

using dialog_parts::button;
using dialog_parts::dialogFrame;
using dialog_parts::scaleOnce;

}  // namespace

// ---------------------------------------------------------------------------------------------

TFrmFenLei::TFrmFenLei(QWidget* parent, IFormScaler* scaler) : QDialog(parent), scaler_(scaler) {
    dialogFrame(this, "FrmFenLei", "分类保存");
    auto* v = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    Label1 = new QLabel("保存类别", this);
    Label1->setObjectName("Label1");
    CboFenLei = new QComboBox(this);
    CboFenLei->setObjectName("CboFenLei");
    CboFenLei->setEditable(true);
    CboFenLei->setMaxVisibleItems(16);
    CboFenLei->setMinimumWidth(160);
    // Typed text never becomes an item, so the items are only the names from SetCategories, which
    // BtnokClick checks the typed text against.
    CboFenLei->setInsertPolicy(QComboBox::NoInsert);
    // At most 13 GBK bytes typed.
    connect(CboFenLei->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& t) {
        // The text is cut to 13 GBK bytes. It is set back only when the cut changed it. Setting it
        // from code does not emit textEdited again, so the handler does not call itself.
        std::string cut = text::cutGbk(ss(t), 13);
        if (cut != ss(t)) CboFenLei->lineEdit()->setText(qs(cut));
    });
    row->addWidget(Label1);
    row->addWidget(CboFenLei, 1);
    v->addLayout(row);
    auto* buttons = new QHBoxLayout;
    Btnok = button(this, "Btnok", "确定");
    Btnok->setDefault(true);
    Btnno = button(this, "Btnno", "取消");
    buttons->addStretch(1);
    buttons->addWidget(Btnok);
    buttons->addWidget(Btnno);
    v->addLayout(buttons);
    connect(Btnok, &QPushButton::clicked, this, [this] { BtnokClick(); });
    connect(Btnno, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmFenLei::SetCategories(const std::vector<std::string>& names) {
    CboFenLei->clear();
    for (const std::string& n : names) CboFenLei->addItem(qs(n));
}

void TFrmFenLei::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Spontaneous shows come from the window system, such as a restore after minimizing. Only
    // shows the program asks for rescale and reset the selection.
    if (!e->spontaneous()) FormShow();
}

void TFrmFenLei::FormShow() {
    scaleOnce(this, scaler_);
    // The first category is selected, so the box starts with a name in it.
    if (CboFenLei->count() > 0) CboFenLei->setCurrentIndex(0);
}

void TFrmFenLei::BtnokClick() {
    // chosenClass keeps the typed spelling, after trimming, not the spelling of the matching item.
    const std::string typed = text::trimControls(ss(CboFenLei->currentText()));
    for (int i = 0; i < CboFenLei->count(); ++i)
        if (text::sameText(ss(CboFenLei->itemText(i)), typed)) {
            chosenClass = typed;
            accept();
            return;
        }
    // No match: the dialog stays open so the user can type or pick again.
    dialogs().message("请输入已经存在的类别名！如果要增加一个新的类别，请到案例列表上按鼠标右键-增加类别！", "错误",
                      MsgButtons::Ok, MsgIcon::Error);
}

// ---------------------------------------------------------------------------------------------

TFrmSameName::TFrmSameName(QWidget* parent, IFormScaler* scaler) : QDialog(parent), scaler_(scaler) {
    dialogFrame(this, "FrmSameName", "同名案例");
    auto* v = new QVBoxLayout(this);
    LstRecord = new QListWidget(this);
    LstRecord->setObjectName("LstRecord");
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(16);
    LstRecord->setFont(f);
    LstRecord->setMinimumSize(360, 260);
    v->addWidget(LstRecord, 1);
    auto* checks = new QHBoxLayout;
    ChkShow = new QCheckBox("全部显示到列表", this);
    ChkShow->setObjectName("ChkShow");
    ChkClear = new QCheckBox("清空现有列表 ", this);
    ChkClear->setObjectName("ChkClear");
    checks->addWidget(ChkShow);
    checks->addWidget(ChkClear);
    checks->addStretch(1);
    v->addLayout(checks);
    auto* buttons = new QHBoxLayout;
    BitBtn1 = button(this, "BitBtn1", "查看案例");
    BitBtn2 = button(this, "BitBtn2", "返回");
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    v->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(LstRecord, &QListWidget::itemDoubleClicked, this, [this] { BitBtn1Click(); });
}

void TFrmSameName::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!e->spontaneous()) FormShow();
}

void TFrmSameName::FormShow() {
    scaleOnce(this, scaler_);
    // The count is of the rows the caller put in the list before showing.
    setWindowTitle(QString::number(LstRecord->count()) + "个案例");
}

void TFrmSameName::BitBtn1Click() {
    // A current row can exist with nothing selected, so both are checked before the caller reads
    // the choice.
    if (LstRecord->currentRow() < 0 || LstRecord->selectedItems().isEmpty()) {
        dialogs().showMessage("请点击选择要查看的案例！");
        return;
    }
    accept();
}

// ---------------------------------------------------------------------------------------------

TFrmExportClass::TFrmExportClass(QWidget* parent, IFormScaler* scaler) : QDialog(parent), scaler_(scaler) {
    dialogFrame(this, "FrmExportClass", "选择导出类别：");
    auto* v = new QVBoxLayout(this);
    LstClass = new QListWidget(this);
    LstClass->setObjectName("LstClass");
    LstClass->setFlow(QListView::LeftToRight);
    LstClass->setWrapping(true);
    LstClass->setResizeMode(QListView::Adjust);
    LstClass->setMinimumSize(420, 150);
    v->addWidget(LstClass, 1);
    auto* row = new QHBoxLayout;
    ChkAll = new QCheckBox("全部 ", this);
    ChkAll->setObjectName("ChkAll");
    BitBtn1 = button(this, "BitBtn1", "确定导出");
    BitBtn2 = button(this, "BitBtn2", "返回");
    row->addWidget(ChkAll);
    row->addStretch(1);
    row->addWidget(BitBtn1);
    row->addWidget(BitBtn2);
    v->addLayout(row);
    connect(ChkAll, &QCheckBox::clicked, this, [this] { ChkAllClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmExportClass::SetCategories(const std::vector<std::string>& names) {
    LstClass->clear();
    for (const std::string& n : names) {
        auto* item = new QListWidgetItem(qs(n), LstClass);
        // Items start unchecked here, but FormShow ticks all of them on each show the program asks
        // for.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

void TFrmExportClass::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!e->spontaneous()) FormShow();
}

void TFrmExportClass::FormShow() {
    scaleOnce(this, scaler_);
    // setChecked does not emit clicked, so the items are ticked directly.
    ChkAll->setChecked(true);
    TickAll(true);
}

void TFrmExportClass::TickAll(bool ticked) {
    for (int i = 0; i < LstClass->count(); ++i) LstClass->item(i)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

// Unticking a single item later does not clear ChkAll.
void TFrmExportClass::ChkAllClick() { TickAll(ChkAll->isChecked()); }

std::vector<std::string> TFrmExportClass::TickedCategories() const {
    std::vector<std::string> out;
    for (int i = 0; i < LstClass->count(); ++i)
        if (LstClass->item(i)->checkState() == Qt::Checked) out.push_back(ss(LstClass->item(i)->text()));
    return out;
}

void TFrmExportClass::BitBtn1Click() {
    // With nothing ticked there is nothing to export, so the dialog stays open.
    if (TickedCategories().empty()) {
        dialogs().showMessage("没有选择要导出的类别！");
        return;
    }
    accept();
}
