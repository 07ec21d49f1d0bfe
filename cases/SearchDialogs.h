// The two search dialogs of the case store: TFrmSearch (查找命例, the condition search) and TFrmSearchEx
// (命盘查找, the chart-feature search, which casts every stored case on the chart engine's
// computation-only engine, with progress and a stop). Both edit a condition record the main window
// keeps, and leave the found ids in foundIds with Tag 1 when they close after finding cases.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "cases/CaseSearch.h"
#include "chart/ChartEngine.h"

class MRecordBase;
class MTeravEx;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class IFormScaler;
class QLineEdit;
class QProgressBar;
class QPushButton;
class RadioGroup;

class TFrmSearch : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSearch(QWidget* parent = nullptr, IFormScaler* scaler = nullptr);

    void FormShow();
    void BtoAllClick();
    void BtnSearchClick();
    void BtoCancelClick();
    // The controls into condition, the search into foundIds; true when cases were found.
    bool RunSearch();

    TSearchCondition* condition = nullptr;
    MRecordBase* store = nullptr;
    std::vector<int> foundIds;
    int Tag = 0;

    RadioGroup* RdoSex = nullptr;
    QComboBox* CboProv = nullptr;
    QLineEdit* LedtY1 = nullptr;
    QLineEdit* LedtY2 = nullptr;
    QLineEdit* EdtComment = nullptr;
    QComboBox* CboClass = nullptr;
    QCheckBox* ChkClass = nullptr;
    QLineEdit* EdtName = nullptr;
    QCheckBox* ChkName = nullptr;
    QPushButton* BtoAll = nullptr;
    QPushButton* BtnSearch = nullptr;
    QPushButton* BtoCancel = nullptr;
    QProgressBar* Animate1 = nullptr;  // busy indicator while the search runs

    // While a search runs, closing waits (TFrmSearch) or stops it (TFrmSearchEx).
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    IFormScaler* scaler_;
    bool running_ = false;
};

// A tick list of several columns, filled column by column.
class TTickList : public QWidget {
public:
    TTickList(const std::vector<std::string>& items, int columns, QWidget* parent = nullptr);
    int count() const { return static_cast<int>(boxes_.size()); }
    QCheckBox* item(int i) const { return boxes_.at(static_cast<size_t>(i)); }
    void clearTicks();

private:
    std::vector<QCheckBox*> boxes_;
};

class TFrmSearchEx : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSearchEx(QWidget* parent = nullptr, IFormScaler* scaler = nullptr);

    void FormShow();
    // The ticks into condition; false, after a message, when a choice is not allowed.
    bool CheckSelection();
    void BtnSearchClick();

    TChartCondition* condition = nullptr;
    MRecordBase* store = nullptr;
    // The engine whose computation-only engine tests each case; a private one when not set.
    MTeravEx* engine = nullptr;
    std::vector<int> foundIds;
    int Tag = 0;

    TTickList* ChkNianGan = nullptr;
    TTickList* ChkShiChen = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    TTickList* ChkGongWei = nullptr;
    TTickList* ChkXing = nullptr;
    TTickList* ChkLuoGong = nullptr;
    QPushButton* BtnSearch = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QProgressBar* ProgSearch = nullptr;  // cases tested so far; 取消 stops the run

    // Set while a search runs; 取消 (or closing) sets stopRequested instead of closing.
    bool Running() const { return running_; }
    bool stopRequested = false;

    // While a search runs, closing waits (TFrmSearch) or stops it (TFrmSearchEx).
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    IFormScaler* scaler_;
    bool running_ = false;
};
