/*
 * Edits the places of one province section of dat/address.ini through an IniFile the window owns:
 * CboSheng picks the province, CboShi lists its keys, and the four edits show the chosen key's
 * degrees and minutes. Choosing a province refills CboShi and loads its first place, and choosing
 * a place loads its value, so the edits follow the combos. Edit and Add turn the four edits into a
 * value through places::BuildPlaceValue and write it at once; Delete removes the chosen key after
 * a question; each keeps CboShi in step with the file.
 */
#include "entry/CoordinatesWindow.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>

#include "entry/GbkLimit.h"
#include "entry/PlaceFiles.h"
#include "platform/Format.h"
#include "platform/FormScaler.h"
#include "platform/IniFile.h"
#include "platform/QtText.h"
#include "platform/UiDialogs.h"

namespace {

// Places an edit and its label at fixed positions, with the label set as the edit's buddy; the
// window scales both later in FormShow.
QLineEdit* labelledEdit(QWidget* parent, const char* name, const QString& label, QRect box, QRect labelBox) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setGeometry(box);
    auto* l = new QLabel(label, parent);
    l->setGeometry(labelBox);
    l->setBuddy(e);
    return e;
}

}  // namespace

TFrmDiLi::TFrmDiLi(QWidget* parent, IFormScaler* scaler) : QDialog(parent), scaler_(scaler) {
    setObjectName("FrmDiLi");
    setWindowTitle("经纬度设置");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    QFont f("宋体");
    f.setPixelSize(14);
    setFont(f);
    setFixedSize(330, 124);

    CboSheng = new QComboBox(this);
    CboSheng->setObjectName("CboSheng");
    CboSheng->setGeometry(8, 8, 112, 26);
    CboSheng->setMaxVisibleItems(18);
    CboShi = new QComboBox(this);
    CboShi->setObjectName("CboShi");
    CboShi->setGeometry(8, 44, 112, 26);
    CboShi->setMaxVisibleItems(18);
    BtoDel = new QPushButton("删除", this);
    BtoDel->setObjectName("BtoDel");
    BtoDel->setGeometry(8, 86, 112, 30);

    Label1 = new QLabel("经度", this);
    Label1->setGeometry(130, 10, 32, 24);
    LedtJingDu = labelledEdit(this, "LedtJingDu", "度", QRect(164, 8, 40, 26), QRect(206, 10, 16, 24));
    // Lengths 3, 2, 2 and 2 fit longitude degrees up to 180 and two-digit minutes and latitude
    // degrees; range checks are left to BuildPlaceValue.
    LedtJingDu->setMaxLength(3);
    LedtJingDu->setText("120");
    LedtJingFen = labelledEdit(this, "LedtJingFen", "分", QRect(224, 8, 30, 26), QRect(256, 10, 16, 24));
    LedtJingFen->setMaxLength(2);
    Label2 = new QLabel("纬度", this);
    Label2->setGeometry(130, 46, 32, 24);
    LedtWeiDu = labelledEdit(this, "LedtWeiDu", "度", QRect(164, 44, 40, 26), QRect(206, 46, 16, 24));
    LedtWeiDu->setMaxLength(2);
    LedtWeiFen = labelledEdit(this, "LedtWeiFen", "分", QRect(224, 44, 30, 26), QRect(256, 46, 16, 24));
    LedtWeiFen->setMaxLength(2);
    BtoEdit = new QPushButton("修改", this);
    BtoEdit->setObjectName("BtoEdit");
    BtoEdit->setGeometry(276, 8, 46, 62);

    LedtShiName = labelledEdit(this, "LedtShiName", "新市或县名", QRect(204, 88, 66, 26), QRect(130, 90, 72, 24));
    // The new name is limited to 10 GBK bytes.
    LedtShiName->setValidator(new GbkLengthValidator(10, LedtShiName));
    LedtShiName->setText("市县名");
    BtoAdd = new QPushButton("增加", this);
    BtoAdd->setObjectName("BtoAdd");
    BtoAdd->setGeometry(276, 86, 46, 30);
    for (QPushButton* b : {BtoDel, BtoEdit, BtoAdd}) b->setAutoDefault(false);

    // activated fires only on a user choice; programmatic index changes call the handlers
    // directly.
    connect(CboSheng, &QComboBox::activated, this, [this] { CboShengClick(); });
    connect(CboShi, &QComboBox::activated, this, [this] { CboShiClick(); });
    connect(BtoEdit, &QPushButton::clicked, this, [this] { BtoEditClick(); });
    connect(BtoAdd, &QPushButton::clicked, this, [this] { BtoAddClick(); });
    connect(BtoDel, &QPushButton::clicked, this, [this] { BtoDelClick(); });

    ini_ = std::make_unique<IniFile>(places::AddressIniPath());
    for (int i = 0; i < places::SectionCount; ++i) CboSheng->addItem(ProvinceTable[i]);
    CboSheng->setCurrentIndex(0);
    // The window opens on the first province and its first place, loaded from the file.
    CboShengClick();
}

TFrmDiLi::~TFrmDiLi() = default;

void TFrmDiLi::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Only shows the program makes, not ones from the window system, run FormShow; the form is
    // scaled once.
    if (!e->spontaneous()) FormShow();
}

void TFrmDiLi::FormShow() {
    if (!scaled_) form_scaler::applyToFixedForm(scaler_, this);
    scaled_ = true;
}

void TFrmDiLi::ShowPlace(int province, const std::string& city) {
    if (province < 0 || province >= CboSheng->count()) return;
    CboSheng->setCurrentIndex(province);
    CboShengClick();
    const int row = CboShi->findText(qs(city), Qt::MatchFixedString | Qt::MatchCaseSensitive);
    // Row 0 is already shown by CboShengClick, and -1 (not found) keeps it.
    if (row <= 0) return;
    {
        QSignalBlocker block(CboShi);
        CboShi->setCurrentIndex(row);
    }
    CboShiClick();
}

std::string TFrmDiLi::section() const { return places::SectionName(CboSheng->currentIndex()); }

void TFrmDiLi::CboShengClick() {
    QSignalBlocker block(CboShi);
    CboShi->clear();
    for (const std::string& key : places::ReadPlaceKeys(*ini_, CboSheng->currentIndex())) CboShi->addItem(qs(key));
    // A province without keys leaves the edits on the previous place's values.
    if (CboShi->count() > 0) {
        CboShi->setCurrentIndex(0);
        CboShiClick();
    }
}

void TFrmDiLi::CboShiClick() {
    if (CboShi->currentIndex() < 0) return;
    std::string value = places::ReadPlaceValue(*ini_, CboSheng->currentIndex(), ss(CboShi->currentText()));
    auto parts = places::SplitPlaceValue(value);
    LedtJingDu->setText(qs(parts[0]));
    LedtJingFen->setText(qs(parts[1]));
    LedtWeiDu->setText(qs(parts[2]));
    LedtWeiFen->setText(qs(parts[3]));
}

std::string TFrmDiLi::checkedValue() const {
    auto check = places::BuildPlaceValue(ss(LedtJingDu->text()), ss(LedtJingFen->text()), ss(LedtWeiDu->text()),
                                         ss(LedtWeiFen->text()));
    // On refusal the message comes from BuildPlaceValue and the caller gets an empty value, which
    // it takes as a signal to stop.
    if (!check.ok) {
        dialogs().message(check.message, "输入错误", MsgButtons::Ok, MsgIcon::Error);
        return {};
    }
    return check.value;
}

bool TFrmDiLi::write(const std::string& key, const std::string& value) {
    // The key is written in the section of the province currently chosen.
    if (ini_->WriteString(section(), key, value)) return true;
    dialogs().error(strfmt("无法写入文件 %s！", ini_->FileName().c_str()));
    return false;
}

void TFrmDiLi::BtoEditClick() {
    if (CboShi->currentIndex() < 0) return;
    std::string value = checkedValue();
    if (value.empty()) return;
    // Edit overwrites the chosen key; the list needs no change.
    if (!write(ss(CboShi->currentText()), value)) return;
    dialogs().showMessage("完成");
}

void TFrmDiLi::BtoAddClick() {
    std::string name = ss(LedtShiName->text());
    // With an empty name or section nothing happens, and no message is shown.
    if (name.empty() || section().empty()) return;
    bool exists = ini_->ValueExists(section(), name);
    // Only an answer of No stops; otherwise an existing key is overwritten and stays where it is
    // in the list.
    if (exists && dialogs().message("已有这个地方的地理数据，要覆盖吗？", "注意", MsgButtons::YesNo, MsgIcon::Warning,
                                    MsgResult::Yes) == MsgResult::No)
        return;
    std::string value = checkedValue();
    if (value.empty()) return;
    if (!write(name, value)) return;
    // A new key is appended at the end while the selection stays on the place shown before.
    if (!exists) {
        QSignalBlocker block(CboShi);
        int current = CboShi->currentIndex();
        CboShi->addItem(qs(name));
        CboShi->setCurrentIndex(current);
    }
    dialogs().showMessage("完成");
}

void TFrmDiLi::BtoDelClick() {
    int i = CboShi->currentIndex();
    if (i < 0) return;
    std::string place = ss(CboShi->currentText());
    std::string question = "确定要删除\"" + section() + place + "\"吗？";
    if (dialogs().message(question, "注意", MsgButtons::YesNo, MsgIcon::Warning, MsgResult::Yes) == MsgResult::No)
        return;
    // The file is changed before the list; a failed delete leaves both as they were.
    if (!ini_->DeleteKey(section(), place)) {
        dialogs().error(strfmt("无法写入文件 %s！", ini_->FileName().c_str()));
        return;
    }
    QSignalBlocker block(CboShi);
    CboShi->removeItem(i);
    // With no selection, Edit and Delete return at once until a place is chosen; the edits keep
    // the deleted values, so Add can restore them.
    CboShi->setCurrentIndex(-1);
    dialogs().showMessage("完成");
}
