// The period tables: a cast chart seen from one nominal age (the decade in force, the flow year, their
// transformed stars and flow stars, the flow year's three rings, three twelve-palace grids and the
// period flags of each star). One builder fills them for the chart engine's period report and for the
// scripts' yearly layers, each from its own copy of the chart.
//
// Positions: branches 0 = 亥 … 11 = 戌; the role of branch x counted from a palace at branch B is
// (B - x) mod 12. Natal roles count from the life palace, decade roles from the decade palace, year
// roles from the flow year's own branch.
#pragma once

#include <cstdint>

#include "chart/ChartEngine.h"

struct TYearRing {
    uint8_t boshiPos = 0;      // star of the 博士 ring standing in the palace, 0..11
    uint8_t jiangXingPos = 0;  // of the 将星 ring
    uint8_t suiJianPos = 0;    // of the 岁建 ring
    bool operator==(const TYearRing&) const = default;
};

struct TGridPalace {
    uint8_t natalRole = 0, decadeRole = 0, yearRole = 0;
    uint8_t natalHuaFlags[4] = {};   // a star of the palace is turned k by the birth-year stem
    uint8_t decadeHuaFlags[4] = {};  // by the decade stem
    uint8_t yearHuaFlags[4] = {};    // by the flow-year stem
    uint8_t huaLayers[4] = {};       // the three flags summed
    uint8_t decadeCodes[20] = {};    // decade flow-star codes 1..10 in the palace
    uint8_t decadeCodeCount = 0;
    uint8_t yearCodes[20] = {};      // flow-year star codes 1..10
    uint8_t yearCodeCount = 0;
    uint8_t luanXiCount = 0;         // codes 8, 9 among both lists
    uint8_t yangTuoCount = 0;        // codes 4, 5
    uint8_t flowJiCount = 0;         // codes 1, 2, 3, 6, 7
    bool operator==(const TGridPalace&) const = default;
};

// Totals over entry i and its squares i+4, i+6, i+8.
struct TGridSquare {
    uint8_t luanXiSum = 0, yangTuoSum = 0, flowJiSum = 0;
    uint8_t hasCode[7] = {};  // code c (1..7) stands in one of the four
    uint8_t huaSum[4] = {};   // entries with k in at least one of their three flag sets
    bool operator==(const TGridSquare&) const = default;
};

struct TTransformGrid {
    TGridPalace palaces[12];  // entry i = the palace at role i of the grid's layer
    TGridSquare squares[12];
    bool operator==(const TTransformGrid&) const = default;
};

struct TStarPeriodFlag {
    uint8_t decadeOffset = 0;  // decade role of the star's palace
    uint8_t yearOffset = 0;    // year role
    int16_t decadeHua = 0;     // k the decade stem turns it, -1 none
    int16_t yearHua = 0;       // k the flow-year stem turns it, -1 none
    uint8_t huaLayers[4] = {};
    bool operator==(const TStarPeriodFlag&) const = default;
};

struct TFlowStarPos {
    uint8_t code = 0, branch = 0, natalRole = 0, decadeRole = 0, yearRole = 0;
    bool operator==(const TFlowStarPos&) const = default;
};

// The period members, as the chart engine's report and the script module each keep one set. A build
// leaves rows it does not place as they were (the decade rows of 红鸾 and 天喜 in decadeStarPos).
struct TPeriodTables {
    int16_t flowYearCycle = 0;  // (lunarYearCycle + age - 1) mod 60; 0 = 癸亥
    uint8_t decadeBranch = 0;
    uint8_t flowYearBranch = 0;
    uint8_t decadePalace = 0;   // natal role of the decade (or child-limit) palace
    uint8_t decadeStem = 0;
    uint8_t flowYearStem = 0;
    TStarList decadeFlowStars[12];  // codes 51..60, list = year role
    TStarList yearFlowStars[12];    // codes 1..10, list = year role
    int16_t decadeHuaStars[4] = {};
    int16_t yearHuaStars[4] = {};
    TYearRing yearRings[12];        // by year role
    TTransformGrid decadeGrid;      // decade-role order
    TTransformGrid yearGrid;        // year-role order
    TTransformGrid natalGrid;       // natal-role order
    TStarPeriodFlag starPeriodFlags[31];  // by star id 1..30
    TFlowStarPos decadeStarPos[11];       // by flow-star code 1..10
    TFlowStarPos yearStarPos[11];
};

// What the builder reads: a chart with its star rows 1..30, the school options of the four
// transformations, the native's sex and the age to describe.
struct TPeriodSource {
    const TChartData& chart;
    const TStarInfo* stars;  // rows indexed by star id, 0..30
    const TChartOptions& options;
    bool male;
    int age;
};

// The child-limit palace by nominal age 1..6: 命宫 财帛 疾厄 夫妻 福德 官禄.
extern const int ChildLimitRoles[7];

// Natal role of the decade (or child-limit) palace of an age; 0 past the twelfth decade.
int DecadeForAge(const TChartData& chart, int age);
// The flow year's 博士, 将星 and 岁建 rings by year role.
void ComputeYearRings(const TChartData& chart, bool male, int age, TYearRing out[12]);
// Where four transformed stars stand: by natal role, the k of each in star order, and the star slot of k.
void MapTransformsToPalaces(const TChartData& chart, const int16_t stars[4], int16_t kinds[12][4],
                            int16_t slots[12][4]);

void SetupPeriodLayers(const TPeriodSource& src, TPeriodTables& t);
void BuildStarPeriodFlags(const TPeriodSource& src, TPeriodTables& t);
void BuildPeriodStarIndex(const TPeriodSource& src, TPeriodTables& t);
// mode 0 natal, 1 decade, 2 year; the grid is zeroed first.
void BuildTransformGrid(const TPeriodSource& src, const TPeriodTables& t, TTransformGrid* grid, int mode);
void BuildTransformGrids(const TPeriodSource& src, TPeriodTables& t);
// All of the above for src.age, in this order.
void BuildPeriodTables(const TPeriodSource& src, TPeriodTables& t);

// The period predicate of the year rules: layers 0..2 test ring position value (博士, 将星, 岁建) of
// year role; layer 10 flow-star code value among the decade codes, 11 among the year codes.
bool StarInPeriodLayer(const TPeriodTables& t, int value, int role, int layer);

// The chart engine's flow age: chart.age and the flow record (zeroed, then the flow lunar year,
// flow-year cycle, minor limit and flow 斗君) describe the age. Always true.
bool SetPeriodAge(MTeravEx& e, short age);
// The engine's own source for the age last set.
TPeriodSource PeriodSourceOf(const MTeravEx& e);
