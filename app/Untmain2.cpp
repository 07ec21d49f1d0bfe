// The main window's settings file, input panel and casting.
#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScrollArea>
#include <QLabel>
#include <QSplitter>
#include <QTextEdit>
#include <QTreeWidget>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>

#include "app/Skin.h"
#include "app/Uifont.h"
#include "app/Untmain.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/QtText.h"
#include "platform/Text.h"
#include "platform/UiDialogs.h"

// The 35 names in the order of the province combo, which FillDateCombos fills from this table. The
// last one, 未知地, is the combo's last item, which CboProvClick and CboCityClick handle as a place
// with no city list.
const char* const kProvinceNames[35] = {
    "福建省", "北京市", "天津市", "河北省", "山西省", "内蒙古", "辽宁省", "吉林省", "黑龙江省",
    "上海市", "江苏省", "浙江省", "安徽省", "江西省", "山东省", "河南省", "湖北省", "湖南省",
    "广东省", "广西",   "海南省", "四川省", "重庆市", "贵州省", "云南省", "西藏",   "陕西省",
    "甘肃省", "青海省", "宁夏",   "新疆",   "台湾省", "香港",   "澳门",   "未知地"};

namespace {

// A plain decimal whole number with an optional sign, blanks around it allowed.
std::optional<long long> parseDecimal(std::string_view s) {
    // Blanks are trimmed first, so " -42 " reads as -42 and an all-blank text reads as no value.
    std::string t = text::trim(s);
    if (t.empty()) return std::nullopt;
    size_t i = 0;
    bool neg = false;
    if (t[0] == '+' || t[0] == '-') {
        neg = t[0] == '-';
        i = 1;
    }
    // A sign with no digits is refused. So is a number of more than 12 digits, which keeps v below
    // 10^12 so the loop cannot overflow. Any other character, such as the '.' in "4.5", also gives
    // no value.
    if (i >= t.size() || t.size() - i > 12) return std::nullopt;
    long long v = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') return std::nullopt;
        v = v * 10 + (t[i] - '0');
    }
    return neg ? -v : v;
}

// The table starts at 亥, so HourItemText's index h/2+1 lands on 子 for the hours 23 and 0.
const char* const kBranchNames[12] = {"亥", "子", "丑", "寅", "卯", "辰", "巳", "午", "未", "申", "酉", "戌"};

QString asText(long long v) { return QString::number(v); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Helpers

float ParseDegMin(const std::string& textIn) {
    // Degrees and minutes are split by a blank, or else by a '.', or else by a ','. For example,
    // "30.15" gives 30.25 and "120" gives 120.0. A part that does not parse counts as 0.
    std::string t = textIn;
    // A separator at the very first place counts as none, so " 30" is not split into an empty
    // degree part and 30 minutes.
    auto sepAt = [&t](char c) -> size_t {
        size_t p = t.find(c);
        return (p == std::string::npos || p == 0) ? std::string::npos : p;
    };
    size_t sep = sepAt(' ');
    if (sep == std::string::npos) sep = sepAt('.');
    if (sep == std::string::npos) sep = sepAt(',');
    // With no separator the text is whole degrees: " 0" is appended and sep points at its blank,
    // so "120" becomes "120 0" with sep 3.
    if (sep == std::string::npos) {
        t += " 0";
        sep = t.size() - 2;
    }
    std::string degText = text::trim(t.substr(0, sep));
    long long deg = parseDecimal(degText).value_or(0);
    // "-0 30" is written for -0.5, so a leading minus counts even on zero degrees.
    int sign = (deg < 0 || (deg == 0 && !degText.empty() && degText[0] == '-')) ? -1 : 1;
    if (deg < 0) deg = -deg;
    // The minutes are everything after the separator. For "30 15.5" they do not parse, so they
    // count as 0.
    long long minutes = parseDecimal(t.substr(sep + 1)).value_or(0);
    minutes = minutes % 60;  // the remainder keeps the sign of the minutes: 75 -> 15, -5 -> -5
    return static_cast<float>((static_cast<double>(deg) + static_cast<double>(minutes) / 60.0) * sign);
}

// Labels each hour from 0 to 23 with its two-hour branch: 23 and 0 give 子, 1 and 2 give 丑, and 21
// and 22 give 亥.
std::string HourItemText(int hour) {
    // An odd hour takes the period of the hour after it, and floorMod wraps 23 round to 0.
    int h = (hour % 2 != 0) ? text::floorMod(hour + 1, 24) : hour;
    return strfmt("%d时", hour) + kBranchNames[text::floorMod(h / 2 + 1, 12)];
}

// For example, "116:24*39:54" gives lon 116.4 and lat 39.9. Each half is split at its first ':'
// and needs both of its numbers.
void ParseAddressValue(const std::string& value, float* lon, float* lat) {
    // A value that is not lonDeg:lonMin*latDeg:latMin reads as the default place.
    *lon = 120.0f;
    *lat = 30.0f;
    size_t star = value.find('*');
    if (star == std::string::npos) return;
    auto half = [](const std::string& part, float* out) {
        size_t colon = part.find(':');
        if (colon == std::string::npos) return false;
        auto d = parseDecimal(part.substr(0, colon));
        auto m = parseDecimal(part.substr(colon + 1));
        if (!d || !m) return false;
        *out = static_cast<float>(static_cast<double>(*d) + static_cast<double>(*m) / 60.0);
        return true;
    };
    // The results go to temporaries first. If either half fails, both outputs stay at the default
    // instead of mixing a parsed value with a default one.
    float lo = 0, la = 0;
    if (half(value.substr(0, star), &lo) && half(value.substr(star + 1), &la)) {
        *lon = lo;
        *lat = la;
    }
}

// ---------------------------------------------------------------------------------------------
// Settings file

void TFrmMain::ReadSettings() {
    // Each call replaces the file object. WriteSettings writes through this pointer, so
    // ReadSettings has to run first.
    delete ZdInitIni;
    ZdInitIni = new IniFile(AppDir + "dat/zdinit.ini");
    IniFile& ini = *ZdInitIni;

    // The chart picture and the notes editor are kept out of the size step by object name; the
    // editor's font comes from the minggao section further down. Without UiFont, no control is
    // scaled.
    const QStringList exclude = {"Img", "Redt"};
    if (UiFont) UiFont->ApplyToForm(this, &exclude);

    BuildSkinMenu(Opt_Skin);
    const QList<QAction*> skinItems = Opt_Skin->actions();
    // With skins on, the checkable item whose data equals the stored name and whose skinTag is 0
    // is checked, and every other checkable item is unchecked. Tag becomes 1 whether or not the
    // file loads.
    if (ini.ReadBool("window", "skined", false)) {
        std::string name = ini.ReadString("window", "skinname", "Mx1");
        for (QAction* a : skinItems)
            if (a->isCheckable()) a->setChecked(a->property("skinTag").toInt() == 0 && ss(a->data().toString()) == name);
        if (SkinData->LoadFromFile(qs(AppDir + "skins/" + name + ".skn"))) {
            // nothing more: the first show switches it on
        }
        SkinData->Tag = 1;
    } else {
        SkinData->SetActive(false);
        SkinData->Tag = 0;
        // With skins off, the menu's last item is checked, but only when the menu holds more than
        // one item.
        if (skinItems.size() > 1) skinItems.back()->setChecked(true);
    }

    LocalTime now = appClock().now();
    // Today's date fills the panel. The year is capped at 2200 for both the up-down and the edit
    // box, and the month and day become 0-based indexes.
    int year = std::min(now.year, 2200);
    UpYear->setPosition(year);
    EdtYear->setText(asText(year));
    CboM->setCurrentIndex(now.month - 1);
    CboD->setCurrentIndex(now.day - 1);
    CboH->setCurrentIndex(now.hour);
    CboMinute->setCurrentIndex(now.minute);

    // One default pair keeps the lists from being empty; CboProvClick clears and refills them.
    cityLongs.assign(1, 120.0f);
    cityLats.assign(1, 30.0f);

    // A province number out of range becomes kUnknownProvince. The city number is kept as read,
    // even when the combo below falls back to item 0.
    int prov = ini.ReadInteger("address", "iProv", kUnknownProvince);
    if (prov < 0 || prov > kUnknownProvince) prov = kUnknownProvince;
    inputRecord.iProv = static_cast<int16_t>(prov);
    inputRecord.iCity = static_cast<int16_t>(ini.ReadInteger("address", "iCity", 0));
    bFillingPanel = true;
    CboProv->setCurrentIndex(prov);
    // This is called directly. For a listed province it also selects the first city and runs
    // CboCityClick, which writes that city's place, name and -1 indexes into inputRecord.
    CboProvClick();
    CboCity->setCurrentIndex(inputRecord.iCity >= 0 && inputRecord.iCity < CboCity->count() ? inputRecord.iCity : 0);
    bFillingPanel = false;

    // These are read after the combos, so the stored name, coordinates and five indexes replace
    // what CboCityClick has just written.
    inputRecord.addrName = text::cutGbk(ini.ReadString("address", "name", "未知地"), 300);
    inputRecord.fLong = static_cast<float>(ini.ReadFloat("address", "fLong", 120.0));
    inputRecord.fLat = static_cast<float>(ini.ReadFloat("address", "fLat", 30.0));
    for (int i = 0; i < 5; ++i) inputRecord.index[i] = ini.ReadInteger("address", strfmt("index%d", i), -1);

    // A CommAddr section sets AppTools' place from degrees-and-minutes text, so "120 30" becomes
    // 120.5. Without that section, AppTools takes the input place only when the province is
    // unknown, and otherwise keeps its own.
    if (ini.SectionExists("CommAddr")) {
        AppTools->name = text::cutGbk(ini.ReadString("CommAddr", "name", "未知地"), 151);
        AppTools->fLong = ParseDegMin(ini.ReadString("CommAddr", "long", "120 0"));
        AppTools->fLat = ParseDegMin(ini.ReadString("CommAddr", "lat", "30 0"));
    } else if (inputRecord.iProv == kUnknownProvince) {
        AppTools->name = text::cutGbk(inputRecord.addrName, 151);
        AppTools->fLong = inputRecord.fLong;
        AppTools->fLat = inputRecord.fLat;
    }

    move(ini.ReadInteger("window", "left", 10), ini.ReadInteger("window", "top", 10));
    resize(ini.ReadInteger("window", "width", 400), ini.ReadInteger("window", "height", 400));
    // 0 means normal, 1 minimized and 2 maximized, as WriteSettings encodes it; any other value
    // reads as normal.
    savedWindowState = ini.ReadInteger("window", "state", 0);
    if (savedWindowState < 0 || savedWindowState > 2) savedWindowState = 0;

    int treeWidth = std::max(30, ini.ReadInteger("window", "treewid", 180));
    int paneHeight = std::max(20, ini.ReadInteger("window", "pinghei", 80));
    {
        QList<int> s = Splitter1->sizes();
        // The other pane gets at least 100 pixels. With no size yet (a sum of 0) and treewid 180,
        // total is 280 and the sizes become 180 and 100.
        int total = std::max(s.value(0) + s.value(1), treeWidth + 100);
        Splitter1->setSizes({treeWidth, total - treeWidth});
        QList<int> t = Splitter2->sizes();
        int height = std::max(t.value(0) + t.value(1), paneHeight + 100);
        // The stored height belongs to the second pane. With pinghei 80 and no size yet, the sizes
        // become 100 and 80.
        Splitter2->setSizes({height - paneHeight, paneHeight});
    }

    QFont rf(qs(ini.ReadString("minggao", "fname", "宋体")));
    // The point size is at least 1. The background colour is stored as a BGR integer, which
    // bgrToColor turns into a colour here and colorToBgr turns back in WriteSettings.
    rf.setPointSize(std::max(1, ini.ReadInteger("minggao", "fsize", 10)));
    Redt->setFont(rf);
    QPalette pal = Redt->palette();
    pal.setColor(QPalette::Base, bgrToColor(static_cast<uint32_t>(ini.ReadInteger("minggao", "bcolor", 12635344))));
    Redt->setPalette(pal);

    int style = ini.ReadInteger("window", "iPanStyle", 0);
    CboPanStyle->setCurrentIndex(style == 1 ? 1 : 0);

    treeStyle = ini.ReadInteger("tree", "showStyle", 0);
    if (treeStyle < 0 || treeStyle > 1) treeStyle = 0;
    treeSort = ini.ReadInteger("tree", "sort", 0);
    if (treeSort < 0 || treeSort > 4) treeSort = 0;
    // The stored numbers check the menu's radio items. Group 0 counts from 0 (post-increment), so
    // treeStyle 1 checks its second item. Group 2 counts from 1 and sort 0 maps to its fifth item,
    // so treeSort 3 checks the third. Separators are not counted.
    int g0 = 0, g2 = 0;
    for (QAction* a : pMenuShowStyle->actions()) {
        int group = a->property("radioGroup").toInt();
        if (a->isSeparator()) continue;
        if (group == 0) a->setChecked(g0++ == treeStyle);
        else if (group == 2) a->setChecked(++g2 == (treeSort == 0 ? 5 : treeSort));
    }
}

void TFrmMain::WriteSettings() {
    IniFile& ini = *ZdInitIni;
    Qt::WindowStates st = windowState();
    // Minimized wins when both flags are set; these are the 0, 1 and 2 codes that ReadSettings
    // accepts.
    int state = (st & Qt::WindowMinimized) ? 1 : (st & Qt::WindowMaximized) ? 2 : 0;
    // Geometry is written only for a normal window, so the file keeps the last normal position and
    // size.
    if (state == 0) {
        ini.WriteInteger("window", "left", x());
        ini.WriteInteger("window", "top", y());
        ini.WriteInteger("window", "width", width());
        ini.WriteInteger("window", "height", height());
    }
    ini.WriteInteger("window", "state", state);
    // These are the first size of Splitter1 and the second size of Splitter2, the same sides that
    // ReadSettings restores.
    ini.WriteInteger("window", "treewid", Splitter1->sizes().value(0));
    ini.WriteInteger("window", "pinghei", Splitter2->sizes().value(1));

    ini.WriteString("minggao", "fname", ss(Redt->font().family()));
    ini.WriteInteger("minggao", "fsize", MUiFont::GetFontSize(Redt));
    ini.WriteInteger("minggao", "bcolor", static_cast<int>(colorToBgr(Redt->palette().color(QPalette::Base))));

    ini.WriteInteger("panel", "fsize", chartFontSize);
    ini.WriteString("panel", "fName", chartFontName);

    ini.WriteInteger("window", "iPanStyle", CboPanStyle->currentIndex());
    ini.WriteInteger("tree", "showStyle", treeStyle);
    ini.WriteInteger("tree", "sort", treeSort);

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
    // One loop fills each combo up to its own count: 12 months, 24 hours, 31 days, 35 provinces
    // and 60 minutes. Months and days start at 1 and hours and minutes at 0, which BtnpaiClick and
    // SetInputFromRecord rely on.
    for (int i = 0; i < 60; ++i) {
        if (i < 12) CboM->addItem(qs(strfmt("%d月", i + 1)));
        if (i < 24) CboH->addItem(qs(HourItemText(i)));
        if (i < 31) CboD->addItem(qs(strfmt("%d日", i + 1)));
        if (i < 35) CboProv->addItem(kProvinceNames[i]);
        CboMinute->addItem(qs(strfmt("%d分", i)));
    }
}

// The up-down holds the year as stored in the record, and the edit box shows ShownYear of it.
void TFrmMain::UpYearClick(TUpDown::Direction) { EdtYear->setText(asText(ShownYear(UpYear->position()))); }

void TFrmMain::CboProvClick() {
    int p = CboProv->currentIndex();
    if (p < 0) return;
    cityLongs.clear();
    cityLats.clear();
    CboCity->clear();
    // The unknown province gets one city of the same name at 120, 30, and inputRecord's place is
    // left alone.
    if (p == CboProv->count() - 1) {
        CboCity->addItem("未知地");
        CboCity->setCurrentIndex(0);
        cityLongs.push_back(120.0f);
        cityLats.push_back(30.0f);
        return;
    }
    IniFile ini(AppDir + "dat/address.ini");
    // One read of the whole section; a key listed twice keeps its first value, as a lookup would.
    std::vector<std::pair<std::string, std::string>> cities;
    std::map<std::string, size_t> first;
    for (const std::string& line : ini.ReadSectionValues(ss(CboProv->itemText(p)))) {
        size_t eq = line.find('=');
        std::string key = line.substr(0, eq);
        std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
        // Keys are compared with ASCII letters folded to lower case. After "A=1:0*2:0", a line
        // "a=3:0*4:0" still adds an item a, but with the value 1:0*2:0. A line without '=' is a
        // key with an empty value.
        std::string folded = key;
        for (char& c : folded)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        auto it = first.find(folded);
        if (it != first.end()) value = cities[it->second].second;
        else first.emplace(folded, cities.size());
        cities.emplace_back(key, value);
    }
    for (const auto& [key, value] : cities) {
        float lon, lat;
        // An empty or unreadable value ends at 120, 30. cityLongs and cityLats stay index-parallel
        // with the combo's items.
        ParseAddressValue(value.empty() ? "120:0*30:0" : value, &lon, &lat);
        CboCity->addItem(qs(key));
        cityLongs.push_back(lon);
        cityLats.push_back(lat);
    }
    // An empty section leaves the city combo empty and inputRecord's place unchanged. Otherwise
    // the first city is selected and its place applied.
    if (CboCity->count() == 0) return;
    CboCity->setCurrentIndex(0);
    CboCityClick();
}

void TFrmMain::CboCityClick() {
    int p = CboProv->currentIndex();
    int c = CboCity->currentIndex();
    // Nothing happens with no province or city selected, for the unknown province, or when the
    // index is past the coordinate lists.
    if (p < 0 || p == CboProv->count() - 1 || c < 0 || c >= static_cast<int>(cityLongs.size())) return;
    inputRecord.fLong = cityLongs[c];
    inputRecord.fLat = cityLats[c];
    // The place name is the province and city joined by '-', cut by text::cutGbk to 300. All five
    // indexes are reset to -1.
    inputRecord.addrName = text::cutGbk(ss(CboProv->itemText(p) + "-" + CboCity->itemText(c)), 300);
    for (int& i : inputRecord.index) i = -1;
}

void TFrmMain::SpeedButton1Click() {
    std::optional<std::string> typed = dialogs().input("输入", "输入县、市、区名：", "");
    if (!typed || typed->empty()) return;
    int len = text::gbkLength(*typed);
    for (int i = 0; i < CboCity->count(); ++i) {
        std::string item = ss(CboCity->itemText(i));
        // The first item that contains the typed text and is at most 2 longer, as text::gbkLength
        // counts, is selected and applied. Cancel, an empty entry or no match changes nothing.
        if (item.find(*typed) != std::string::npos && text::gbkLength(item) <= len + 2) {
            CboCity->setCurrentIndex(i);
            CboCityClick();
            return;
        }
    }
}

// The province must match an item's text exactly, or nothing changes.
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
        // An item matches when the given name contains its text, so a longer written name still
        // finds a shorter item; the first item in list order wins.
        for (int i = 0; i < CboCity->count(); ++i)
            if (where.find(ss(CboCity->itemText(i))) != std::string::npos) return i;
        return -1;
    };
    // The county is tried before the city. Only the combo's index is set for the match; the record
    // keeps the first city's place from CboProvClick.
    int c = findIn(county);
    if (c < 0) c = findIn(city);
    if (c >= 0) CboCity->setCurrentIndex(c);
}

void TFrmMain::UpDownHourChangingEx(bool& allow, int, TUpDown::Direction direction) {
    // The control's own change is vetoed. Down passes +2 to StepBirthHours, up passes -2 and any
    // other direction passes 0.
    allow = false;
    StepBirthHours(direction == TUpDown::Down ? 2 : direction == TUpDown::Up ? -2 : 0);
}

void TFrmMain::StepBirthHours(int) {
    if (!bChartValid) return;
}

// ---------------------------------------------------------------------------------------------
// Casting

bool TFrmMain::SanitizeName(std::string* t, int maxChars) {
    // An empty name becomes 甲 and counts as changed.
    if (t->empty()) {
        *t = "甲";
        return true;
    }
    // These are the characters removed from anywhere in the name. The method returns true when any
    // was removed or the name was cut.
    static const char kRemoved[] = {'"', '*', '<', '>', '?', '\\', '/', '|', ':', '\'', ' '};
    bool changed = false;
    // One pass removes the first occurrence of each character; passes repeat until none is left.
    // ASCII bytes never occur inside a UTF-8 multi-byte character.
    for (bool removed = true; removed;) {
        removed = false;
        for (char c : kRemoved) {
            size_t p = t->find(c);
            if (p != std::string::npos) {
                t->erase(p, 1);
                removed = changed = true;
            }
        }
    }
    // The name is cut only when text::charCount exceeds maxChars; a maxChars of 0 or less means no
    // limit.
    if (maxChars > 0 && text::charCount(*t) > maxChars) {
        // Cut by code points so a character outside the basic plane stays whole.
        QList<uint> cps = qs(*t).toUcs4();
        cps.resize(maxChars);
        *t = ss(QString::fromUcs4(reinterpret_cast<const char32_t*>(cps.constData()), cps.size()));
        changed = true;
    }
    return changed;
}

void TFrmMain::BtnpaiClick() {
    // This flag is cleared first, so any early return below leaves no valid chart.
    bChartValid = false;

    std::string name = text::trim(ss(EdtName->text()));
    // Once trimmed, the name is sanitized and cut to 10 characters. When that changed it, the user
    // is told and the edit box gets the result.
    if (SanitizeName(&name, 10)) {
        dialogs().showMessage("姓名中包含：\"、*、<、>、?、\\、/、|、'、：等字符。已经处理为合适的文本！");
        EdtName->setText(qs(name));
    }

    // Text that does not parse becomes -5000, which the range check rejects like any other year
    // out of range.
    long long year = parseDecimal(ss(EdtYear->text())).value_or(-5000);
    if (year < -4713 || year > 9999 || year == 0) {
        dialogs().message("年份必须在-4713到9999年之间，并且没有公元0年\r\n注意：公元前用负数，比如公元前120年，就输入-120",
                          "年份错误", MsgButtons::Ok, MsgIcon::Warning);
        EdtYear->setFocus();
        EdtYear->selectAll();
        return;
    }

    // A year BC moves up by one, so 1 BC is stored as 0 and -120 as -119; years AD stay as typed.
    if (year < 0) ++year;
    inputRecord.date[0] = static_cast<int16_t>(year);
    UpYear->setPosition(static_cast<int>(year));
    // The month and day are the combo index plus 1; the hour and minute are the index itself.
    inputRecord.date[1] = static_cast<int16_t>(CboM->currentIndex() + 1);
    inputRecord.date[2] = static_cast<int16_t>(CboD->currentIndex() + 1);
    inputRecord.date[3] = static_cast<int16_t>(CboH->currentIndex());
    inputRecord.date[4] = static_cast<int16_t>(CboMinute->currentIndex());
    inputRecord.bLunar = RdoNong->isChecked() ? 1 : 0;
    inputRecord.bLeap = ChkRun->isChecked() ? 1 : 0;
    inputRecord.bMale = RdoMan->isChecked() ? 1 : 0;
    // A combo with nothing selected (index -1) counts as its first item.
    inputRecord.iPanShi = static_cast<uint8_t>(std::max(0, CboPanShi->currentIndex()));
    inputRecord.iPanStyle = static_cast<uint8_t>(std::max(0, CboPanStyle->currentIndex()));
    // The name is read back from the edit box, which holds the sanitized text, and cut by
    // text::cutGbk to 20.
    inputRecord.name = text::cutGbk(text::trim(ss(EdtName->text())), 20);
    inputRecord.iProv = static_cast<int16_t>(std::max(0, CboProv->currentIndex()));
    inputRecord.iCity = static_cast<int16_t>(std::max(0, CboCity->currentIndex()));

}

void TFrmMain::AfterCast() {
    CenterChartImage();
    BuildDecadeHeadingMenu();
}

void TFrmMain::CenterChartImage() {
    // The picture stands in the middle of its box, or at the left and top when it is larger.
    QWidget* view = ScrollBox1->viewport();
    // For example, a viewport 800 wide and a picture 600 wide give left 100, while a picture 1000
    // wide gives 0.
    int left = std::max(0, (view->width() - Img->width()) / 2);
    int top = std::max(0, (view->height() - Img->height()) / 2);
    // The scroll area's own alignment is left and top; the centring offset is applied by moving
    // the picture.
    ScrollBox1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Img->move(left, top);
}

void TFrmMain::BuildDecadeHeadingMenu() {
    // The menu is cleared on each call and rebuilt from lines. An empty line ends the list, and
    // each item carries its heading key as data.
    Menu_LiuExplain->clear();
    std::vector<std::string> lines;
    bool first = true;
    for (const std::string& line : lines) {
        if (line.empty()) break;
        QAction* a = Menu_LiuExplain->addAction(qs(line));
        // The child limit's heading is that of the first year; a decade's is its caption before "：".
        std::string key = first ? std::string("1岁流年:") : line.substr(0, line.find("："));
        a->setData(qs(key));
        connect(a, &QAction::triggered, this, [this, a] { HeadingMenuClick(a); });
        first = false;
    }
}

void TFrmMain::SetInputFromRecord(const TMlInfo* r) {
    // This reverses BtnpaiClick's mapping: the edit box shows ShownYear of the stored year, and
    // the month and day go back to 0-based indexes.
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

    bFillingPanel = true;
    // A province out of range becomes the unknown one, and a city out of range becomes item 0.
    int prov = (r->iProv >= 0 && r->iProv <= kUnknownProvince) ? r->iProv : kUnknownProvince;
    CboProv->setCurrentIndex(prov);
    CboProvClick();
    CboCity->setCurrentIndex(r->iCity >= 0 && r->iCity < CboCity->count() ? r->iCity : 0);
    // Except for the unknown province, this overwrites inputRecord's coordinates, place name and
    // indexes with those of the chosen city.
    CboCityClick();
    bFillingPanel = false;
}

void TFrmMain::Button1Click() {
    if (!bChartValid) {
        dialogs().info("请先排一个本命盘");
        return;
    }
    // A chart must have been cast first. The page switches to TabSheet1 only when another page is
    // showing.
    if (PageMain->currentWidget() != TabSheet1) PageMain->setCurrentWidget(TabSheet1);
}
