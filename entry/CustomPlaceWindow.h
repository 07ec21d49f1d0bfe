// The custom-place window TFrmCustomAddress (自定义地点、经纬度): edits the common place AppTools and keeps it in,
// or takes it back from, section CommAddr of dat/zdinit.ini.
#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "entry/CommonPlace.h"

class IFormScaler;
class IniFile;
class QLineEdit;
class QPushButton;

class TFrmCustomAddress : public QDialog {
    Q_OBJECT
public:
    // settings: the main window's object on dat/zdinit.ini; without one the window opens its own.
    explicit TFrmCustomAddress(QWidget* parent = nullptr, IniFile* settings = nullptr, IFormScaler* scaler = nullptr);
    ~TFrmCustomAddress() override;

    QLineEdit* EdtAddress;
    QLineEdit* EdtLong;
    QLineEdit* EdtLat;
    QPushButton* BitBtn1;      // 确定
    QPushButton* BitBtn2;      // 取消
    QPushButton* Button1;      // 保存
    QPushButton* BtoCommonly;  // >

    static void SplitDegrees(float value, int& degrees, int& minutes) { MAppSpace::SplitDegrees(value, degrees, minutes); }
    static double ParseDegrees(const std::string& text) { return MAppSpace::ParseDegrees(text); }
    // Checks the three edits into place; on failure says why and focuses the edit at fault.
    bool ValidateInput(MAppSpace::TPlaceInfo& place);

    void FormShow();
    void BitBtn1Click();
    void Button1Click();
    void BtoCommonlyClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    IniFile* settings_;
    std::unique_ptr<IniFile> ownSettings_;
    IFormScaler* scaler_;
    bool scaled_ = false;
};
