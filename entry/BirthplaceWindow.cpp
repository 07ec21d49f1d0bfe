/*
 * Lets the user pick a birthplace through four cascading lists (province, city, county, town)
 * filled from an AddrFullFile, or by a typed search. Choosing at one level clears and refills the
 * levels below it and rewrites the hint line with the joined names. A county that carries its own
 * coordinates sets bLeafCounty and disables the town list. ReadCoordinates is the one path that
 * loads fLong, fLat and placeName. The OK button also records the province, city and county names.
 * Fills made by code run under QSignalBlocker, so they do not fire the click handlers.
 * RestoreSelection replays a four-index selection for locate and search.
 */
#include "entry/BirthplaceWindow.h"

#include <QPalette>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>

#include "platform/FormScaler.h"
#include "platform/QtText.h"
#include "platform/Text.h"
#include "platform/UiDialogs.h"

namespace {

const char* const NoChoiceMessage = "请选择出生地！";

// The lists allow a single selection, so the first selected item is the only one; -1 when nothing
// is selected.
int selectedRow(const QListWidget* list) {
    const auto items = list->selectedItems();
    return items.empty() ? -1 : list->row(items.first());
}

std::string selectedText(const QListWidget* list) {
    const auto items = list->selectedItems();
    return items.empty() ? std::string() : ss(items.first()->text());
}

}  // namespace

// Geometry is fixed in pixels, and scaling is applied once on the first show.
TFrmBirthPlace::TFrmBirthPlace(QWidget* parent, IFormScaler* scaler) : QDialog(parent), scaler_(scaler) {
    setObjectName("FrmBirthPlace");
    setWindowTitle("出生详细地址");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    setFixedSize(664, 572);

    QFont hintFont("宋体");
    hintFont.setPixelSize(14);
    EdtHint = new QLineEdit(this);
    EdtHint->setObjectName("EdtHint");
    EdtHint->setFrame(false);
    EdtHint->setFont(hintFont);
    // Blue through the palette, so that a skin's text colour wins on a dark ground.
    EdtHint->setStyleSheet("QLineEdit { background: transparent; }");
    {
        QPalette pal = EdtHint->palette();
        pal.setColor(QPalette::Text, Qt::blue);
        EdtHint->setPalette(pal);
    }
    EdtHint->setText("选择详细地址，可以得到比较精确的经纬度，用于精确计算真太阳时。");
    EdtHint->setGeometry(10, 8, 644, 26);

    // The four list columns share top and height. Each table row holds the member pointer that
    // receives the new list.
    const int top = 40, height = 450;
    struct Col { QListWidget** list; const char* name; int x, w; };
    const Col cols[] = {{&LstProv, "LstProv", 10, 113},
                        {&LstCity, "LstCity", 127, 121},
                        {&LstCounty, "LstCounty", 252, 150},
                        {&LstTown, "LstTown", 406, 248}};
    for (const Col& c : cols) {
        auto* l = new QListWidget(this);
        l->setObjectName(c.name);
        l->setGeometry(c.x, top, c.w, height);
        l->setSelectionMode(QAbstractItemView::SingleSelection);
        l->setUniformItemSizes(true);
        *c.list = l;
    }
    QFont provFont("宋体");
    provFont.setPixelSize(16);
    LstProv->setFont(provFont);

    auto* searchLabel = new QLabel("查找地名(回车确认)", this);
    searchLabel->setGeometry(10, 498, 240, 22);
    EdtAddress = new QLineEdit(this);
    EdtAddress->setObjectName("EdtAddress");
    EdtAddress->setToolTip("回车键查找");
    EdtAddress->setGeometry(10, 522, 300, 28);
    searchLabel->setBuddy(EdtAddress);
    BitBtn1 = new QPushButton("选定", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setGeometry(450, 518, 92, 34);
    BitBtn2 = new QPushButton("取消", this);
    BitBtn2->setObjectName("BitBtn2");
    BitBtn2->setGeometry(558, 518, 92, 34);
    // Enter belongs to the search box, not to a button.
    for (QPushButton* b : {BitBtn1, BitBtn2}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    // Selection changes made by the user run the click handlers. Changes made by code are blocked
    // in clearList, select and the Fill methods.
    connect(LstProv, &QListWidget::itemSelectionChanged, this, [this] { LstProvClick(); });
    connect(LstCity, &QListWidget::itemSelectionChanged, this, [this] { LstCityClick(); });
    connect(LstCounty, &QListWidget::itemSelectionChanged, this, [this] { LstCountyClick(); });
    connect(LstTown, &QListWidget::itemSelectionChanged, this, [this] { LstTownClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(EdtAddress, &QLineEdit::returnPressed, this, [this] { EdtAddressKeyDown(); });

    // The address file is opened once here, and every fill and lookup goes through it.
    ini_ = std::make_unique<places::AddrFullFile>(places::AddrFullIniPath());
}

TFrmBirthPlace::~TFrmBirthPlace() = default;

void TFrmBirthPlace::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Only non-spontaneous show events, the ones the application itself triggers, run FormShow.
    if (!e->spontaneous()) FormShow();
}

void TFrmBirthPlace::FormShow() {
    // scaled_ keeps repeated shows from scaling the form again.
    if (!scaled_) form_scaler::applyToFixedForm(scaler_, this);
    scaled_ = true;
}

void TFrmBirthPlace::clearList(QListWidget* list) {
    // Clearing without emitting itemSelectionChanged keeps a handler from running on an emptied
    // list.
    QSignalBlocker block(list);
    list->clear();
}

void TFrmBirthPlace::select(QListWidget* list, int row) {
    QSignalBlocker block(list);
    // Any row outside the list, including -1, leaves the list with no selection and no current
    // row.
    if (row >= 0 && row < list->count()) {
        list->setCurrentRow(row);
        list->scrollToItem(list->item(row), QAbstractItemView::PositionAtCenter);
    } else {
        list->clearSelection();
        list->setCurrentRow(-1);
    }
}

void TFrmBirthPlace::FillProvinces() {
    clearList(LstProv);
    QSignalBlocker block(LstProv);
    for (int i = 0; i < places::SectionCount; ++i) LstProv->addItem(ProvinceTable[i]);
}

void TFrmBirthPlace::FillCities(int prov) {
    clearList(LstCity);
    QSignalBlocker block(LstCity);
    for (const std::string& name : ini_->Cities(prov)) LstCity->addItem(qs(name));
}

void TFrmBirthPlace::FillCounties(int city) {
    clearList(LstCounty);
    QSignalBlocker block(LstCounty);
    // Counties are looked up under the province selected in LstProv, so the province has to be
    // selected first.
    for (const std::string& name : ini_->Counties(selectedRow(LstProv), city)) LstCounty->addItem(qs(name));
}

bool TFrmBirthPlace::CountyHasCoordinates(int prov, int city, int county) const {
    return ini_->CountyHasCoordinates(prov, city, county);
}

void TFrmBirthPlace::FillTowns(int county) {
    int prov = selectedRow(LstProv), city = selectedRow(LstCity);
    bLeafCounty = CountyHasCoordinates(prov, city, county);
    LstTown->setEnabled(!bLeafCounty);
    // For a leaf county the town list is only disabled, not cleared.
    if (bLeafCounty) return;
    clearList(LstTown);
    QSignalBlocker block(LstTown);
    for (const std::string& name : ini_->Towns(prov, city, county)) LstTown->addItem(qs(name));
}

places::AddrFullFile::Lookup TFrmBirthPlace::ReadCoordinates(float& lon, float& lat, std::string& name) const {
    using Lookup = places::AddrFullFile::Lookup;
    name.clear();
    int city = selectedRow(LstCity), county = selectedRow(LstCounty), town = selectedRow(LstTown);
    // Returns NotFound without consulting the file when city or county is unselected, or when a
    // non-leaf county has no town selected. A FormatError is shown here and leaves name empty.
    if (city < 0 || county < 0 || (!bLeafCounty && town < 0)) return Lookup::NotFound;
    std::string error;
    Lookup r = ini_->Coordinates(selectedRow(LstProv), city, county, town, bLeafCounty, lon, lat, &error);
    if (r == Lookup::FormatError) {
        dialogs().error(error);
        return r;
    }
    // The name is the hint line as it stands, so an edit there is what the caller gets.
    name = text::trim(ss(EdtHint->text()));
    return r;
}

// Joins the selected names with no separator. The city is left out for provinces where
// ProvinceHidesCity holds.
void TFrmBirthPlace::ShowFullName(bool withTown) {
    std::string prov = selectedText(LstProv);
    std::string full = prov;
    if (!places::ProvinceHidesCity(prov)) full += selectedText(LstCity);
    full += selectedText(LstCounty);
    if (withTown) full += selectedText(LstTown);
    EdtHint->setText(qs(full));
}

bool TFrmBirthPlace::readForClick() {
    auto r = ReadCoordinates(fLong, fLat, placeName);
    // A FormatError was already reported inside ReadCoordinates, so only NotFound gets a message
    // here. Only Found returns true.
    if (r == places::AddrFullFile::Lookup::NotFound) dialogs().showMessage(NoChoiceMessage);
    return r == places::AddrFullFile::Lookup::Found;
}

void TFrmBirthPlace::LstProvClick() {
    int prov = selectedRow(LstProv);
    // A deselection (-1) is ignored. Otherwise every lower level and the leaf flag are reset
    // before the cities are refilled.
    if (prov < 0) return;
    clearList(LstCity);
    clearList(LstCounty);
    clearList(LstTown);
    bLeafCounty = false;
    FillCities(prov);
    ShowFullName(false);
}

void TFrmBirthPlace::LstCityClick() {
    int city = selectedRow(LstCity);
    if (city < 0) return;
    clearList(LstCounty);
    clearList(LstTown);
    bLeafCounty = false;
    FillCounties(city);
    ShowFullName(false);
}

void TFrmBirthPlace::LstCountyClick() {
    int county = selectedRow(LstCounty);
    bLeafCounty = CountyHasCoordinates(selectedRow(LstProv), selectedRow(LstCity), county);
    LstTown->setEnabled(!bLeafCounty);
    // A leaf county is a complete pick, so its coordinates are read at once. A non-leaf county
    // loads its towns instead.
    if (bLeafCounty) {
        clearList(LstTown);
        auto r = ReadCoordinates(fLong, fLat, placeName);
        if (r == places::AddrFullFile::Lookup::FormatError) return;
        if (r == places::AddrFullFile::Lookup::NotFound) dialogs().showMessage(NoChoiceMessage);
        ShowFullName(false);
    } else if (county >= 0) {
        clearList(LstTown);
        FillTowns(county);
        ShowFullName(false);
    }
}

void TFrmBirthPlace::LstTownClick() {
    // Does nothing for leaf counties, for a cleared town selection, or while the town list is
    // disabled.
    if (bLeafCounty || selectedRow(LstTown) < 0 || !LstTown->isEnabled()) return;
    if (readForClick()) ShowFullName(true);
}

// Accepts only when coordinates were found. It stores the selected province, city and county names
// for the caller.
void TFrmBirthPlace::BitBtn1Click() {
    auto r = ReadCoordinates(fLong, fLat, placeName);
    if (r == places::AddrFullFile::Lookup::FormatError) return;
    if (r == places::AddrFullFile::Lookup::NotFound) {
        dialogs().showMessage(NoChoiceMessage);
        return;
    }
    provName = selectedText(LstProv);
    cityName = selectedText(LstCity);
    countyName = selectedText(LstCounty);
    accept();
}

// index holds the province, city, county and town rows, with -1 for none. Each level is filled
// only under a selected parent. Because select() blocks signals, the method ends by running the
// county or town handler itself to load coordinates and the hint.
void TFrmBirthPlace::RestoreSelection(const int index[4]) {
    FillProvinces();
    select(LstProv, index[0]);
    clearList(LstCity);
    clearList(LstCounty);
    clearList(LstTown);
    FillCities(selectedRow(LstProv) >= 0 ? index[0] : -1);
    select(LstCity, index[1]);
    FillCounties(selectedRow(LstCity) >= 0 ? index[1] : -1);
    select(LstCounty, index[2]);
    bLeafCounty = CountyHasCoordinates(index[0], index[1], index[2]);
    LstTown->setEnabled(!bLeafCounty);
    if (!bLeafCounty) {
        FillTowns(selectedRow(LstCounty) >= 0 ? index[2] : -1);
        select(LstTown, index[3]);
        // The heading names what is selected, down to the level the positions reach.
        if (selectedRow(LstTown) >= 0) LstTownClick();
        else if (selectedRow(LstProv) >= 0) ShowFullName(false);
    } else {
        LstCountyClick();
    }
}

void TFrmBirthPlace::LocatePlace(const std::string& province, const std::string& cityText) {
    // Only the levels the panel's place names are selected: a town it never named is no place of the
    // user's, and 未知地 selects nothing.
    int index[4];
    // Locate fills the four rows in the form RestoreSelection reads.
    ini_->Locate(province, cityText, index);
    RestoreSelection(index);
}

void TFrmBirthPlace::SaveSelection(int index[4]) const {
    index[0] = selectedRow(LstProv);
    const QListWidget* lists[3] = {LstCity, LstCounty, LstTown};
    // A lower list that is empty gives -1, which produces the same form RestoreSelection takes.
    for (int i = 0; i < 3; ++i) index[i + 1] = lists[i]->count() == 0 ? -1 : selectedRow(lists[i]);
}

bool TFrmBirthPlace::SearchPlace(const std::string& text, int index[4], int slack) const {
    return ini_->Search(text, slack, index);
}

void TFrmBirthPlace::EdtAddressKeyDown() {
    std::string t = text::trim(ss(EdtAddress->text()));
    if (t.empty()) return;
    int index[4];
    // An exact match (slack 0) is tried first, then a looser one (slack 2). The first hit is
    // selected; otherwise a message is shown and focus returns to the search box.
    if (SearchPlace(t, index, 0) || SearchPlace(t, index, 2)) {
        RestoreSelection(index);
        return;
    }
    dialogs().showMessage("没有匹配的地名！");
    EdtAddress->setFocus();
}
