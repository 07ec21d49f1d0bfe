// The perpetual calendar window TFrmWnl (Orvane万年历): a month grid with lunar dates and solar terms for any
// month from 4713 BC to AD 9999, the labels of the chosen day and hour, and 本命盘, which hands the chosen
// moment to whoever was handed in to cast it (the main window). Modeless and on top; one window at a time
// (FrmWnl), released when closed.
// The computation is MCalendarMonth's; this window collects input and shows what it gives.
#pragma once

#include <QWidget>
#include <string>

#include "entry/CalendarMonth.h"
#include "platform/QtImageCanvas.h"

class IFormScaler;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class TUpDown;

// What 本命盘 hands the chosen moment to: the main window fills its input panel with the year edit's text
// and the month, day, hour and minute of the pickers (date.year unused) as a Gregorian date, and casts.
class ICalendarCaster {
public:
    virtual ~ICalendarCaster() = default;
    virtual void CastFromCalendar(const std::string& yearText, const TYiDate& date) = 0;
};

class TFrmWnl : public QWidget {
    Q_OBJECT
public:
    // The caster must outlive the window (the main window deletes it as it goes); without one 本命盘
    // only hides the window.
    explicit TFrmWnl(QWidget* parent = nullptr, ICalendarCaster* caster = nullptr, IFormScaler* scaler = nullptr);
    ~TFrmWnl() override;

    // Shows a moment whose year is in shown numbering (no year 0).
    void ShowDate(const TYiDate* date);

    void LoadYearTerms();
    int16_t MonthDays(const TYiDate& date) { return month.MonthDays(date); }
    void DrawMonth();
    void ShowLabels();

    void FormCreate();
    void UpYearClick();
    void BitBtn2Click();
    void BitBtn1Click();
    void BtoNowClick();
    void EdtYearKeyPress();  // Enter in the year edit
    void CboMChange() { DrawMonth(); }
    void CboDChange() { DrawMonth(); }
    void CboHChange() { DrawMonth(); }
    void CboMinuteChange() { DrawMonth(); }
    void ImgMouseDown(Qt::MouseButton button, int x, int y);
    void BtnPaiClick();

    TUpDown* UpYear;
    QLineEdit* EdtYear;
    QComboBox* CboM;
    QComboBox* CboD;
    QComboBox* CboH;
    QComboBox* CboMinute;
    QPlainTextEdit* MeoJie;
    QPlainTextEdit* MeoGanZhi;
    QLabel* LabShow;
    QToolButton* BitBtn2;  // 上一月
    QToolButton* BitBtn1;  // 下一月
    QToolButton* BtoNow;   // 当前时间
    QWidget* Img;
    QPlainTextEdit* MeoTitle;
    QPushButton* BtnPai;

    MCalendarMonth month;
    QtImageCanvas canvas;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void fillCombos();
    void setShownYear(int shown);
    void stepMonth(int delta);
    int windowPoints() const;
    ICalendarCaster* caster_;
    IFormScaler* scaler_;
    bool scaled_ = false;
};

// The one perpetual-calendar window, or null; cleared when the window is destroyed.
extern TFrmWnl* FrmWnl;
