// MTeravReport::WritePeriods, the driver of the period report: for each age the tables, the relations,
// the decade block at the start of each decade and the year block, then the legend.
#include "interpret/PeriodReport.h"

#include "chart/ChartNames.h"
#include "interpret/ChartReport.h"
#include "interpret/NatalReport.h"
#include "interpret/PeriodRelations.h"
#include "interpret/ReportTexts.h"
#include "platform/Format.h"
#include "platform/Text.h"

namespace cn = chart_names;
using text::floorMod;

// Indexed by decade number plus one. Ages run up to S + 99, so at most index 10 is used.
const char* const ChineseOrdinals[20] = {"零",   "一",   "二",   "三",   "四",   "五",   "六",
                                         "七",   "八",   "九",   "十",   "十一", "十二", "十三",
                                         "十四", "十五", "十六", "十七", "十八", "十九"};

std::string PeriodPalaceName(int role) {
    const int r = floorMod(role, 12);
    // Role 0 is named without the "宫" suffix. Negative roles are wrapped into 0..11 first.
    return r == 0 ? std::string(cn::PalaceNames[0]) : std::string(cn::PalaceNames[r]) + "宫";
}

// There is no year 0: years below 1 are shifted down one, so 0 shows as −1.
int ShownPeriodYear(int y) { return y < 1 ? y - 1 : y; }

namespace {

std::string pillar(int cycle) {
    return std::string(cn::StemNames[floorMod(cycle, 10)]) + cn::BranchNames[floorMod(cycle, 12)];
}

// "※<星>化禄在<宫>，…。\r\n" of one layer: the stars of stars[k] and the layer role of their palace.
std::string transformLine(const MTeravEx& e, const TPeriodRelationData& d, const int16_t stars[4], bool decade) {
    std::string line = "※";
    for (int k = 0; k < 4; ++k) {
        const int id = stars[k];
        // A star id outside 1..30 falls back to natal role 0. The name lookup falls back to index
        // 0 outside 0..64.
        const int natalRole = id >= 1 && id <= 30 ? e.stars[id].role : 0;
        const TPeriodPalace& p = d.periodPalaces[natalRole % 12];
        if (k) line += "，";
        line += strfmt("%s化%s在%s", cn::StarNames[id >= 0 && id <= 64 ? id : 0], cn::HuaNames[k],
                       PeriodPalaceName(decade ? p.decadeRole : p.yearRole).c_str());
    }
    return line + "。\r\n";
}

}  // namespace

void MTeravReport::ExplainPeriods(MTeravEx& e) {
    if (e.reportEdit) WritePeriods(e, e.reportEdit);
}

void MTeravReport::WritePeriods(MTeravEx& e, ReportPane* pane) {
    // The 命限 lines are loaded only once and kept. The fired-rule trace is cleared on every write.
    if (mingXian.empty()) mingXian = LoadMingXianLines();
    periodFired.clear();
    RuleContext x(e, analysis);
    x.period = &periods;
    const int S = e.chart.palaces[0].decadeStartAge;
    const int bodyBranch = floorMod(e.chart.bodyCycle, 12);
    std::vector<FiredRow> trace;
    auto palaceText = [&](int natalRole) {
        const int cycle = e.chart.palaces[natalRole].cycle;
        return pillar(cycle) + "(" + PeriodPalaceName(natalRole) + (floorMod(cycle, 12) == bodyBranch ? "-身宫" : "") + ")";
    };
    auto keep = [&](int age) {
        for (FiredRow& r : trace) periodFired.push_back({std::to_string(age) + ":" + r.id, r.kind});
        trace.clear();
    };

    // Each age must call SetPeriodAge before PeriodSourceOf. BuildPeriodTables must run before
    // ExplainDecade and ExplainYear, which read the tables through x.period.
    for (int age = 1; age <= S + 99; ++age) {
        const int Y = e.lunarDate.year + age - 1;
        SetPeriodAge(e, static_cast<short>(age));
        const TPeriodSource src = PeriodSourceOf(e);
        FillPeriodPalaces(src, periodRelations);
        int D = 0, W = 0;
        for (int r = 0; r < 12; ++r) {
            if (periodRelations.periodPalaces[r].decadeRole == 0) D = r;
            if (periodRelations.periodPalaces[r].yearRole == 0) W = r;
        }
        // Sized one beyond the cap that FindPeriodRelations enforces.
        TPeriodRelation relations[MaxPeriodRelations + 1];
        const int relationCount = FindPeriodRelations(periodRelations, relations);
        BuildPeriodTables(src, periods);

        // The decade block appears at age S and every tenth age after it. For example, S = 6 gives
        // ages 6, 16, …, headed 第一 to 第十.
        if (age >= S && (age - S) % 10 == 0) {
            const std::string heading =
                strfmt("第%s步大限:", ChineseOrdinals[(age - S) / 10 + 1]) + palaceText(D) +
                strfmt("，管%d-%d年(%d-%d岁)", ShownPeriodYear(Y), ShownPeriodYear(Y + 9), age, age + 9);
            std::string body = transformLine(e, periodRelations, periodRelations.decadeHua, true);
            body += ExplainDecade(x, filter, mingXian, &trace);
            // Moves this age's fired rows into periodFired with an "age:" prefix. This also runs
            // with no pane, so the trace is filled even when nothing is written.
            keep(age);
            if (pane) {
                PaneAttributes a = pane->insertAttributes();
                a.color = report_color::Blue;
                a.bold = true;
                pane->setInsertAttributes(a);
                pane->addLine(heading);
                pane->addLine(body);
            }
        }

        const std::string heading = strfmt("【%d岁流年:%d年", age, ShownPeriodYear(Y)) + pillar(e.flow.flowYearCycle) +
                                    "，" + palaceText(W) +
                                    strfmt("，小限:%s】", cn::BranchNames[floorMod(e.flow.xiaoXianBranch, 12)]);
        std::string sentences;
        for (int i = 0; i < relationCount; ++i)
            sentences += "　○" + PeriodPalaceName(relations[i].yearRole) + PeriodRelationLabels[relations[i].label] + "。\r\n";
        sentences += ExplainYear(x, filter, mingXian, &trace);
        keep(age);
        if (pane) {
            pane->setInsertColor(report_color::Red);
            pane->addLine(heading);
            pane->addLine(transformLine(e, periodRelations, periodRelations.yearHua, false));
            pane->addLine(sentences);
        }
    }
    // The legend closes the report, and the caret is returned to the start of the pane.
    if (pane) {
        pane->addLine(PeriodLegend);
        pane->setCaret(0);
    }
}
