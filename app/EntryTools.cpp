// The main window's side of the entry tools: the perpetual calendar (opened at the input panel's moment, its
// 本命盘 fills the panel and casts), quick entry, the reverse four-pillar search, and the clipboard exchange
// of one person's birth data as the tagged line "orvane_mingli_data#…" that other programs read too.
#include "app/MainWindow.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QRadioButton>

#include "app/UiFontScaler.h"
#include "entry/PerpetualCalendar.h"
#include "entry/PillarSearchWindow.h"
#include "entry/QuickEntryWindow.h"
#include "platform/Format.h"
#include "platform/ModalRunner.h"
#include "platform/QtText.h"
#include "platform/ScreenFit.h"
#include "platform/Text.h"
#include "platform/UiDialogs.h"

namespace {

const char* const kClipboardTag = "orvane_mingli_data";

// Characters below code 33 (blanks, tabs, line breaks) off the front, and off the back too when asked.
std::string trimLow(const std::string& s, bool back = true) {
    size_t a = 0, b = s.size();
    while (a < b && static_cast<unsigned char>(s[a]) < 33) ++a;
    while (back && b > a && static_cast<unsigned char>(s[b - 1]) < 33) --b;
    return s.substr(a, b - a);
}

// Puts a window that is about to show with its frame centred on the frame of another.
void CentreOver(QWidget* w, const QWidget* over) {
    const QMargins m = screen_fit::frameMargins(w);
    QRect outer(QPoint(), w->size().grownBy(m));
    outer.moveCenter(over->frameGeometry().center());
    w->move(outer.topLeft());
}

// The whole text as a decimal number, def when it is none.
long long wholeNumber(const std::string& s, long long def) { return text::parseDecimal(s).value_or(def); }

}  // namespace

void TFrmMain::mnuT_wnlClick() {
    if (!FrmWnl) {
        FrmWnl = new TFrmWnl(nullptr, this, UiFont);
    }
    int year = text::toDecimalDef(ss(EdtYear->text()), 0);
    if (!MCalendarMonth::ValidShownYear(year)) year = ShownYear(UpYear->position());
    const TYiDate shown{static_cast<int16_t>(year), static_cast<int16_t>(CboM->currentIndex() + 1),
                        static_cast<int16_t>(CboD->currentIndex() + 1), static_cast<int16_t>(CboH->currentIndex()),
                        static_cast<int16_t>(CboMinute->currentIndex())};
    FrmWnl->ShowDate(&shown);
    if (!FrmWnl->isVisible()) {
        FrmWnl->FormCreate();  // scaled first, so it is centred at the size it shows
        CentreOver(FrmWnl, this);
    }
    FrmWnl->show();
    FrmWnl->raise();
    FrmWnl->activateWindow();
}

void TFrmMain::CastFromCalendar(const std::string& yearText, const TYiDate& d) {
    EdtYear->setText(qs(yearText));
    CboM->setCurrentIndex(d.month - 1);
    CboD->setCurrentIndex(d.day - 1);
    CboH->setCurrentIndex(d.hour);
    CboMinute->setCurrentIndex(d.minute);
    RdoGong->setChecked(true);
    RdoNong->setChecked(false);
    ChkRun->setChecked(false);
    BtnpaiClick();
}

void TFrmMain::setPanelDate(int shownYear, int month, int day, int hour, int minute) {
    EdtYear->setText(QString::number(shownYear));
    UpYear->setPosition(shownYear < 0 ? shownYear + 1 : shownYear);
    CboM->setCurrentIndex(month - 1);
    CboD->setCurrentIndex(day - 1);
    CboH->setCurrentIndex(hour);
    CboMinute->setCurrentIndex(minute);
}

void TFrmMain::N25Click() {
    if (!bChartValid) {
        dialogs().message("请先排一个正确的八字盘后才能复制八字参数！", "提示", MsgButtons::Ok, MsgIcon::Information);
        return;
    }
    const TRecordData& r = inputRecord;
    const int year = r.date[0] <= 0 ? r.date[0] - 1 : r.date[0];
    const int kind = r.bLeap ? 3 : r.bLunar ? 2 : 1;
    // "#" ends the name field: one inside the name would split the pasted line in the wrong place.
    std::string name = r.name;
    for (size_t p; (p = name.find('#')) != std::string::npos;) name.replace(p, 1, "＃");
    const std::string line = strfmt("%s#%d %d %d %d %d %d#%d#%s#%d %d", kClipboardTag, year, r.date[1], r.date[2],
                                    r.date[3], r.date[4], kind, r.bMale ? 1 : 0, name.c_str(), r.iProv, r.iCity);
    QGuiApplication::clipboard()->setText(qs(line));
    dialogs().showMessage("复制完成，可以从Orvane软件里面粘贴，从而快速输入参数排盘！");
}

bool TFrmMain::ParseClipboardDate(const std::string& input, int16_t out[6]) {
    std::string t = input;
    long long v[6];
    // The field before the next blank (false when there is none at position 2 or later); the blank and
    // the characters below 33 after it go.
    auto field = [&t](std::string& f) {
        const size_t p = t.find(' ');
        if (p == std::string::npos || p < 1) return false;
        f = t.substr(0, p);
        t = trimLow(t.substr(p + 1), false);
        return true;
    };
    std::string f;
    if (!field(f)) return false;
    v[0] = wholeNumber(f, 0);
    if (v[0] == 0 || v[0] < -4713 || v[0] > 9999) return false;
    if (!field(f)) return false;
    v[1] = wholeNumber(f, 0);
    if (v[1] < 1 || v[1] > 12) return false;
    if (!field(f)) return false;
    v[2] = wholeNumber(f, 0);
    if (v[2] < 1 || v[2] > 31) return false;
    if (!field(f)) return false;
    v[3] = wholeNumber(f, -1);
    if (v[3] < 0 || v[3] > 23) return false;
    if (field(f)) {
        v[4] = wholeNumber(f, -1);
        v[5] = wholeNumber(t, 0);
    } else {
        if (t.empty()) return false;
        v[4] = wholeNumber(t, -1);
        v[5] = 1;
    }
    if (v[4] < 0 || v[4] > 59 || v[5] < 1 || v[5] > 3) return false;
    for (int i = 0; i < 6; ++i) out[i] = static_cast<int16_t>(v[i]);
    return true;
}

void TFrmMain::N26Click() {
    std::string t = trimLow(ss(QGuiApplication::clipboard()->text()));
    if (t.empty()) return;
    // The text before the next "#" (which must hold at least one character); the "#" goes too.
    auto field = [&t](std::string& f) {
        const size_t p = t.find('#');
        if (p == std::string::npos || p < 1) return false;
        f = t.substr(0, p);
        t.erase(0, p + 1);
        return true;
    };
    std::string tag, date, sex, name;
    if (!field(tag) || tag != kClipboardTag) return;
    int16_t d[6];
    if (!field(date) || !ParseClipboardDate(date, d)) return;
    if (!field(sex)) return;
    const bool male = sex[0] == '1';
    if (!field(name)) return;
    const size_t blank = t.find(' ');
    if (blank == std::string::npos || blank < 1 || t.size() < 3) return;
    int prov = static_cast<int>(wholeNumber(t.substr(0, blank), 0));
    int city = static_cast<int>(wholeNumber(t.substr(blank + 1), 0));

    // Another person's data start a new case, so that 存旧 cannot write them over the opened one; the
    // opened person's own data keep that case.
    if (bCaseStored && text::trim(name) != storedRecord.name && !StartNewCase()) return;
    setPanelDate(d[0], d[1], d[2], d[3], d[4]);
    if (d[5] == 1) RdoGong->setChecked(true);
    else RdoNong->setChecked(true);
    ChkRun->setChecked(d[5] == 3);
    EdtName->setText(qs(name));
    if (male) RdoMan->setChecked(true);
    else RdoWoman->setChecked(true);
    if (prov < 0 || prov >= CboProv->count()) prov = 0;
    CboProv->setCurrentIndex(prov);
    CboProvClick();
    if (city < 0 || city >= CboCity->count()) city = 0;
    CboCity->setCurrentIndex(city);
    CboCityClick();
    dialogs().showMessage("成功粘贴命理参数！");
}

void TFrmMain::runPillarSearch(TFrmFanTui& search) {
    if (modal::exec(&search) != QDialog::Accepted) return;
    RdoGong->setChecked(true);
    RdoNong->setChecked(false);
    ChkRun->setChecked(false);
    if (search.foundMale) RdoMan->setChecked(true);
    else RdoWoman->setChecked(true);
    const TYiDate& f = search.foundDate;
    setPanelDate(ShownYear(f.year), f.month, f.day, f.hour, 0);
    BtnpaiClick();
}

void TFrmMain::N16Click() {
    TFrmFanTui search(nullptr, UiFont);
    search.SetPillarsFromIndexes(chartCode, RdoMan->isChecked());
    runPillarSearch(search);
}

void TFrmMain::BtoFastClick() {
    int tag;
    int16_t stems[4], branches[4];
    {
        TFrmFastDate quick(nullptr, UiFont);
        modal::exec(&quick);
        tag = quick.Tag;
        if (tag == 1) {
            setPanelDate(quick.year, quick.month, quick.day, quick.hour, quick.minute);
            if (quick.dateKind == 1) RdoGong->setChecked(true);
            else RdoNong->setChecked(true);
            ChkRun->setChecked(quick.dateKind == 3);
            return;
        }
        if (tag == 2) {
            const TMlInfo info = quick.fuzzyInfo;
            ApplyQuickInput(&info, quick.fuzzySexNamed);
            return;
        }
        if (tag != 3) return;
        std::copy(quick.pillarStems, quick.pillarStems + 4, stems);
        std::copy(quick.pillarBranches, quick.pillarBranches + 4, branches);
    }
    TFrmFanTui search(nullptr, UiFont);
    search.SetPillars(stems, branches);
    runPillarSearch(search);
}
