// The three small case dialogs the main window fills, shows and reads: TFrmFenLei (the category of a
// case saved for the first time), TFrmSameName (the cases a search found) and TFrmExportClass (the
// categories to export).
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class IFormScaler;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

class TFrmFenLei : public QDialog {
    Q_OBJECT
public:
    explicit TFrmFenLei(QWidget* parent = nullptr, IFormScaler* scaler = nullptr);
    void SetCategories(const std::vector<std::string>& names);

    void FormShow();
    // Accepts a typed name only when it is one of the listed categories.
    void BtnokClick();

    std::string chosenClass;

    QLabel* Label1 = nullptr;
    QComboBox* CboFenLei = nullptr;
    QPushButton* Btnok = nullptr;
    QPushButton* Btnno = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    IFormScaler* scaler_;
};

class TFrmSameName : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSameName(QWidget* parent = nullptr, IFormScaler* scaler = nullptr);
    void FormShow();
    void BitBtn1Click();

    QListWidget* LstRecord = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QCheckBox* ChkShow = nullptr;
    QCheckBox* ChkClear = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    IFormScaler* scaler_;
};

class TFrmExportClass : public QDialog {
    Q_OBJECT
public:
    explicit TFrmExportClass(QWidget* parent = nullptr, IFormScaler* scaler = nullptr);
    void SetCategories(const std::vector<std::string>& names);
    void FormShow();
    void ChkAllClick();
    void BitBtn1Click();
    void TickAll(bool ticked);
    // The ticked categories, in list order.
    std::vector<std::string> TickedCategories() const;

    QListWidget* LstClass = nullptr;
    QCheckBox* ChkAll = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    IFormScaler* scaler_;
};
