// The quick-entry dialog TFrmFastDate (快速输入): reads a memo's text as a string of digits, as four pillars or
// as free text about a person. It leaves its result in its members and the kind in Tag (0 none, 1 digits,
// 2 free text, 3 pillars); the main window reads them after the dialog has closed.
#pragma once

#include <QDialog>
#include <string>

#include "chart/BirthRecord.h"

class IFormScaler;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

class TFrmFastDate : public QDialog {
    Q_OBJECT
public:
    explicit TFrmFastDate(QWidget* parent = nullptr, IFormScaler* scaler = nullptr);

    QPlainTextEdit* MeoIn;
    QPushButton* Button1;  // 快速输入
    QPushButton* Button3;  // 八字输入
    QPushButton* BitBtn3;  // 模糊输入
    QPushButton* BitBtn2;  // 返回
    QToolButton* BtnHelp;
    QToolButton* Button2;  // 粘贴

    int Tag = 0;
    int16_t year = 0, month = 0, day = 0, hour = 0, minute = 0;
    int16_t dateKind = 1;  // 1 公历, 2 农历, 3 农历闰月
    TMlInfo fuzzyInfo;
    bool fuzzySexNamed = false;  // whether the free text named the sex (else the panel keeps its own)
    int16_t pillarStems[4] = {-1, -1, -1, -1};
    int16_t pillarBranches[4] = {-1, -1, -1, -1};

    void FormShow();
    void BtnHelpClick();
    void Button1Click();
    void Button3Click();
    void BitBtn3Click();
    void PasteClipboardText();
    bool ParseSpacedDigits(const std::string& text);

    static std::string HelpText();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void fail(const std::string& message);  // shows it and puts the focus back into the memo
    void finish(int tag);
    IFormScaler* scaler_;
    bool scaled_ = false;
};
