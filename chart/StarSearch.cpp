// Star search, palace flashing and the birth-hour shift of the cast chart (MTeravEx).
#include "chart/ChartEngine.h"
#include "chart/ChartNames.h"
#include "platform/Canvas.h"
#include "platform/Text.h"

using text::floorMod;
namespace cn = chart_names;

// Collects the branch (palace cycle mod 12) of each palace where starName appears: in its star
// list, in the three twelve-name rings and, when castState is 2, among flow-year stars prefixed 流
// and decade stars prefixed 限. The vector is cleared first, and the same branch can appear more
// than once when several sources match.
void MTeravEx::FindStarPalaces(const std::string& starName, std::vector<int>* branches) {
    branches->clear();
    const bool flowView = castState == 2;
    TStarList yearLists[12], decadeLists[12];
    bool haveDecade = false;
    if (flowView) {
        // Y, the flow year's branch, is the life branch for both flow lists, so both lists map
        // their index back to a branch in the same way further down.
        const int Y = flow.flowYearCycle % 12;
        PlaceFlowStars(Y, flow.flowYearCycle, 1, yearLists);
        // -1 when the age lies in no decade, and then the decade stars are not searched.
        const int D = DecadePalaceOfAge(chart.age);
        if (D >= 0) {
            PlaceFlowStars(Y, chart.palaces[D].cycle, 2, decadeLists);
            haveDecade = true;
        }
    }
    int boshi, jiang, sui;
    // The chart view starts the rings from the natal year and the flow view from the flow year.
    // The values are the ring positions for palace 0.
    CycleStarts(!flowView, &boshi, &jiang, &sui);
    for (int r = 0; r < 12; ++r) {
        const TPalaceInfo& p = chart.palaces[r];
        const int b = p.cycle % 12;
        for (int j = 0; j < p.starCount; ++j)
            if (starName == cn::StarNames[p.starIds[j]]) {
                branches->push_back(b);
                break;
            }
        if (starName == cn::BoshiNames[boshi]) branches->push_back(b);
        if (starName == cn::JiangXingNames[jiang]) branches->push_back(b);
        if (starName == cn::SuiJianNames[sui]) branches->push_back(b);
        // Each ring steps only after this palace is compared. The steps match ComputeNatalCycles:
        // boshi goes back when direction is 1 and forward otherwise, and the other two rings
        // always go back.
        boshi = floorMod(chart.direction == 1 ? boshi - 1 : boshi + 1, 12);
        jiang = floorMod(jiang - 1, 12);
        sui = floorMod(sui - 1, 12);
        if (!flowView) continue;
        // List position r stands for the branch r before the flow year's.
        const int kb = floorMod(flow.flowYearCycle % 12 - r, 12);
        for (int c = 0; c < yearLists[r].count; ++c)
            if (starName == std::string("流") + cn::FlowStarShortNames[yearLists[r].ids[c] % 11]) {
                branches->push_back(kb);
                break;
            }
        if (haveDecade)
            for (int c = 0; c < decadeLists[r].count; ++c)
                if (starName == std::string("限") + cn::FlowStarShortNames[(decadeLists[r].ids[c] - 50) % 11]) {
                    branches->push_back(kb);
                    break;
                }
    }
}

// Outlines the cells of the given branches with a 5-pixel Xor pen. Each branch is taken mod 12.
// The pen and brush that were in force are put back afterwards, and one change is signalled for
// all the rectangles.
void MTeravEx::FlashPalaces(const std::vector<int>* branches) {
    if (!canvas) return;
    const CanvasPen kept = canvas->Pen();
    const CanvasBrush keptBrush = canvas->Brush();
    canvas->SetBrush({Rgb(255, 255, 255), true});
    canvas->SetPen({Rgb(0, 255, 255), 5, PenStyle::Solid, PenMode::Xor});
    for (int b : *branches) {
        int x, y;
        CellOrigin(floorMod(b, 12), &x, &y);
        canvas->Rectangle(x, y, x + cellWidth + 1, y + cellHeight + 1);
    }
    canvas->SetPen(kept);
    canvas->SetBrush(keptBrush);
    canvas->Changed();
}

// Writes the entered birth time moved by hours. The shift goes through the Julian day, so days,
// months and years carry over: 23:30 with hours 1 becomes 00:30 of the next day. The result is
// lunar when the person's date is lunar, and seconds are dropped.
void MTeravEx::ShiftBirthHours(TMlInfo* out, int hours) const {
    MYiDateEx calendar;
    out->bLunar = person.bLunar;
    TYiDate entered = enteredDate;
    // Five seconds keep a whole minute from falling back by rounding.
    double jd = calendar.DateToJd(&entered) + 5.0 / 86400.0 + hours / 24.0;
    TYiDate d{};
    MYiDateEx::JdToDate(jd, &d);
    if (out->bLunar) {
        TYiDate lunar{};
        // The conversion's return value is stored as the leap-month flag.
        out->bLeap = calendar.SolarToLunar(&d, &lunar) ? 1 : 0;
        d = lunar;
    } else {
        out->bLeap = 0;
    }
    out->date[0] = d.year;
    out->date[1] = d.month;
    out->date[2] = d.day;
    out->date[3] = d.hour;
    out->date[4] = d.minute;
}
