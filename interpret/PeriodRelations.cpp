// Filling the per-palace period record of an age and finding its twenty kinds of relation.
#include "interpret/PeriodRelations.h"

#include "chart/ChartRules.h"

using text::floorMod;

// Indexed by TPeriodRelation::label. The positions must match the numbers passed to add in
// FindPeriodRelations, which do not run in array order.
const char* const PeriodRelationLabels[20] = {
    "限禄被流禄冲", "限禄被流忌冲", "流禄被限忌冲", "流禄被流忌冲", "限禄叠流禄",   "限忌叠流忌",   "限禄流忌同宫",
    "限忌流禄同宫", "羊陀夹限忌流忌", "羊陀夹限忌", "羊陀夹流忌",   "化禄",         "化忌",         "坐限忌",
    "限忌被流忌冲", "限忌流忌同宫", "流禄流忌同宫", "坐限禄",       "限禄流禄同宫", "三方见忌",
};

void FillPeriodPalaces(const TPeriodSource& src, TPeriodRelationData& d) {
    const TChartData& c = src.chart;
    // L is the branch of role 0, the 命宫. The flow-year cycle advances one step a year from the
    // birth cycle, so age 1 gives the birth year's own cycle. Its %10 gives the stem and its %12
    // the branch.
    const int L = floorMod(c.palaces[0].cycle, 12);
    const int flowCycle = floorMod(c.lunarYearCycle + src.age - 1, 60);
    const int flowBranch = flowCycle % 12;
    const int decadeCycle = c.palaces[DecadeForAge(c, src.age)].cycle;
    const int decadeBranch = floorMod(decadeCycle, 12);
    auto hua = [&](int stem, int16_t out[4]) {
        chart_rules::FourHuaStars(stem, src.options.tg5, src.options.tg7, src.options.tg9, out);
    };
    hua(floorMod(c.lunarYearCycle, 10), d.natalHua);
    hua(flowCycle % 10, d.yearHua);
    hua(floorMod(decadeCycle, 10), d.decadeHua);
    // Only entry 0 (禄) and entry 3 (忌) of the two stems' lists are compared.
    d.decadeLuIsYearLu = d.decadeHua[0] == d.yearHua[0];
    d.decadeJiIsYearJi = d.decadeHua[3] == d.yearHua[3];

    int16_t kinds[12][4], natalSlots[12][4], yearKinds[12][4], yearSlots[12][4], decadeKinds[12][4], decadeSlots[12][4];
    MapTransformsToPalaces(c, d.natalHua, kinds, natalSlots);
    MapTransformsToPalaces(c, d.yearHua, yearKinds, yearSlots);
    MapTransformsToPalaces(c, d.decadeHua, decadeKinds, decadeSlots);
    TStarList flowStars[12];
    chart_rules::PlaceFlowStarLists(flowBranch, flowCycle, 1, flowStars);
    // This per-palace copy runs before the role loop, so kinds and slots follow natal role order.
    for (int r = 0; r < 12; ++r) {
        TPeriodPalace& p = d.periodPalaces[r];
        for (int k = 0; k < 4; ++k) {
            p.natalSlot[k] = natalSlots[r][k];
            p.yearKinds[k] = yearKinds[r][k];
            p.yearSlot[k] = yearSlots[r][k];
            p.decadeKinds[k] = decadeKinds[r][k];
            p.decadeSlot[k] = decadeSlots[r][k];
        }
    }
    // Maps flow role j to a natal role. For example, L = 3 and flowBranch = 5 at j = 0 give x = 5,
    // so natal role (3 − 5) mod 12 = 10 gets yearRole 0. The decade role uses the same branch x,
    // counted from decadeBranch.
    for (int j = 0; j < 12; ++j) {
        const int x = floorMod(flowBranch - j, 12);
        TPeriodPalace& p = d.periodPalaces[floorMod(L - x, 12)];
        p.yearRole = static_cast<uint8_t>(j);
        p.decadeRole = static_cast<uint8_t>(floorMod(decadeBranch - x, 12));
        int n = 0;
        // At most 19 codes are copied and the rest is filled with −1, so each list ends in at
        // least one −1, which the readers rely on to stop.
        for (; n < flowStars[j].count && n < 19; ++n) p.yearFlowIdx[n] = static_cast<int16_t>(flowStars[j].ids[n] - 1);
        for (; n < 20; ++n) p.yearFlowIdx[n] = -1;
    }
}

namespace {

bool holds(const int16_t v[4], int k) {
    for (int i = 0; i < 4; ++i)
        if (v[i] == k) return true;
    return false;
}

// Natal role of the palace whose kinds list holds k, -1 when none does.
int palaceOf(const TPeriodRelationData& d, bool decade, int k) {
    // Returns the first palace in natal role order, so a star kind found in two palaces is
    // reported once.
    for (int r = 0; r < 12; ++r)
        if (holds(decade ? d.periodPalaces[r].decadeKinds : d.periodPalaces[r].yearKinds, k)) return r;
    return -1;
}

bool faces(int q, int p) {
    if (q < 0 || p < 0) return false;
    const int diff = floorMod(q - p, 12);
    // q must be 4, 6 or 8 roles on from p, one of p's three other squares. Either index being −1
    // gives false.
    return diff == 4 || diff == 6 || diff == 8;
}

// The slot s carries one of 禄 权 科 in the other layer's slots.
bool alsoGood(const int16_t slots[4], int s) { return slots[0] == s || slots[1] == s || slots[2] == s; }

// Later layers override earlier ones. Any year 忌 makes it true. Otherwise a decade 忌 counts unless
// a year 禄, 权 or 科 shares its slot. A natal 忌 counts only if neither other layer gives that slot a
// good transformation.
bool seesJi(const TPeriodPalace& q) {
    bool sees = false;
    if (q.natalSlot[3] >= 0) sees = !alsoGood(q.decadeSlot, q.natalSlot[3]) && !alsoGood(q.yearSlot, q.natalSlot[3]);
    if (q.decadeSlot[3] >= 0) sees = !alsoGood(q.yearSlot, q.decadeSlot[3]);
    if (q.yearSlot[3] >= 0) sees = true;
    return sees;
}

}  // namespace

int FindPeriodRelations(const TPeriodRelationData& d, TPeriodRelation out[]) {
    const int dL = palaceOf(d, true, 0), dJ = palaceOf(d, true, 3);
    const int yL = palaceOf(d, false, 0), yJ = palaceOf(d, false, 3);
    const bool sameLu = d.decadeLuIsYearLu, sameJi = d.decadeJiIsYearJi;
    // The palace one on from the flow 擎羊's: the flow 禄存's, flanked by 擎羊 and 陀罗.
    int F = -1;
    // Scans at most the first 10 flow codes of each palace for entry 3. F is the next role on, and
    // only the first palace found is used.
    for (int r = 0; r < 12 && F < 0; ++r) {
        const int16_t* idx = d.periodPalaces[r].yearFlowIdx;
        for (int n = 0; n < 10 && idx[n] != -1; ++n)
            if (idx[n] == 3) {
                F = (r + 1) % 12;
                break;
            }
    }
    // counter records how often each palace has taken part in a relation. Labels 11, 12, 13 and 17
    // are told only for palaces with no earlier relation, so the order of the add calls decides
    // what is reported.
    int counter[12] = {};
    int count = 0;
    auto add = [&](int label, int told, std::initializer_list<int> counted) {
        // A negative palace is skipped. Past MaxPeriodRelations entries, further relations are
        // dropped silently. The told palace is reported by its flow-year role.
        if (told < 0 || count >= MaxPeriodRelations) return;
        out[count++] = {label, d.periodPalaces[told].yearRole};
        for (int p : counted)
            if (p >= 0) ++counter[p];
    };
    auto yearPalace = [&]() {
        for (int r = 0; r < 12; ++r)
            if (d.periodPalaces[r].yearRole == 0) return r;
        // Falls back to role 0 if no palace has flow-year role 0.
        return 0;
    };

    if (!sameLu && faces(yL, dL)) add(0, dL, {dL, yL});
    if (!sameLu && faces(yJ, dL)) add(1, dL, {dL, yJ});
    if (faces(dJ, yL) && !sameJi) add(2, yL, {yL, dJ});
    if (faces(yJ, yL)) add(3, yL, {yL, yJ});
    if (!sameJi && faces(yJ, dJ)) add(14, dJ, {dJ, yJ});
    if (sameLu) add(4, dL, {dL});
    if (sameJi) add(5, dJ, {dJ});
    if (dL >= 0 && dL == yJ && d.decadeHua[0] != d.yearHua[3]) add(6, dL, {dL});
    if (dJ >= 0 && dJ == yL && d.decadeHua[3] != d.yearHua[0]) add(7, dJ, {dJ});
    if (dJ >= 0 && dJ == yJ && !sameJi) add(15, dJ, {dJ});
    if (yL >= 0 && yL == yJ) add(16, yL, {yL});
    if (dL >= 0 && dL == yL && !sameLu) add(18, dL, {dL});
    // When both 忌 sit in the flanked palace, the combined label 8 replaces labels 9 and 10.
    const bool bothFlanked = F >= 0 && dJ == F && yJ == F && !sameJi;
    if (bothFlanked) add(8, dJ, {dJ});
    if (!bothFlanked && F >= 0 && dJ == F && !sameJi) add(9, dJ, {dJ});
    if (!bothFlanked && F >= 0 && yJ == F) add(10, yJ, {yJ});
    if (yL >= 0 && counter[yL] == 0) add(11, yL, {yL});
    if (yJ >= 0 && counter[yJ] == 0) add(12, yJ, {yJ});
    const int W = yearPalace();
    if (dJ >= 0 && counter[dJ] == 0 && dJ == W && !sameJi) add(13, W, {dJ});
    if (dL >= 0 && counter[dL] == 0 && dL == W && !sameLu) add(17, W, {dL});
    // Label 19 is told of palace p when all three of its other squares see a 忌 by seesJi. It can
    // add up to twelve entries, each capped by add.
    for (int p = 0; p < 12; ++p)
        if (seesJi(d.periodPalaces[(p + 4) % 12]) && seesJi(d.periodPalaces[(p + 6) % 12]) &&
            seesJi(d.periodPalaces[(p + 8) % 12]))
            add(19, p, {p});
    return count;
}
