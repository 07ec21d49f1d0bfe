// The detailed birthplace window TFrmBirthPlace (出生详细地址): province, city, county and town lists over
// dat/AddrFull.ini, with a search box, so that the longitude is closer than the city's.
#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "entry/PlaceFiles.h"

class IFormScaler;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class TFrmBirthPlace : public QDialog {
    Q_OBJECT
public:
    explicit TFrmBirthPlace(QWidget* parent = nullptr, IFormScaler* scaler = nullptr);
    ~TFrmBirthPlace() override;

    QListWidget* LstProv;
    QListWidget* LstCity;
    QListWidget* LstCounty;
    QListWidget* LstTown;    // disabled while a county without towns is chosen
    QPushButton* BitBtn1;    // 选定
    QPushButton* BitBtn2;    // 取消
    QLineEdit* EdtAddress;   // search text; Enter searches
    QLineEdit* EdtHint;      // full name of the chosen place; the user may edit it

    bool bLeafCounty = false;
    // Results after an OK close.
    float fLong = 0;
    float fLat = 0;
    float& placeLong = fLong;  // the names the main window reads them by
    float& placeLat = fLat;
    std::string placeName;
    std::string provName;
    std::string cityName;
    std::string countyName;

    // Selects each level from the positions SaveSelection gave (-1 or out of range: nothing).
    void RestoreSelection(const int index[4]);
    // Selects a province by name and a city or county whose name contains cityText.
    void LocatePlace(const std::string& province, const std::string& cityText);
    // Selected positions; -1 where nothing is selected or the list is empty.
    void SaveSelection(int index[4]) const;
    bool SearchPlace(const std::string& text, int index[4], int slack) const;

    void FormShow();
    void LstProvClick();
    void LstCityClick();
    void LstCountyClick();
    void LstTownClick();
    void BitBtn1Click();
    void EdtAddressKeyDown();  // Enter in the search box

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FillProvinces();
    void FillCities(int prov);
    void FillCounties(int city);
    bool CountyHasCoordinates(int prov, int city, int county) const;
    void FillTowns(int county);
    places::AddrFullFile::Lookup ReadCoordinates(float& lon, float& lat, std::string& name) const;
    void ShowFullName(bool withTown);
    // Reads the coordinates for a click; says why when they cannot be had.
    bool readForClick();
    void clearList(QListWidget* list);
    void select(QListWidget* list, int row);

    std::unique_ptr<places::AddrFullFile> ini_;
    IFormScaler* scaler_;
    bool scaled_ = false;
};
