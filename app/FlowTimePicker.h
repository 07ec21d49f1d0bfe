// The flow-time picker TFrmClickXian: a modeless window over the chart engine's period grid in which a
// click on a cell or a typed date and time chooses the flow time and shows the flow chart at once.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>

#include "calendar/CalendarDate.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QtImageCanvas;
class TChartImage;
class TUpDown;

class TFrmClickXian : public QWidget {
    Q_OBJECT
public:
    explicit TFrmClickXian(QWidget* owner = nullptr);
    ~TFrmClickXian() override;

    // The engine's flow time in the controls and the grid, then applied.
    void ShowFlowTime();
    void ShowDate(const TYiDate* date);
    bool ReadDate(TYiDate* out);
    void ApplyDate();
    void ApplyFlow();
    void ImgMouseUp(int x, int y);
    // Lays the window out in the most generous form no higher than most pixels (frame excluded): the grid
    // in the window's face with room round its texts, else compact (tight rows, a thin margin) in that
    // face or a smaller one, down to 8 points. False, in the smallest form, when none is low enough.
    bool FitHeight(int most);
    void UpYearClick();
    void SbtoNowClick();

    TChartImage* Img = nullptr;
    QLabel* TxtHelp = nullptr;
    QToolButton* SbtoNow = nullptr;
    QLineEdit* EdtLiuYear = nullptr;
    TUpDown* UpYear = nullptr;
    QComboBox* CboLiuMonth = nullptr;
    QComboBox* CboLiuDay = nullptr;
    QComboBox* CboLiuHour = nullptr;
    QComboBox* CboLiuMinute = nullptr;
    QPushButton* Button1 = nullptr;

    // Whether the owner's chart is valid. A new case leaves the engine with the earlier chart and this
    // window open: its commands then refuse rather than act on a chart no longer shown as valid.
    std::function<bool()> chartValid;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void drawGrid();
    void layOut(int points, bool compact);
    // False, with the main window's notice for a missing chart, while the owner's chart is not valid.
    bool ChartReady();
    MYiDateEx calendar_;
    int fontPoints_ = 10;  // the window's face in whole points
    int gridPoints_ = 0;   // the grid's face as laid out
    bool compact_ = false;
    int gridTop_ = 5;
    bool gridDrawn_ = false;
    std::unique_ptr<QtImageCanvas> picture_;
};
