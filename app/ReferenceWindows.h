// Reference windows beside the report pane: the star and transformation look-up TFrmKnow (kept for the
// whole run) and the program's help TFrmTxtHelp. The chart-click text window is TFrmStarText.
#pragma once

#include <QDialog>
#include <string>

class QListWidget;
class QPlainTextEdit;
class QTabWidget;
class RadioGroup;

class TFrmKnow : public QDialog {
    Q_OBJECT
public:
    explicit TFrmKnow(QWidget* owner = nullptr);

    // Text for star id n and choice c (0 星情, 1..4 化禄..化忌), with the notice when there is none.
    static std::string LookupText(int star, int choice);
    void LstStarClick();
    void RdoSelClick();

    QListWidget* LstStar = nullptr;
    QWidget* Panel1 = nullptr;
    QPlainTextEdit* MeoShow = nullptr;
    RadioGroup* RdoSel = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FormCreate();
    bool placed_ = false;
};

class TFrmTxtHelp : public QDialog {
    Q_OBJECT
public:
    explicit TFrmTxtHelp(QWidget* owner = nullptr);

    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet2 = nullptr;
    QPlainTextEdit* Memo2 = nullptr;
    QWidget* TabSheet4 = nullptr;
    QPlainTextEdit* Memo4 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
};
