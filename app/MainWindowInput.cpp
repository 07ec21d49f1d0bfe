// The main window's settings file, input panel and casting.
#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLayout>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QPixmap>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include "app/ChartImage.h"
#include <QSplitter>
#include <QTextCharFormat>
#include <QTextEdit>
#include <QTreeWidget>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>

#include "app/Skin.h"
#include "app/UiFontScaler.h"
#include "app/MainWindow.h"
#include "cases/CaseStore.h"
#include "app/FlowTimePicker.h"
#include "chart/ChartNames.h"
#include "entry/CommonPlace.h"
#include "entry/PlaceFiles.h"
#include "entry/BirthplaceWindow.h"
#include "entry/CustomPlaceWindow.h"
#include "platform/ModalRunner.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/QtText.h"
#include "platform/Text.h"
#include "platform/UiDialogs.h"
#include "platform/ScreenFit.h"

namespace {

QString asText(long long v) { return QString::number(v); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Helpers

float ParseDegMin(const std::string& text) {
    // The custom-place window writes -0.5 as "-0 30": one rule for writer and reader.
    return static_cast<float>(MAppSpace::ParseDegrees(text));
}

// Odd hours are moved one hour forward (mod 24), so each pair of hours shares one name. Hours 23
// and 0 both give h 0 and name index 1. Hours 1 and 2 give index 2. Hours 21 and 22 give h 22, and
// floorMod(12, 12) is index 0.
std::string HourItemText(int hour) {
    int h = (hour % 2 != 0) ? text::floorMod(hour + 1, 24) : hour;
    return strfmt("%d时", hour) + chart_names::BranchNames[text::floorMod(h / 2 + 1, 12)];
}

// Failure writes 120/30 to both outputs and leaves error as places::ParsePlaceValue set it. The
// parse goes through locals, so a failed parse never leaves half-written coordinates.
bool ParseAddressValue(const std::string& value, float* lon, float* lat, std::string* error) {
    float lo = 0, la = 0;
    if (!places::ParsePlaceValue(value, lo, la, error)) {
        *lon = 120.0f;
        *lat = 30.0f;
        return false;
    }
    *lon = lo;
    *lat = la;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Settings file

void TFrmMain::ReadSettings() {
    // Any earlier settings object is deleted and reopened, so this can run more than once. The
    // window keeps the one IniFile that WriteSettings and the custom-place dialog use.
    delete ZdInitIni;
    ZdInitIni = new IniFile(AppDir + "dat/zdinit.ini");
    IniFile& ini = *ZdInitIni;

    const QStringList exclude = {"Img", "Redt", "RedtParser"};
    // The named widgets keep their own fonts. The input panel is refitted only when the scaler
    // reports that it changed the form.
    if (UiFont && UiFont->ApplyToForm(this, &exclude)) FitInputPanel();

    BuildSkinMenu(Opt_Skin);
    const QList<QAction*> skinItems = Opt_Skin->actions();
    // Of the checkable skin actions, only the one with skinTag 0 whose data equals the stored name
    // is checked. All others are unchecked.
    if (ini.ReadBool("window", "skined", false)) {
        std::string name = ini.ReadString("window", "skinname", "Mx1");
        for (QAction* a : skinItems)
            if (a->isCheckable()) a->setChecked(a->property("skinTag").toInt() == 0 && ss(a->data().toString()) == name);
        // The name comes from a file the user can edit: it names a skin, never a path. The first
        // show switches the loaded skin on.
        if (name.find_first_of("/\\") == std::string::npos)
            SkinData->LoadFromFile(qs(AppDir + "skins/" + name + ".skn"));
        SkinData->Tag = 1;
    } else {
        SkinData->SetActive(false);
        SkinData->Tag = 0;
        // With skins off, the last action of the skin menu is checked, provided the menu has more
        // than one action.
        if (skinItems.size() > 1) skinItems.back()->setChecked(true);
    }

    LocalTime now = appClock().now();
    // Today's date fills the panel, with the year capped at 2200. Months and days are 1-based, so
    // they are stored at index minus one. Hours and minutes are used directly as indices.
    int year = std::min(now.year, 2200);
    UpYear->setPosition(year);
    EdtYear->setText(asText(year));
    CboM->setCurrentIndex(now.month - 1);
    CboD->setCurrentIndex(now.day - 1);
    CboH->setCurrentIndex(now.hour);
    CboMinute->setCurrentIndex(now.minute);

    // One default entry keeps index 0 of the coordinate lists valid until CboProvClick refills
    // them.
    cityLongs.assign(1, 120.0f);
    cityLats.assign(1, 30.0f);

    int prov = ini.ReadInteger("address", "iProv", kUnknownProvince);
    // Provinces outside 0..kUnknownProvince fall back to the unknown province.
    if (prov < 0 || prov > kUnknownProvince) prov = kUnknownProvince;
    inputRecord.iProv = static_cast<int16_t>(prov);
    inputRecord.iCity = static_cast<int16_t>(ini.ReadInteger("address", "iCity", 0));
    // bFillingPanel stops CboProvClick from opening the custom-place dialog on the unknown
    // province. A stored city index outside the new list falls back to 0.
    bFillingPanel = true;
    CboProv->setCurrentIndex(prov);
    CboProvClick();
    CboCity->setCurrentIndex(inputRecord.iCity >= 0 && inputRecord.iCity < CboCity->count() ? inputRecord.iCity : 0);
    bFillingPanel = false;

    // The name and coordinates are read after the list fill. Whatever CboCityClick put into
    // inputRecord from city 0 is then replaced by the stored place.
    inputRecord.addrName = text::cutGbk(ini.ReadString("address", "name", "未知地"), 300);
    // The file is the user's to edit: a place off the globe is refused (it would move the birth time
    // by days, and a number no float holds cannot even be kept).
    bool placeRefused = false;
    double lon = ini.ReadFloat("address", "fLong", 120.0), lat = ini.ReadFloat("address", "fLat", 30.0);
    if (!CoordinatesInRange(lon, lat)) {
        placeRefused = true;
        lon = 120.0;
        lat = 30.0;
    }
    inputRecord.fLong = static_cast<float>(lon);
    inputRecord.fLat = static_cast<float>(lat);
    // Five birthplace-dialog indices are kept, with -1 meaning none was picked.
    for (int i = 0; i < 5; ++i) inputRecord.index[i] = ini.ReadInteger("address", strfmt("index%d", i), -1);

    // The common place starts from the tool's current place, and ReadCommAddr may overwrite it
    // from the file. An out-of-range common place is dropped and reported with the birth place, in
    // one message.
    MAppSpace::TPlaceInfo common = AppTools.Place();
    bool hasCommon = MAppSpace::ReadCommAddr(ini, common);
    if (hasCommon && !CoordinatesInRange(common.fLong, common.fLat)) {
        placeRefused = true;
        hasCommon = false;
    }
    if (placeRefused)
        dialogs().showMessage(std::string("dat/zdinit.ini 中的出生地经纬度超出范围，已改用东经120度、北纬30度。\n") +
                              CoordinatesRangeMessage);
    // Without a usable common place, an unknown-province record becomes the tool's place. Its name
    // is cut to the place-name byte limit.
    if (hasCommon) {
        AppTools.SetPlace(common);
    } else if (inputRecord.iProv == kUnknownProvince) {
        AppTools.SetPlace({text::cutGbk(inputRecord.addrName, MAppSpace::PlaceNameBytes), inputRecord.fLong,
                           inputRecord.fLat});
    }

    move(ini.ReadInteger("window", "left", 10), ini.ReadInteger("window", "top", 10));
    resize(ini.ReadInteger("window", "width", 400), ini.ReadInteger("window", "height", 400));
    // The defaults make a 400 x 400 strip; at the first start the window opens maximised instead, so
    // the chart gets the room the screen has (on a 1366 x 768 screen every pixel of height counts),
    // and restores to nine tenths of the screen, centred.
    const bool firstStart = !ini.ValueExists("window", "width") && !ini.ValueExists("window", "height");
    // First start means neither width nor height is stored. An available area of 1366 x 728 gives
    // 1229 x 655, never less than 400 in either direction.
    if (firstStart) {
        const QRect a = screen_fit::availableArea(this);
        resize(std::max(400, a.width() * 9 / 10), std::max(400, a.height() * 9 / 10));
        screen_fit::fit(this, true);
    }
    // The state codes are 0 normal, 1 minimised and 2 maximised, matching WriteSettings. A first
    // start defaults to maximised, and unknown codes become 0.
    savedWindowState = ini.ReadInteger("window", "state", firstStart ? 2 : 0);
    if (savedWindowState < 0 || savedWindowState > 2) savedWindowState = 0;

    // The tree keeps at least 30 pixels and the lower pane at least 20. The totals are raised so
    // the other pane keeps at least 100. Before layout both sizes may be 0: a 180 tree width then
    // gives {180, 100}.
    int treeWidth = std::max(30, ini.ReadInteger("window", "treewid", 180));
    int paneHeight = std::max(20, ini.ReadInteger("window", "pinghei", 80));
    {
        QList<int> s = Splitter1->sizes();
        int total = std::max(s.value(0) + s.value(1), treeWidth + 100);
        Splitter1->setSizes({treeWidth, total - treeWidth});
        QList<int> t = Splitter2->sizes();
        int height = std::max(t.value(0) + t.value(1), paneHeight + 100);
        Splitter2->setSizes({height - paneHeight, paneHeight});
    }

    // The text font size is at least 1 point. The background is stored as a BGR integer and
    // converted by bgrToColor, the reverse of colorToBgr in WriteSettings.
    QFont rf(qs(ini.ReadString("minggao", "fname", "宋体")));
    rf.setPointSize(std::max(1, ini.ReadInteger("minggao", "fsize", 10)));
    SetTextFont(rf);
    QPalette pal = Redt->palette();
    pal.setColor(QPalette::Base, bgrToColor(static_cast<uint32_t>(ini.ReadInteger("minggao", "bcolor", 12635344))));
    Redt->setPalette(pal);

    int style = ini.ReadInteger("window", "iPanStyle", 0);
    // Only style 1 is kept; any other stored value shows style 0.
    CboPanStyle->setCurrentIndex(style == 1 ? 1 : 0);

    // Tree style is limited to 0..1 and sort to 0..4, before the menu ticks are drawn from them.
    treeStyle = ini.ReadInteger("tree", "showStyle", 0);
    if (treeStyle < 0 || treeStyle > 1) treeStyle = 0;
    treeSort = ini.ReadInteger("tree", "sort", 0);
    if (treeSort < 0 || treeSort > 4) treeSort = 0;
    ShowTreeStyleTicks();
}

// ZdInitIni is dereferenced unchecked, so ReadSettings must have run first.
void TFrmMain::WriteSettings() {
    IniFile& ini = *ZdInitIni;
    Qt::WindowStates st = windowState();
    // Minimised wins when both flags are set. Position and size are written only in the normal
    // state, so a maximised or minimised close keeps the last normal geometry for restoring.
    int state = (st & Qt::WindowMinimized) ? 1 : (st & Qt::WindowMaximized) ? 2 : 0;
    if (state == 0) {
        ini.WriteInteger("window", "left", x());
        ini.WriteInteger("window", "top", y());
        ini.WriteInteger("window", "width", width());
        ini.WriteInteger("window", "height", height());
    }
    ini.WriteInteger("window", "state", state);
    // These are the same splitter panes ReadSettings sizes: the first of Splitter1 and the second
    // of Splitter2.
    ini.WriteInteger("window", "treewid", Splitter1->sizes().value(0));
    ini.WriteInteger("window", "pinghei", Splitter2->sizes().value(1));

    ini.WriteString("minggao", "fname", ss(Redt->font().family()));
    ini.WriteInteger("minggao", "fsize", MUiFont::GetFontSize(Redt));
    ini.WriteInteger("minggao", "bcolor", static_cast<int>(colorToBgr(Redt->palette().color(QPalette::Base))));

    // The picture's font follows the zoom commands.
    if (TeravEx && TeravEx->canvas && TeravEx->fontSize > 0) {
        // Without a canvas or with a size of 0 or less, the last remembered chart font is written
        // unchanged.
        chartFontSize = TeravEx->fontSize;
        chartFontName = TeravEx->fontName;
    }
    // A size the program fitted to the view is not kept: the next start fits the chart again (also after
    // the user zoomed back to the fitting size).
    if (chartSizeChosen) ini.WriteInteger("panel", "fsize", chartFontSize);
    else ini.DeleteKey("panel", "fsize");
    ini.WriteString("panel", "fName", chartFontName);

    ini.WriteInteger("window", "iPanStyle", CboPanStyle->currentIndex());
    ini.WriteInteger("tree", "showStyle", treeStyle);
    ini.WriteInteger("tree", "sort", treeSort);

    // The address keys mirror those ReadSettings reads, so a saved place comes back as the next
    // start's birth place.
    ini.WriteInteger("address", "iProv", inputRecord.iProv);
    ini.WriteInteger("address", "iCity", inputRecord.iCity);
    ini.WriteString("address", "name", inputRecord.addrName);
    ini.WriteFloat("address", "fLong", inputRecord.fLong);
    ini.WriteFloat("address", "fLat", inputRecord.fLat);
    for (int i = 0; i < 5; ++i) ini.WriteInteger("address", strfmt("index%d", i), inputRecord.index[i]);
}

// ---------------------------------------------------------------------------------------------
// Input panel

void TFrmMain::FillDateCombos() {
    // One pass fills every list to its own count: 12 months, 24 hours, 31 days, the first 35
    // entries of ProvinceTable and 60 minutes.
    for (int i = 0; i < 60; ++i) {
        if (i < 12) CboM->addItem(qs(strfmt("%d月", i + 1)));
        if (i < 24) CboH->addItem(qs(HourItemText(i)));
        if (i < 31) CboD->addItem(qs(strfmt("%d日", i + 1)));
        if (i < 35) CboProv->addItem(ProvinceTable[i]);
        CboMinute->addItem(qs(strfmt("%d分", i)));
    }
}

void TFrmMain::FitInputPanel() {
    // The font step scales the panel's width by the glyph ratio, but a list's arrow and frame keep
    // their size: the date lists get room for their widest item, and the panel grows to hold them.
    for (QComboBox* c : {CboM, CboD, CboH, CboMinute}) {
        QFontMetrics fm(c->font());
        int text = 0;
        // The widest item's advance plus the font height is passed to the style, which adds the
        // arrow and frame to give the minimum width.
        for (int i = 0; i < c->count(); ++i) text = std::max(text, fm.horizontalAdvance(c->itemText(i)));
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        c->setMinimumWidth(c->style()->sizeFromContents(QStyle::CT_ComboBox, &opt, QSize(text, fm.height()), c).width());
    }
    // The panel only grows: its width becomes the larger of its current width and its layout's
    // minimum.
    Panel2->setFixedWidth(std::max(Panel2->width(), Panel2->layout()->minimumSize().width()));
}

// The up-down holds the year as stored, where the typed year -120 is kept as -119. ShownYear gives
// the text the year field shows.
void TFrmMain::UpYearClick(TUpDown::Direction) { EdtYear->setText(asText(ShownYear(UpYear->position()))); }

void TFrmMain::CboProvClick() {
    int p = CboProv->currentIndex();
    if (p < 0) return;
    cityLongs.clear();
    cityLats.clear();
    CboCity->clear();
    // The last province is the unknown place. It gets one entry with the default 120/30, and
    // outside panel filling it opens the custom-place dialog. Only an accepted dialog changes the
    // record, taking the tool's name and coordinates and clearing the dialog indices.
    if (p == CboProv->count() - 1) {
        CboCity->addItem("未知地");
        CboCity->setCurrentIndex(0);
        cityLongs.push_back(120.0f);
        cityLats.push_back(30.0f);
        if (!bFillingPanel) {
            TFrmCustomAddress dlg(this, ZdInitIni, UiFont);
            if (modal::exec(&dlg) == QDialog::Accepted) {
                inputRecord.addrName = text::cutGbk(AppTools.name, 300);
                inputRecord.fLong = AppTools.fLong;
                inputRecord.fLat = AppTools.fLat;
                for (int& i : inputRecord.index) i = -1;
            }
        }
        return;
    }
    // address.ini is read afresh on each province change.
    IniFile ini(AppDir + "dat/address.ini");
    const auto cities = places::ReadPlaces(ini, p);
    // A damaged value is reported once; its place reads as the default and the list goes on.
    std::string firstError;
    for (const auto& [key, value] : cities) {
        float lon, lat;
        std::string error;
        // An empty value parses as the default place value. Each key pushes one item and one
        // coordinate pair, so the combo and both lists stay index-aligned.
        if (!ParseAddressValue(value.empty() ? places::DefaultPlaceValue : value, &lon, &lat, &error) &&
            firstError.empty())
            firstError = error;
        CboCity->addItem(qs(key));
        cityLongs.push_back(lon);
        cityLats.push_back(lat);
    }
    if (!firstError.empty()) dialogs().showMessage(firstError);
    // An empty city list leaves the record's place as it was. Otherwise city 0 is chosen and
    // applied at once.
    if (CboCity->count() == 0) return;
    CboCity->setCurrentIndex(0);
    CboCityClick();
}

void TFrmMain::CboCityClick() {
    int p = CboProv->currentIndex();
    int c = CboCity->currentIndex();
    // The unknown province returns early, so a custom place already in the record is never
    // overwritten by the list's default entry.
    if (p < 0 || p == CboProv->count() - 1 || c < 0 || c >= static_cast<int>(cityLongs.size())) return;
    inputRecord.fLong = cityLongs[c];
    inputRecord.fLat = cityLats[c];
    inputRecord.addrName = text::cutGbk(ss(CboProv->itemText(p) + "-" + CboCity->itemText(c)), 300);
    // A place picked from the lists is not a birthplace-dialog pick, so the saved dialog indices
    // are cleared.
    for (int& i : inputRecord.index) i = -1;
}

// The first city whose text contains the typed text is chosen, if its text::gbkLength is at most
// two more than the typed text's. Typing a name of length 4 accepts items of length up to 6. A
// cancelled or empty input does nothing.
void TFrmMain::SpeedButton1Click() {
    std::optional<std::string> typed = dialogs().input("输入", "输入县、市、区名：", "");
    if (!typed || typed->empty()) return;
    int len = text::gbkLength(*typed);
    for (int i = 0; i < CboCity->count(); ++i) {
        std::string item = ss(CboCity->itemText(i));
        if (item.find(*typed) != std::string::npos && text::gbkLength(item) <= len + 2) {
            CboCity->setCurrentIndex(i);
            CboCityClick();
            return;
        }
    }
}

void TFrmMain::SpeedButton2Click() {
    TFrmBirthPlace dlg(this, UiFont);
    bool restore = false;
    // Only the first four indices decide whether the dialog restores its last selection or looks
    // up the current province and city.
    for (int i = 0; i < 4; ++i) restore = restore || inputRecord.index[i] != -1;
    if (restore) dlg.RestoreSelection(inputRecord.index);
    else dlg.LocatePlace(ss(CboProv->currentText()), ss(CboCity->currentText()));
    if (modal::exec(&dlg) != QDialog::Accepted) return;
    // The combos are set first, because CboProvClick and CboCityClick write list coordinates into
    // the record. The dialog's own place is written after them and so is the one kept.
    SelectPlaceByNames(dlg.provName, dlg.cityName, dlg.countyName);
    inputRecord.fLong = dlg.placeLong;
    inputRecord.fLat = dlg.placeLat;
    inputRecord.addrName = text::cutGbk(dlg.placeName, 300);
    int picked[4];
    dlg.SaveSelection(picked);
    for (int i = 0; i < 4; ++i) inputRecord.index[i] = picked[i];
}

// The province must match an item exactly, or nothing changes. A city item counts as found when
// the county name contains its text. Failing that, the city name is tried, and the first match
// wins.
void TFrmMain::SelectPlaceByNames(const std::string& prov, const std::string& city, const std::string& county) {
    int p = -1;
    for (int i = 0; i < CboProv->count(); ++i)
        if (ss(CboProv->itemText(i)) == prov) {
            p = i;
            break;
        }
    if (p < 0) return;
    CboProv->setCurrentIndex(p);
    CboProvClick();
    auto findIn = [this](const std::string& where) {
        for (int i = 0; i < CboCity->count(); ++i)
            if (where.find(ss(CboCity->itemText(i))) != std::string::npos) return i;
        return -1;
    };
    int c = findIn(county);
    if (c < 0) c = findIn(city);
    if (c >= 0) CboCity->setCurrentIndex(c);
}

void TFrmMain::ApplyQuickInput(const TMlInfo* rec, bool sexNamed) {
    // kNotGiven marks a date part, province or city the quick input left out.
    constexpr int kNotGiven = -30000;
    // If the current comment cannot be settled, StartNewCase returns false and the panel is left
    // untouched.
    if (!StartNewCase()) return;
    if (rec->date[0] != kNotGiven) {
        EdtYear->setText(asText(rec->date[0]));
        // The text shows the year as given, and the up-down gets the stored form: -120 is set as
        // -119, as CheckPanelYear would store it.
        UpYear->setPosition(rec->date[0] < 0 ? rec->date[0] + 1 : rec->date[0]);
    }
    if (rec->date[1] != kNotGiven) CboM->setCurrentIndex(rec->date[1] - 1);
    if (rec->date[2] != kNotGiven) CboD->setCurrentIndex(rec->date[2] - 1);
    if (rec->date[3] != kNotGiven) CboH->setCurrentIndex(rec->date[3]);
    // An hour named without minutes is that hour's minute 0, not the minute the panel held.
    if (rec->date[4] != kNotGiven) CboMinute->setCurrentIndex(rec->date[4]);
    else if (rec->date[3] != kNotGiven) CboMinute->setCurrentIndex(0);
    if (rec->bLunar) RdoNong->setChecked(true);
    else RdoGong->setChecked(true);
    ChkRun->setChecked(rec->bLeap != 0);
    // A province outside the list is ignored. A city outside the refilled list falls back to 0 and
    // is applied through CboCityClick.
    if (rec->iProv != kNotGiven && rec->iProv >= 0 && rec->iProv < CboProv->count()) {
        CboProv->setCurrentIndex(rec->iProv);
        CboProvClick();
    }
    if (rec->iCity != kNotGiven && CboCity->count() > 0) {
        CboCity->setCurrentIndex(rec->iCity >= 0 && rec->iCity < CboCity->count() ? rec->iCity : 0);
        CboCityClick();
    }
    // Sex and name are changed only when given. The cast then runs on the filled panel.
    if (sexNamed) (rec->bMale ? RdoMan : RdoWoman)->setChecked(true);
    if (!rec->name.empty()) EdtName->setText(qs(rec->name));
    BtnpaiClick();
}

void TFrmMain::UpDownHourChangingEx(bool& allow, int, TUpDown::Direction direction) {
    // The up-down's own change is refused. Down steps the chart two hours later and Up two hours
    // earlier, and any other direction shifts by 0.
    allow = false;
    StepBirthHours(direction == TUpDown::Down ? 2 : direction == TUpDown::Up ? -2 : 0);
}

// Without a valid chart nothing is shifted. Only the date fields come from the shifted record:
// place, sex and name stay as the panel holds them.
void TFrmMain::StepBirthHours(int hours) {
    if (!bChartValid) return;
    TMlInfo work;
    TeravEx->ShiftBirthHours(&work, hours);
    UpYear->setPosition(work.date[0]);
    EdtYear->setText(asText(ShownYear(work.date[0])));
    CboM->setCurrentIndex(work.date[1] - 1);
    CboD->setCurrentIndex(work.date[2] - 1);
    CboH->setCurrentIndex(work.date[3]);
    CboMinute->setCurrentIndex(work.date[4]);
    ChkRun->setChecked(work.bLeap != 0);
    BtnpaiClick();
}

// ---------------------------------------------------------------------------------------------
// Casting

// The store cleans names it takes from outside by the same rule.
bool TFrmMain::SanitizeName(std::string* t, int maxChars) { return MRecordBase::SanitizeText(*t, maxChars); }

bool TFrmMain::CheckPanelYear(int16_t* out) {
    // Text that does not parse becomes -5000, which lies outside the range and so gets the same
    // warning.
    long long year = text::parseDecimal(ss(EdtYear->text())).value_or(-5000);
    if (year < -4713 || year > 9999 || year == 0) {
        dialogs().message("年份必须在-4713到9999年之间，并且没有公元0年\r\n注意：公元前用负数，比如公元前120年，就输入-120",
                          "年份错误", MsgButtons::Ok, MsgIcon::Warning);
        EdtYear->setFocus();
        EdtYear->selectAll();
        return false;
    }
    // There is no year 0, so negative years are moved up by one: -1 is stored as 0 and -120 as
    // -119. Every accepted year fits int16_t.
    if (year < 0) ++year;
    *out = static_cast<int16_t>(year);
    return true;
}

// The up-down is also set to the stored year. Combos with no selection (-1) are stored as 0. The
// name is trimmed and cut to 20.
void TFrmMain::PanelToRecord(TRecordData* r, int16_t year) {
    r->date[0] = year;
    UpYear->setPosition(year);
    r->date[1] = static_cast<int16_t>(CboM->currentIndex() + 1);
    r->date[2] = static_cast<int16_t>(CboD->currentIndex() + 1);
    r->date[3] = static_cast<int16_t>(CboH->currentIndex());
    r->date[4] = static_cast<int16_t>(CboMinute->currentIndex());
    r->bLunar = RdoNong->isChecked() ? 1 : 0;
    r->bLeap = ChkRun->isChecked() ? 1 : 0;
    r->bMale = RdoMan->isChecked() ? 1 : 0;
    r->iPanShi = static_cast<uint8_t>(std::max(0, CboPanShi->currentIndex()));
    r->iPanStyle = static_cast<uint8_t>(std::max(0, CboPanStyle->currentIndex()));
    r->name = text::cutGbk(text::trim(ss(EdtName->text())), 20);
    r->iProv = static_cast<int16_t>(std::max(0, CboProv->currentIndex()));
    r->iCity = static_cast<int16_t>(std::max(0, CboCity->currentIndex()));
}

// Any earlier chart stops counting as valid from the start. Every refused step leaves it stale
// through CastRefused.
void TFrmMain::BtnpaiClick() {
    StopFlashing();
    const bool wasValid = bChartValid;
    bChartValid = false;

    std::string name = text::trim(ss(EdtName->text()));
    // SanitizeName returns true when it changed the name, limited to 10 characters. The cleaned
    // name is written back to the field.
    if (SanitizeName(&name, 10)) {
        dialogs().showMessage("姓名中包含：\"、*、<、>、?、\\、/、|、'、：等字符。已经处理为合适的文本！");
        EdtName->setText(qs(name));
    }

    int16_t year = 0;
    if (!CheckPanelYear(&year)) {
        CastRefused();
        return;
    }
    // An edited comment of the stored shown case is offered for saving before the record changes;
    // the chart counts as valid for that save when it was valid before this cast.
    if (bCaseStored && RedtPingYu->document()->isModified()) {
        bChartValid = wasValid;
        SaveEditedComment();
        bChartValid = false;
    }
    PanelToRecord(&inputRecord, year);

    if (!TeravEx->Cast(&inputRecord)) {
        CastRefused();
        dialogs().message(TeravEx->lastError, "错误", MsgButtons::Ok, MsgIcon::Error);
        return;
    }
    bChartValid = true;
    // An auto-save runs only after a successful cast, and before AfterCast redraws.
    if (TeravEx->IsAutoSave()) SaveCase();
    AfterCast();
}

void TFrmMain::AfterCast() {
    // The four pillars are copied into chartCode and the flow time is set to now. The image is
    // marked current and refitted, and the decade menu is rebuilt from the new chart.
    TeravEx->GetFourPillars(chartCode);
    TeravEx->SetFlowNow();
    // Dropped before it is deleted: its hiding must not be taken for the user closing it.
    delete std::exchange(FrmClickXian, nullptr);
    Img->SetStale(false);
    Img->setCursor(Qt::PointingHandCursor);
    RefitChart();
    BuildDecadeHeadingMenu();
}

void TFrmMain::CastRefused() {
    bChartValid = false;
    Img->SetStale(true);
    Img->setCursor(Qt::ArrowCursor);
    // The chart is refitted only when a click window was actually removed.
    if (FrmClickXian) {
        delete std::exchange(FrmClickXian, nullptr);
        RefitChart();
    }
}

// The tree's current item and selection are cleared. The comment is reset to its prompt, the image
// is blanked and put back at the origin, and the dialog indices are cleared.
void TFrmMain::ResetCase() {
    Redt->clear();
    bCaseStored = false;
    // No stored case is shown now: the tree no longer marks the one opened before.
    Tree->setCurrentItem(nullptr);
    Tree->clearSelection();
    SetCommentPlainText("输入自己的评语：");
    bChartValid = false;
    ShowSaveButton(false);
    Img->Blank();
    ScrollBox1->horizontalScrollBar()->setValue(0);
    ScrollBox1->verticalScrollBar()->setValue(0);
    Img->move(1, 1);
    FitScrollContent();
    for (int& i : inputRecord.index) i = -1;
}

bool TFrmMain::StartNewCase() {
    // When SaveEditedComment returns false, the case stays on screen unchanged.
    if (!SaveEditedComment()) return false;
    ResetCase();
    return true;
}

void TFrmMain::SetCommentPlainText(const std::string& text) {
    // QTextEdit::setPlainText keeps the cursor's character format (a bold the user typed in), so the
    // document is replaced on its own and the cursor's format is dropped.
    RedtPingYu->document()->setPlainText(qs(text));
    RedtPingYu->moveCursor(QTextCursor::Start);
    RedtPingYu->setCurrentCharFormat(QTextCharFormat());
    // The prompt text is marked unmodified, so it is never offered for saving as an edited
    // comment.
    RedtPingYu->document()->setModified(false);
}

// The image is centred in ChartRoom with a margin of at least 3. In a room 800 wide, a 600-wide
// image sits at room.left() + 100, while a 900-wide one sits at room.left() + 3. The viewport size
// at centring is kept in chartViewSize_.
void TFrmMain::CenterChartImage() {
    const QRect room = ChartRoom(Img->size());
    chartViewSize_ = ScrollBox1->maximumViewportSize();
    ScrollBox1->horizontalScrollBar()->setValue(0);
    ScrollBox1->verticalScrollBar()->setValue(0);
    Img->move(room.left() + std::max((room.width() - Img->width()) / 2, 3),
              room.top() + std::max((room.height() - Img->height()) / 2, 3));
    FitScrollContent();
}

void TFrmMain::FitScrollContent() {
    QSize view = ScrollBox1->viewport()->size();
    QRect pic = Img->geometry();
    // QRect::right() is inclusive, hence +1: an image at x 3, 600 wide, needs 603. The content is
    // never smaller than the viewport and leaves ViewRowsUnderPicker() below the image.
    ScrollContent->resize(std::max(view.width(), pic.right() + 1),
                          std::max(view.height(), pic.bottom() + 1 + ViewRowsUnderPicker()));
}

// The up-down gets the stored year and the text ShownYear of it, the reverse of PanelToRecord.
void TFrmMain::SetInputFromRecord(const TMlInfo* r) {
    UpYear->setPosition(r->date[0]);
    EdtYear->setText(asText(ShownYear(r->date[0])));
    CboM->setCurrentIndex(r->date[1] - 1);
    CboD->setCurrentIndex(r->date[2] - 1);
    CboH->setCurrentIndex(r->date[3]);
    CboMinute->setCurrentIndex(r->date[4]);
    if (r->bLunar) RdoNong->setChecked(true);
    else RdoGong->setChecked(true);
    ChkRun->setChecked(r->bLeap != 0);
    if (r->bMale) RdoMan->setChecked(true);
    else RdoWoman->setChecked(true);
    EdtName->setText(qs(r->name));
    CboPanShi->setCurrentIndex(r->iPanShi);
    CboPanStyle->setCurrentIndex(r->iPanStyle);

    // Filling suppresses the custom-place dialog. CboCityClick then puts the chosen list entry's
    // place into inputRecord, unless the province is the unknown one.
    bFillingPanel = true;
    int prov = (r->iProv >= 0 && r->iProv <= kUnknownProvince) ? r->iProv : kUnknownProvince;
    CboProv->setCurrentIndex(prov);
    CboProvClick();
    CboCity->setCurrentIndex(r->iCity >= 0 && r->iCity < CboCity->count() ? r->iCity : 0);
    CboCityClick();
    bFillingPanel = false;
}

// A recast needs a valid chart. It stops the flashing first and brings TabSheet1 to the front if
// another page is shown.
void TFrmMain::Button1Click() {
    if (!bChartValid) {
        dialogs().info("请先排一个本命盘");
        return;
    }
    StopFlashing();
    TeravEx->Recast();
    if (PageMain->currentWidget() != TabSheet1) PageMain->setCurrentWidget(TabSheet1);
}
