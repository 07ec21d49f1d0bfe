// The chart-settings dialog TFrmSetcan (排盘设置): edits the chart options of dat/set.ini section
// "terav" and the interface options of section "set". It only reads and writes the file; the chart
// engine reads it at every cast.
#pragma once

#include <QDialog>
#include <memory>
#include <string>

class IniFile;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class RadioGroup;

class TFrmSetcan : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSetcan(QWidget* parent = nullptr);
    ~TFrmSetcan() override;

    // Loads every control from the file (the keys' defaults where missing).
    void FormCreate();
    // The UI-size list with the step the UI-font scaler recommends for the screen.
    void FillUiSizeList();
    void FillUiSizeList(int recommended);
    // 默认值: the reset values into the controls; nothing is written.
    void BtoteravClick();
    // 确认: checks the margin, writes every key and closes. False when it refused and stayed open.
    bool BitBtn1Click();
    void FormClose();

    // A size-list text as a step: cut before a "(" that is not the first character; 0 when the rest
    // is not a number ("+3" gives 3).
    static int UiSizeValue(const QString& text);

    RadioGroup* Rdoterav_5 = nullptr;
    RadioGroup* Rdoterav_7 = nullptr;
    RadioGroup* Rdoterav_9 = nullptr;
    RadioGroup* Rdoterav_tm = nullptr;
    RadioGroup* Rdoterav_run = nullptr;
    RadioGroup* RdoMiaoXian = nullptr;
    RadioGroup* RdoMiao = nullptr;
    RadioGroup* RdoYunDate = nullptr;
    QLineEdit* LedtLeft = nullptr;
    QCheckBox* ChkSave = nullptr;
    QCheckBox* ChkShowFu = nullptr;
    QCheckBox* ChkShowXiao = nullptr;
    QCheckBox* ChkZiHua = nullptr;
    QCheckBox* ChkCellColor = nullptr;
    QComboBox* CboSelDate = nullptr;
    QComboBox* CboZiShi = nullptr;
    QComboBox* CboUiSize = nullptr;
    QCheckBox* ChkMenuSize = nullptr;
    QPushButton* Btoterav = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;

    void done(int result) override;

private:
    void buildLayout();

    std::unique_ptr<IniFile> ini_;
};
