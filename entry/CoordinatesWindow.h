// The coordinates editor TFrmDiLi (经纬度设置): adds, changes and deletes the places of dat/address.ini.
#pragma once

#include <QDialog>
#include <memory>
#include <string>

class IFormScaler;
class IniFile;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TFrmDiLi : public QDialog {
    Q_OBJECT
public:
    explicit TFrmDiLi(QWidget* parent = nullptr, IFormScaler* scaler = nullptr);
    ~TFrmDiLi() override;

    QComboBox* CboSheng;  // provinces 0..33
    QComboBox* CboShi;    // the keys of the chosen province, in file order
    QPushButton* BtoDel;
    QLineEdit* LedtJingDu;
    QLabel* Label1;
    QLineEdit* LedtJingFen;
    QLineEdit* LedtWeiDu;
    QLineEdit* LedtWeiFen;
    QLabel* Label2;
    QLineEdit* LedtShiName;
    QPushButton* BtoAdd;
    QPushButton* BtoEdit;

    // Opens on this place: a province 0..33 and a city of it by name (the first city when the name is
    // not in the file); any other province leaves the window on its first place.
    void ShowPlace(int province, const std::string& city);
    void FormShow();
    void CboShengClick();
    void CboShiClick();
    void BtoEditClick();
    void BtoAddClick();
    void BtoDelClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    std::string section() const;
    // The value from the four edits, or empty after the refusal was shown.
    std::string checkedValue() const;
    bool write(const std::string& key, const std::string& value);

    std::unique_ptr<IniFile> ini_;
    IFormScaler* scaler_;
    bool scaled_ = false;
};
