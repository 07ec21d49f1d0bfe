// The period relations of one age: how the 禄 and 忌 of the decade, the flow year and the birth year
// fall together, face each other, are flanked by the flow 擎羊 and 陀罗 or surround a palace. The
// period report fills TPeriodRelationData for each age and writes each relation under the year heading.
#pragma once

#include <cstdint>

#include "interpret/PeriodTables.h"

struct TPeriodPalace {
    uint8_t decadeRole = 0;
    uint8_t yearRole = 0;
    int16_t decadeKinds[4] = {-1, -1, -1, -1};  // k of the decade stem on this palace's stars, in star order
    int16_t yearKinds[4] = {-1, -1, -1, -1};
    int16_t natalSlot[4] = {-1, -1, -1, -1};    // star slot of the star turned k, -1 elsewhere
    int16_t decadeSlot[4] = {-1, -1, -1, -1};
    int16_t yearSlot[4] = {-1, -1, -1, -1};
    int16_t yearFlowIdx[20] = {};                // flow-year star codes - 1, then -1
};

// periodPalaces in natal role order and the two per-age flags.
struct TPeriodRelationData {
    TPeriodPalace periodPalaces[12];
    bool decadeLuIsYearLu = false;  // the decade and flow-year stems turn the same star 禄
    bool decadeJiIsYearJi = false;  // … the same star 忌
    int16_t natalHua[4] = {}, decadeHua[4] = {}, yearHua[4] = {};  // the three stems' star ids
};

struct TPeriodRelation {
    int32_t label = 0;     // index into PeriodRelationLabels
    int32_t yearRole = 0;  // the palace it is told of, counted from the flow-year palace
};

extern const char* const PeriodRelationLabels[20];
constexpr int MaxPeriodRelations = 30;

// Fills periodPalaces and the flags for src.age.
void FillPeriodPalaces(const TPeriodSource& src, TPeriodRelationData& d);
// The relations of the age filled, in rule order; out has room for 31; returns 0..30.
int FindPeriodRelations(const TPeriodRelationData& d, TPeriodRelation out[]);
