// The period tables of one nominal age: decade and flow-year layers, rings, grids and star flags.
#include "interpret/PeriodTables.h"

#include <algorithm>

#include "chart/ChartRules.h"

using text::floorMod;

namespace {

// floorMod keeps the branch in 0..11 even for a negative cycle.
int lifeBranch(const TChartData& c) { return floorMod(c.palaces[0].cycle, 12); }

// The three school options decide the stars of their stems; out receives one star id per
// transformation kind.
void huaStars(const TPeriodSource& src, int stem, int16_t out[4]) {
    chart_rules::FourHuaStars(stem, src.options.tg5, src.options.tg7, src.options.tg9, out);
}

// First k with stars[k] == id, else -1.
int huaIndex(const int16_t stars[4], int id) {
    for (int k = 0; k < 4; ++k)
        if (stars[k] == id) return k;
    return -1;
}

}  // namespace

// Indexed by nominal age; index 0 is not read by DecadeForAge.
const int ChildLimitRoles[7] = {0, 0, 4, 5, 2, 10, 8};

int DecadeForAge(const TChartData& chart, int age) {
    // Before the bureau age the child-limit table applies; with bureau 4, age 3 gives
    // ChildLimitRoles[3] = 5, and any age below 1 gives 0.
    if (age < chart.bureau) return age >= 1 && age <= 6 ? ChildLimitRoles[age] : 0;
    // Returns the first palace whose ten-year window holds the age.
    for (int r = 0; r < 12; ++r)
        if (chart.palaces[r].decadeStartAge <= age && age < chart.palaces[r].decadeStartAge + 10) return r;
    return 0;
}

void ComputeYearRings(const TChartData& chart, bool male, int age, TYearRing out[12]) {
    // Age 1 is the birth year, hence age - 1; SetupPeriodLayers and SetPeriodAge use the same
    // cycle.
    const int yc = floorMod(chart.lunarYearCycle + age - 1, 60);
    const int yb = yc % 12;
    const int b = chart_rules::LuCunBranch(yc % 10);
    const bool forward = chart_rules::RunsForward(male, chart.lunarYearCycle);
    const int J = chart_rules::JiangXingBranch(yb);
    // x is a branch, stored at its year role (yb - x) mod 12; with x = yb, the flow year's own
    // palace gets suiJianPos 0.
    for (int x = 0; x < 12; ++x) {
        TYearRing& r = out[floorMod(yb - x, 12)];
        // The 博士 ring runs from the 禄存 branch b, forward or backward as RunsForward decides.
        r.boshiPos = static_cast<uint8_t>(forward ? floorMod(x - b, 12) : floorMod(b - x, 12));
        r.jiangXingPos = static_cast<uint8_t>(floorMod(x - J, 12));
        r.suiJianPos = static_cast<uint8_t>(floorMod(x - yb, 12));
    }
}

void MapTransformsToPalaces(const TChartData& chart, const int16_t stars[4], int16_t kinds[12][4],
                            int16_t slots[12][4]) {
    // Kinds and slots start at -1, meaning no transformed star.
    for (int r = 0; r < 12; ++r) {
        std::fill(kinds[r], kinds[r] + 4, int16_t(-1));
        std::fill(slots[r], slots[r] + 4, int16_t(-1));
        const TPalaceInfo& p = chart.palaces[r];
        int n = 0;
        // At most 20 stars of a palace are read.
        for (int j = 0; j < std::min<int>(p.starCount, 20); ++j) {
            const int k = huaIndex(stars, p.starIds[j]);
            if (k < 0) continue;
            // kinds keeps up to four kinds in star order, while slots[r][k] holds the last star
            // slot carrying kind k.
            if (n < 4) kinds[r][n++] = static_cast<int16_t>(k);
            slots[r][k] = static_cast<int16_t>(j);
        }
    }
}

void SetupPeriodLayers(const TPeriodSource& src, TPeriodTables& t) {
    const TChartData& c = src.chart;
    // The decade stem and branch come from that palace's cycle.
    t.decadePalace = static_cast<uint8_t>(DecadeForAge(c, src.age));
    const int decadeCycle = c.palaces[t.decadePalace].cycle;
    t.decadeBranch = static_cast<uint8_t>(floorMod(decadeCycle, 12));
    t.decadeStem = static_cast<uint8_t>(floorMod(decadeCycle, 10));
    t.flowYearCycle = static_cast<int16_t>(floorMod(c.lunarYearCycle + src.age - 1, 60));
    t.flowYearBranch = static_cast<uint8_t>(t.flowYearCycle % 12);
    t.flowYearStem = static_cast<uint8_t>(t.flowYearCycle % 10);
    // The decade and flow-year transformed stars must be set here before BuildStarPeriodFlags and
    // the grids read them.
    huaStars(src, t.decadeStem, t.decadeHuaStars);
    huaStars(src, t.flowYearStem, t.yearHuaStars);
    // Both layers are listed by year role.
    chart_rules::PlaceFlowStarLists(t.flowYearBranch, t.flowYearCycle, 1, t.yearFlowStars);
    // Layer 2 places the decade flow stars for the decade cycle, still listed by the flow year's
    // roles.
    chart_rules::PlaceFlowStarLists(t.flowYearBranch, decadeCycle, 2, t.decadeFlowStars);
    ComputeYearRings(c, src.male, src.age, t.yearRings);
}

void BuildStarPeriodFlags(const TPeriodSource& src, TPeriodTables& t) {
    // src.stars must hold rows up to id 30.
    for (int s = 1; s <= 30; ++s) {
        const TStarInfo& star = src.stars[s];
        TStarPeriodFlag& f = t.starPeriodFlags[s];
        // With decadeBranch 5 and a star at branch 7, the offset is (5 - 7) mod 12 = 10.
        f.decadeOffset = static_cast<uint8_t>(floorMod(t.decadeBranch - star.branch, 12));
        f.yearOffset = static_cast<uint8_t>(floorMod(t.flowYearBranch - star.branch, 12));
        f.decadeHua = static_cast<int16_t>(huaIndex(t.decadeHuaStars, s));
        f.yearHua = static_cast<int16_t>(huaIndex(t.yearHuaStars, s));
        for (int k = 0; k < 4; ++k)
            f.huaLayers[k] = static_cast<uint8_t>((star.natalHuaIndex == k) + (f.decadeHua == k) + (f.yearHua == k));
    }
}

void BuildPeriodStarIndex(const TPeriodSource& src, TPeriodTables& t) {
    const int L = lifeBranch(src.chart);
    for (int i = 0; i < 12; ++i) {
        // i is a year role, x its branch; at() records that branch's role in all three layers.
        const int x = floorMod(t.flowYearBranch - i, 12);
        auto at = [&](int c) {
            return TFlowStarPos{static_cast<uint8_t>(c), static_cast<uint8_t>(x), static_cast<uint8_t>(floorMod(L - x, 12)),
                                static_cast<uint8_t>(floorMod(t.decadeBranch - x, 12)),
                                static_cast<uint8_t>(floorMod(t.flowYearBranch - x, 12))};
        };
        const TStarList& d = t.decadeFlowStars[i];
        for (int j = 0; j < d.count; ++j) {
            // Decade lists store codes 51..60, brought to 1..10; any other id is skipped.
            const int c = d.ids[j] - 50;
            // A code found in several lists keeps the last position written.
            if (c >= 1 && c <= 10) t.decadeStarPos[c] = at(c);
        }
        const TStarList& y = t.yearFlowStars[i];
        for (int j = 0; j < y.count; ++j) {
            const int c = y.ids[j];
            if (c >= 1 && c <= 10) t.yearStarPos[c] = at(c);
        }
    }
}

void BuildTransformGrid(const TPeriodSource& src, const TPeriodTables& t, TTransformGrid* grid, int mode) {
    const TChartData& c = src.chart;
    *grid = TTransformGrid{};
    int16_t natal[4];
    // The natal stars come from the birth-year stem.
    huaStars(src, floorMod(c.lunarYearCycle, 10), natal);
    const int L = lifeBranch(c);
    // base decides which palace is entry 0: the life palace, the decade palace or the flow year's
    // own branch.
    const int base = mode == 0 ? L : mode == 1 ? t.decadeBranch : t.flowYearBranch;
    for (int i = 0; i < 12; ++i) {
        const int x = floorMod(base - i, 12);
        TGridPalace& e = grid->palaces[i];
        e.natalRole = static_cast<uint8_t>(floorMod(L - x, 12));
        e.decadeRole = static_cast<uint8_t>(floorMod(t.decadeBranch - x, 12));
        e.yearRole = static_cast<uint8_t>(floorMod(t.flowYearBranch - x, 12));
        // chart.palaces is indexed by natal role.
        const TPalaceInfo& p = c.palaces[e.natalRole];
        for (int j = 0; j < std::min<int>(p.starCount, 20); ++j) {
            const int s = p.starIds[j];
            if (int k = huaIndex(natal, s); k >= 0) e.natalHuaFlags[k] = 1;
            if (int k = huaIndex(t.decadeHuaStars, s); k >= 0) e.decadeHuaFlags[k] = 1;
            if (int k = huaIndex(t.yearHuaStars, s); k >= 0) e.yearHuaFlags[k] = 1;
        }
        // The flow-star lists are kept by year role, so every grid mode reads them at e.yearRole.
        const TStarList& d = t.decadeFlowStars[e.yearRole];
        // Each code list is capped at 20 entries.
        for (int j = 0; j < d.count && e.decadeCodeCount < 20; ++j)
            e.decadeCodes[e.decadeCodeCount++] = static_cast<uint8_t>(d.ids[j] - 50);
        const TStarList& y = t.yearFlowStars[e.yearRole];
        for (int j = 0; j < y.count && e.yearCodeCount < 20; ++j) e.yearCodes[e.yearCodeCount++] = y.ids[j];
        for (int k = 0; k < 4; ++k)
            e.huaLayers[k] = static_cast<uint8_t>(e.natalHuaFlags[k] + e.decadeHuaFlags[k] + e.yearHuaFlags[k]);
    }
    // The entry itself, its two trines and its opposite.
    static const int offsets[4] = {0, 4, 6, 8};
    for (int i = 0; i < 12; ++i) {
        TGridSquare& q = grid->squares[i];
        for (int n = 0; n < 4; ++n) {
            const TGridPalace& e = grid->palaces[(i + offsets[n]) % 12];
            auto count = [&](const uint8_t* codes, int len) {
                for (int j = 0; j < len; ++j) {
                    const int code = codes[j];
                    // Codes 8 and 9 and codes 4 and 5 form counted pairs; only codes 1..7 are
                    // marked in hasCode.
                    if (code == 8 || code == 9) ++q.luanXiSum;
                    if (code == 4 || code == 5) ++q.yangTuoSum;
                    if (code == 1 || code == 2 || code == 3 || code == 6 || code == 7) ++q.flowJiSum;
                    if (code >= 1 && code <= 7) q.hasCode[code - 1] = 1;
                }
            };
            count(e.decadeCodes, e.decadeCodeCount);
            count(e.yearCodes, e.yearCodeCount);
            // huaSum counts entries carrying k in any layer, not the number of layers.
            for (int k = 0; k < 4; ++k)
                if (e.natalHuaFlags[k] || e.decadeHuaFlags[k] || e.yearHuaFlags[k]) ++q.huaSum[k];
            // At n == 0 the sums hold only entry i's own codes, so they are copied into that entry
            // before the other three are added.
            if (n == 0) {
                TGridPalace& own = grid->palaces[i];
                own.luanXiCount = q.luanXiSum;
                own.yangTuoCount = q.yangTuoSum;
                own.flowJiCount = q.flowJiSum;
            }
        }
    }
}

void BuildTransformGrids(const TPeriodSource& src, TPeriodTables& t) {
    BuildTransformGrid(src, t, &t.natalGrid, 0);
    BuildTransformGrid(src, t, &t.decadeGrid, 1);
    BuildTransformGrid(src, t, &t.yearGrid, 2);
}

void BuildPeriodTables(const TPeriodSource& src, TPeriodTables& t) {
    // Later steps read the branches, stems, transformed stars and flow-star lists that this one
    // sets.
    SetupPeriodLayers(src, t);
    BuildStarPeriodFlags(src, t);
    BuildPeriodStarIndex(src, t);
    BuildTransformGrids(src, t);
}

bool StarInPeriodLayer(const TPeriodTables& t, int value, int role, int layer) {
    // Roles outside 0..11 give false.
    if (role < 0 || role > 11) return false;
    const TYearRing& ring = t.yearRings[role];
    const TGridPalace& e = t.yearGrid.palaces[role];
    switch (layer) {
        case 0: return ring.boshiPos == value;
        case 1: return ring.jiangXingPos == value;
        case 2: return ring.suiJianPos == value;
        // Layers 10 and 11 search the year grid's entry at that year role.
        case 10: return std::find(e.decadeCodes, e.decadeCodes + e.decadeCodeCount, value) != e.decadeCodes + e.decadeCodeCount;
        case 11: return std::find(e.yearCodes, e.yearCodes + e.yearCodeCount, value) != e.yearCodes + e.yearCodeCount;
        default: return false;
    }
}

bool SetPeriodAge(MTeravEx& e, short age) {
    // The flow record is zeroed, so no field from the previous age remains.
    e.flow = TFlowInfo{};
    e.chart.age = age;
    // The flow lunar year is the birth lunar year plus age - 1.
    e.flow.flowLunar.year = static_cast<int16_t>(e.lunarDate.year + age - 1);
    e.flow.flowYearCycle = static_cast<int16_t>(floorMod(e.chart.lunarYearCycle + age - 1, 60));
    e.flow.xiaoXianBranch = e.XiaoXianPalace();
    // From the flow year's branch back by the birth month less one, then on by the birth hour from 子.
    const int Y = e.flow.flowYearCycle % 12, H = floorMod(e.chart.hourCycle, 12);
    // With Y = 5, chartMonth 3 and H = 2: (5 - 2) mod 12 = 3, plus (2 - 1) mod 12 = 1, gives 4.
    e.flow.flowDouJun = static_cast<int16_t>(floorMod(floorMod(Y - (e.chartMonth - 1), 12) + floorMod(H - 1, 12), 12));
    return true;
}

TPeriodSource PeriodSourceOf(const MTeravEx& e) {
    // The source refers to the engine's chart, stars and options; the age is chart.age as
    // SetPeriodAge last set it.
    return TPeriodSource{e.chart, e.stars, e.options, e.person.bMale != 0, e.chart.age};
}
