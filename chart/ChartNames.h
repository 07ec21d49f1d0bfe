// Name tables of the chart (UTF-8) and the fixed data the placement rules and the drawing read.
#pragma once

#include <cstdint>

namespace chart_names {

extern const char* const StemNames[10];        // 0 癸, 1 甲 .. 9 壬
extern const char* const BranchNames[12];      // 0 亥, 1 子 .. 11 戌
extern const char* const StarNames[65];        // by star id, 0 = ""
extern const char* const StarShortNames[31];   // one character, ids 1..30
extern const char* const PalaceNames[12];      // by role: 命宫 .. 父母
extern const char* const PalaceShortNames[12]; // 命 兄 偶 子 财 疾 迁 仆 官 田 福 父
extern const char* const HuaNames[4];          // 禄 权 科 忌
extern const char* const BureauNames[5];       // by bureauIndex
extern const int16_t BureauNumbers[5];         // 4 2 6 5 3
extern const char* const NayinNames[30];       // by pair index of the cycle
extern const uint8_t NayinElements[30];        // 0 水 1 木 2 火 3 土 4 金
extern const char* const GrowthStageNames[12];
extern const char* const BoshiNames[12];
extern const char* const JiangXingNames[12];
extern const char* const SuiJianNames[12];
extern const char* const MingZhuNames[12];     // 命主 by branch 0..11 (0 = 亥)
extern const char* const ShenZhuNames[12];     // 身主 by branch of the birth year
extern const char* const SolarTermNames[24];   // 0 小寒 .. 23 冬至
extern const char* const WeekDayNames[7];      // 日 一 .. 六
extern const char* const FlowStarNames[11];    // by flow-star code 1..10
extern const char* const FlowStarShortNames[11];
extern const char* const LayerShortNames[5];   // 限 年 月 日 时
// Brightness digits by star id 1..32 and column (branch counted from 子, 亥 last); [table][id][col].
extern const uint8_t Brightness[2][33][12];

// 纳音 pair index of a cycle index (odd indices are raised to the next even one first).
inline int NayinIndex(int cycle) {
    int c = cycle % 2 ? (cycle + 1) % 60 : cycle;
    return c / 2;
}

}  // namespace chart_names
