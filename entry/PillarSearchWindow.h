// The reverse four-pillar search dialog TFrmFanTui (反推八字): pickers for the year and day pillars and the
// month and hour branches, a start year, and a list that grows by one found date per 反推. Closing with 排盘
// (accepted) leaves the chosen date in foundDate and the sex in foundMale.
#pragma once

#include <QDialog>
#include <cstdint>

#include "calendar/CalendarDate.h"

class IFormScaler;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QToolButton;
class TUpDown;

class TFrmFanTui : public QDialog {
    Q_OBJECT
public:
    explicit TFrmFanTui(QWidget* parent = nullptr, IFormScaler* scaler = nullptr);

    QComboBox* CboTian0;
    QComboBox* CboDi0;
    QComboBox* CboDi1;
    QComboBox* CboTian2;
    QComboBox* CboDi2;
    QComboBox* CboDi3;
    QRadioButton* RdoMan;
    QRadioButton* RdoWoman;
    QLineEdit* EdtYear;
    TUpDown* UpYear;
    QPushButton* BtnInver;  // 反推
    QPushButton* BtnPai;    // 排盘
    QToolButton* Button2;   // 粘贴八字
    QListWidget* LstDate;

    int pillars[4] = {0, 0, 0, 0};
    TYiDate foundDate{};
    uint8_t foundMale = 1;

    void FillPickers();
    // Sexagenary indices of the year, month, day and hour pillars; the sex of the main window's panel.
    void SetPillarsFromIndexes(const uint8_t indexes[4], bool male);
    // Stem and branch codes as ParsePillarText gives them (-1 = not given).
    void SetPillars(const int16_t stems[4], const int16_t branches[4]);
    void FormShow();
    void UpYearClick();
    void BtnInverClick();
    void Search();
    void BtnPaiClick();
    void Button2Click();

protected:
    void showEvent(QShowEvent* e) override;

private:
    // The start year as written, or nullopt after the message.
    bool readStartYear(int& shown);
    IFormScaler* scaler_;
    bool scaled_ = false;
};
