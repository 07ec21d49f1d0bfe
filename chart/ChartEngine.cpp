// The engine object: options, birth-date validation, the cast driver and the feature-test cast.
#include "chart/ChartEngine.h"

#include <cstring>

#include "platform/AppPaths.h"
#include "platform/FileIdentity.h"
#include "platform/IniFile.h"
#include "platform/ReportPane.h"

struct MTeravEx::SettingsRead {
    std::string path;
    FileIdentity identity;
    IniSnapshot snapshot;
    bool settled = false;
};

MTeravEx::MTeravEx() : settingsRead_(std::make_unique<SettingsRead>()) {}
MTeravEx::~MTeravEx() = default;

void MTeravEx::SetReport(std::unique_ptr<IChartReport> report) { report_ = std::move(report); }

void MTeravEx::LoadSettings() {
    const std::string path = app_paths::DatDir() + "set.ini";
    const int64_t now = CurrentTimeNs();
    const FileIdentity identity = IdentityOf(path);
    SettingsRead& kept = *settingsRead_;
    if (!kept.settled || kept.identity != identity || kept.path != path) {
        // Taken before the read, the identity is that of what was read or older: a change during the
        // read shows at the next call.
        kept.snapshot = IniFile(path).ReadSnapshot();
        kept.path = path;
        kept.identity = identity;
        kept.settled = IdentityIsSettled(identity, now);
    }
    const IniSnapshot& ini = kept.snapshot;
    const char* t = "terav";
    // Integer keys keep their low eight bits, as the option bytes always did.
    auto byte = [&](const char* key, int def) { return static_cast<uint8_t>(ini.ReadInteger(t, key, def)); };
    auto flag = [&](const char* section, const char* key, bool def) {
        return static_cast<uint8_t>(ini.ReadBool(section, key, def) ? 1 : 0);
    };
    options.tg5 = byte("tg5", 0);
    options.tg7 = byte("tg7", 0);
    options.tg9 = byte("tg9", 0);
    options.tm = byte("tm", 0);
    options.run = byte("run", 0);
    options.showfu = byte("showfu", 1);
    options.showxiao = byte("showxiao", 1);
    options.save = flag(t, "save", false);
    options.idate = byte("idate", 0);
    options.ileft = ini.ReadInteger(t, "ileft", 0);
    options.miaoxian = byte("miaoxian", 0);
    options.iYunLi = byte("iYunLi", 0);
    options.zishi = byte("zishi", 0);
    options.bZiHua = flag(t, "bZiHua", true);
    options.iMiaoSymbol = byte("iMiaoSymbol", 0);
    options.bCellColor = flag("set", "bCellColor", true);
    options.bPreSymbol = flag(t, "bPreSymbol", true);
    options.bExplainNeutral = flag(t, "bExplainNeutral", true);
    options.bExplainGood = flag(t, "bExplainGood", true);
    options.bExplainBad = flag(t, "bExplainBad", true);
    // Only a hand-edited file holds other values; the time correction and the drawing know none.
    if (options.idate > 2) options.idate = 0;
    if (options.iMiaoSymbol > 1) options.iMiaoSymbol = 0;
}

bool MTeravEx::ValidateBirthDate() {
    lastError.clear();
    const int16_t* d = person.date;
    // A record from a file or a script can hold anything: the calendar's tables end at these years,
    // and a place off the globe would move the birth time by days.
    if (!MYiDateEx::YearInRange(d[0])) {
        lastError = MYiDateEx::YearRangeMessage;
        return false;
    }
    if (!CoordinatesInRange(person.fLong, person.fLat)) {
        lastError = CoordinatesRangeMessage;
        return false;
    }
    // The day, month and time ranges are the caller's in the calendar; a script can pass anything.
    // (A lunar month can be a thirteenth month or have 31 days in some early years: the calendar decides.)
    bool fieldsOk = d[1] >= 1 && d[1] <= (person.bLunar ? 13 : 12) && d[2] >= 1 && d[2] <= 31 && d[3] >= 0 &&
                    d[3] <= 23 && d[4] >= 0 && d[4] <= 59;
    TYiDate input{d[0], d[1], d[2], d[3], d[4]};
    if (!person.bLunar) {
        if (!fieldsOk || !calendar.IsValidSolarDate(&input)) {
            lastError = "不存在这个日期";
            return false;
        }
        solarDate = input;
    } else {
        std::string err;
        if (!fieldsOk) {
            lastError = MYiDateEx::NoSuchLunarDate;
            return false;
        }
        if (!calendar.LunarToSolar(&input, &solarDate, person.bLeap != 0, err)) {
            lastError = err;
            return false;
        }
        if (!MYiDateEx::YearInRange(solarDate.year)) {
            lastError = MYiDateEx::YearRangeMessage;
            return false;
        }
    }
    enteredDate = solarDate;
    birthJd = calendar.DateToJd(&enteredDate);
    if (options.idate != 0) calendar.ApplySolarTime(person.fLong, &solarDate, options.idate);
    TYiDate w = solarDate;
    if (w.hour == 23 && options.zishi <= 1) calendar.NextDay(&w);
    if (!MYiDateEx::YearInRange(w.year)) {
        lastError = "公、农历正常转换年份在-4713到9999之间";
        return false;
    }
    person.bLeap = calendar.SolarToLunar(&w, &lunarDate) ? 1 : 0;
    return true;
}

void MTeravEx::ExportChart(TMlInfo* outPerson, TChartData* outChart, TYiDate* solar, TYiDate* lunar) const {
    if (outPerson) *outPerson = person;
    if (outChart) *outChart = chart;
    if (solar) *solar = solarDate;
    if (lunar) *lunar = lunarDate;
}

void MTeravEx::GetFourPillars(uint8_t out[4]) const {
    out[0] = static_cast<uint8_t>(chart.yearPillar);
    out[1] = static_cast<uint8_t>(chart.monthPillar);
    out[2] = static_cast<uint8_t>(chart.dayPillar);
    out[3] = static_cast<uint8_t>(chart.hourPillar);
}

bool MTeravEx::Cast(const TMlInfo* in) {
    // A refused date must not take the shown chart away: keep what validation overwrites.
    TMlInfo oldPerson = person;
    TChartOptions oldOptions = options;
    TYiDate oldEntered = enteredDate, oldSolar = solarDate, oldLunar = lunarDate;
    double oldBirthJd = birthJd;

    person = *in;
    LoadSettings();
    if (!ValidateBirthDate()) {
        std::string error = lastError;
        person = oldPerson;
        options = oldOptions;
        enteredDate = oldEntered;
        solarDate = oldSolar;
        lunarDate = oldLunar;
        birthJd = oldBirthJd;
        lastError = error;
        return false;
    }
    chart = TChartData{};
    castState = 0;
    if (canvas) SetFontAndLayout(fontSize, fontName);
    std::memset(selFlags, 0, sizeof selFlags);
    castState = 1;
    selBranch = -1;
    if (report_) report_->SetOptions(options);
    ComputePillars();
    ComputeLifePalace();
    PlaceStars();
    ComputeNatalCycles();
    ComputeSelfTransforms();
    chart.bodyPalace = chart.palaces[chart.bodyRole];
    DrawChart(LifeBranch());
    BuildStarIndex();
    BuildPalaceAnalysis();
    {
        // The reading is shown once it is whole.
        ReportPane::Batch whole(reportEdit);
        ExplainNatal();
        ExplainPeriods();
    }
    BuildDecadeTimeline();
    return true;
}

void MTeravEx::Recast() {
    std::memset(selFlags, 0, sizeof selFlags);
    castState = 1;
    selBranch = -1;
    LoadSettings();
    ComputeNatalCycles();
    DrawChart(LifeBranch());
}

bool MTeravEx::CastAndMatch(const TMlInfo* in, const TChartCondition* cond) {
    if (!matcher_) matcher_ = std::make_unique<MTeravEx>();
    MTeravEx& m = *matcher_;
    m.person = *in;
    m.chart = TChartData{};
    m.castState = 0;
    m.LoadSettings();
    if (!m.ValidateBirthDate()) return false;
    m.castState = 1;
    m.selBranch = -1;
    m.ComputePillars();
    m.ComputeLifePalace();
    m.PlaceStars();

    const TChartData& c = m.chart;
    if (cond->yearStem != 100 && c.lunarYearCycle % 10 != (cond->yearStem + 1) % 10) return false;
    if (cond->hourBranch != 100 && c.hourCycle % 12 != (cond->hourBranch + 1) % 12) return false;
    if (cond->palace != 100 && cond->star != 100) {
        int role = cond->palace;
        if (role >= 12 || role < 0) {
            role = 0;
            for (int r = 0; r < 12; ++r)
                if (c.palaces[r].cycle % 12 == c.bodyCycle % 12) {
                    role = r;
                    break;
                }
        }
        const TPalaceInfo& p = c.palaces[role];
        bool found = false;
        for (int j = 0; j < p.starCount; ++j)
            if (p.starIds[j] == cond->star + 1) found = true;
        if (!found) return false;
        if (cond->palaceBranch != 100 && p.cycle % 12 != (cond->palaceBranch + 1) % 12) return false;
    }
    return true;
}

// ---- the report seam ----------------------------------------------------------------------------

void MTeravEx::BuildPalaceAnalysis() {
    if (report_) report_->BuildPalaceAnalysis(*this);
}
void MTeravEx::ExplainNatal() {
    if (report_) report_->ExplainNatal(*this);
}
void MTeravEx::ExplainPeriods() {
    if (report_) report_->ExplainPeriods(*this);
}
