/*
 * Lets the user set the common place AppTools by hand: a name, a longitude and a latitude as
 * degree-minute texts. Each program-made show refills the edits from AppTools. OK validates them
 * and replaces AppTools' place as one block, while Save writes the typed texts to the CommAddr
 * section of the settings file and the > button loads them back into the edits. The settings
 * IniFile is the caller's when given, otherwise one the window owns.
 */
#include "entry/CustomPlaceWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include "entry/GbkLimit.h"
#include "platform/AppPaths.h"
#include "platform/Format.h"
#include "platform/FormScaler.h"
#include "platform/IniFile.h"
#include "platform/QtText.h"
#include "platform/Text.h"
#include "platform/UiDialogs.h"

namespace {

QLineEdit* labelledEdit(QWidget* parent, const char* name, const QString& label, QRect box, QRect labelBox) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setGeometry(box);
    // Each edit is limited to 150 GBK bytes; ValidateInput still cuts the name to PlaceNameBytes.
    e->setValidator(new GbkLengthValidator(150, e));
    auto* l = new QLabel(label, parent);
    l->setGeometry(labelBox);
    l->setBuddy(e);
    return e;
}

}  // namespace

TFrmCustomAddress::TFrmCustomAddress(QWidget* parent, IniFile* settings, IFormScaler* scaler)
    : QDialog(parent), settings_(settings), scaler_(scaler) {
    setObjectName("FrmCustomAddress");
    setWindowTitle("自定义地点、经纬度");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    QFont f("宋体");
    f.setPixelSize(14);
    setFont(f);
    setFixedSize(372, 153);

    BtoCommonly = new QPushButton(">", this);
    BtoCommonly->setObjectName("BtoCommonly");
    BtoCommonly->setToolTip("恢复常用地");
    BtoCommonly->setGeometry(12, 16, 28, 28);
    EdtAddress = labelledEdit(this, "EdtAddress", "地名", QRect(86, 17, 274, 26), QRect(52, 18, 32, 24));
    EdtLong = labelledEdit(this, "EdtLong", "经度", QRect(52, 63, 124, 26), QRect(14, 64, 34, 24));
    EdtLat = labelledEdit(this, "EdtLat", "纬度", QRect(236, 63, 124, 26), QRect(198, 64, 34, 24));

    Button1 = new QPushButton("保存", this);
    Button1->setObjectName("Button1");
    Button1->setToolTip("保存为常用地");
    Button1->setGeometry(12, 110, 80, 30);
    BitBtn1 = new QPushButton("确定", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setGeometry(184, 110, 80, 30);
    // Enter confirms: BitBtn1 is the only default button, and the others never become default on
    // focus.
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton("取消", this);
    BitBtn2->setObjectName("BitBtn2");
    BitBtn2->setGeometry(280, 110, 80, 30);
    for (QPushButton* b : {BtoCommonly, Button1, BitBtn2}) b->setAutoDefault(false);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    // Cancel closes without touching AppTools.
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(BtoCommonly, &QPushButton::clicked, this, [this] { BtoCommonlyClick(); });

    // Without a caller's IniFile the window opens dat/zdinit.ini itself and keeps it in
    // ownSettings_ for its own lifetime.
    if (!settings_) {
        ownSettings_ = std::make_unique<IniFile>(app_paths::DatDir() + "zdinit.ini");
        settings_ = ownSettings_.get();
    }
}

TFrmCustomAddress::~TFrmCustomAddress() = default;

void TFrmCustomAddress::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!e->spontaneous()) FormShow();
}

void TFrmCustomAddress::FormShow() {
    if (!scaled_) form_scaler::applyToFixedForm(scaler_, this);
    scaled_ = true;
    // Each show starts from AppTools, so texts left by a cancelled visit are gone.
    EdtAddress->setText(qs(AppTools.name));
    EdtLong->setText(qs(MAppSpace::FormatDegrees(AppTools.fLong)));
    EdtLat->setText(qs(MAppSpace::FormatDegrees(AppTools.fLat)));
}

bool TFrmCustomAddress::ValidateInput(MAppSpace::TPlaceInfo& place) {
    std::string name = text::trim(ss(EdtAddress->text()));
    // The name is trimmed first, so a name of blanks alone counts as empty.
    if (name.empty()) {
        dialogs().showMessage("请输入地名！");
        EdtAddress->setFocus();
        return false;
    }
    place.name = text::cutGbk(name, MAppSpace::PlaceNameBytes);
    // Text that is not numbers reads as 0 and passes; "116 23" gives about 116.383.
    place.fLong = static_cast<float>(ParseDegrees(text::trim(ss(EdtLong->text()))));
    // The bounds are exclusive, so 180 and -180 are refused; on failure, place is left partly
    // filled.
    if (!(place.fLong > -180 && place.fLong < 180)) {
        dialogs().showMessage("经度数据在-180到180之间！");
        EdtLong->setFocus();
        return false;
    }
    place.fLat = static_cast<float>(ParseDegrees(text::trim(ss(EdtLat->text()))));
    if (!(place.fLat > -90 && place.fLat < 90)) {
        dialogs().showMessage("纬度数据在-90到90之间！");
        EdtLat->setFocus();
        return false;
    }
    return true;
}

void TFrmCustomAddress::BitBtn1Click() {
    MAppSpace::TPlaceInfo place;
    if (!ValidateInput(place)) return;
    // Name, longitude and latitude are replaced together, and only after all three have passed.
    AppTools.SetPlace(place);
    accept();
}

void TFrmCustomAddress::Button1Click() {
    MAppSpace::TPlaceInfo place;
    if (!ValidateInput(place)) return;
    const char* sec = MAppSpace::CommAddrSection;
    // Saves the trimmed texts as typed, not the parsed values, so ReadCommAddr parses them just as
    // typed; the && chain stops at the first failed write, leaving earlier keys written.
    bool ok = settings_->WriteString(sec, "name", text::trim(ss(EdtAddress->text()))) &&
              settings_->WriteString(sec, "long", text::trim(ss(EdtLong->text()))) &&
              settings_->WriteString(sec, "lat", text::trim(ss(EdtLat->text())));
    if (!ok) {
        dialogs().error(strfmt("无法写入文件 %s！", settings_->FileName().c_str()));
        return;
    }
    dialogs().showMessage("已保存！");
}

void TFrmCustomAddress::BtoCommonlyClick() {
    const char* sec = MAppSpace::CommAddrSection;
    // Only the edits change here; AppTools changes when OK is pressed.
    if (!settings_->SectionExists(sec)) {
        dialogs().showMessage("没有常用地数据！");
        return;
    }
    EdtAddress->setText(qs(settings_->ReadString(sec, "name", "未知地")));
    EdtLong->setText(qs(settings_->ReadString(sec, "long", "120 0")));
    EdtLat->setText(qs(settings_->ReadString(sec, "lat", "30 0")));
}
