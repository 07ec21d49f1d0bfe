// Per-palace analysis of a cast chart: each palace's star-group counts, transformation landings,
// 左辅/右弼 flank and 华盖, and their sums over the palace's four squares (the palace and those
// four, six and eight roles on). Rebuilt at every cast before the report is written; every rule
// of the reading reads these tables or the four predicates below.
#pragma once

#include <cstdint>

#include "chart/ChartEngine.h"

struct TPalaceAnalysis {
    uint8_t natalHua[4] = {};      // the birth year's k star stands here
    uint8_t stemHuaRoles[4] = {};  // where this palace's own stem sends k
    uint8_t squareRoles[4] = {};   // R, R+4, R+6, R+8
    uint8_t kongCount = 0;         // 地空 天空 截空 旬空
    uint8_t taoHuaCount = 0;       // 廉贞 贪狼 红鸾 天姚 天喜 咸池
    uint8_t shaCount = 0;          // 擎羊 陀罗 火星 铃星 地劫 地空
    uint8_t jiCount = 0;           // 禄存 文昌 文曲 天魁 天钺 天马
    uint8_t zuoYouJia = 0;         // 左辅 and 右弼 in the two neighbours, one each
    uint8_t huaGai = 0;            // position 4 of the 将星 ring
};

struct TSquareAnalysis {
    uint8_t kongSum = 0, taoHuaSum = 0, shaSum = 0, jiSum = 0;
    uint8_t siShaCount = 0;
    uint8_t hasTianXing = 0, hasTianFu = 0, hasDaHao = 0, hasTianXu = 0, hasSanTai = 0, hasBaZuo = 0;
    uint8_t pairChangQu = 0, pairZuoYou = 0, pairKuiYue = 0, pairYangTuo = 0, pairJieKong = 0, pairHuoLing = 0;
    uint8_t has[14] = {};          // stars 15..28
    uint8_t hasHuaGai = 0;
    uint8_t huaCount[4] = {};      // squares holding the natal k star or sending their own k to themselves
};

// The three tables the engine keeps for the reading of the chart last cast.
struct TNatalAnalysis {
    uint8_t natalHuaRoles[4] = {};
    TPalaceAnalysis palaceAnalysis[12];
    TSquareAnalysis squareAnalysis[12];
};

// Fills a from the engine's chart and star index (both must be complete).
void BuildPalaceAnalysis(const MTeravEx& e, TNatalAnalysis& a);

// For each k, the role of the palace holding the star that role's stem turns k; an entry whose
// star stands nowhere is left as it was.
void FindTransformPalaces(const MTeravEx& e, int role, uint8_t out[4]);
bool StarInPalace(const TChartData& chart, int star, int role);
bool StarInFourSquares(const TChartData& chart, int star, int role);
// ring 0 博士, 1 将星, 2 岁建: that ring's position equals value in one of role's four squares.
bool AttrInFourSquares(const TChartData& chart, int value, int ring, int role);
