// Small fixed rules shared by the chart's source files (branches 0 = 亥, stems 0 = 癸).
#pragma once

#include "platform/Text.h"

namespace chart_rules {

// Cycle index of a stem and branch of the same parity.
inline int CycleOfBranchStem(int stem, int branch) { return stem + 10 * (text::floorMod(stem - branch, 12) / 2); }

// Branch of 禄存 by stem.
inline int LuCunBranch(int stem) {
    static const int t[10] = {1, 3, 4, 6, 7, 6, 7, 9, 10, 0};
    return t[text::floorMod(stem, 10)];
}
// 天魁 and 天钺 by stem.
inline int KuiBranch(int stem) {
    static const int t[10] = {4, 2, 1, 0, 0, 2, 1, 2, 7, 4};
    return t[text::floorMod(stem, 10)];
}
inline int YueBranch(int stem) {
    static const int t[10] = {6, 8, 9, 10, 10, 8, 9, 8, 3, 6};
    return t[text::floorMod(stem, 10)];
}
// Triad of a branch: 0 亥卯未, 1 申子辰, 2 巳酉丑, 3 寅午戌.
inline int Triad(int branch) { return text::floorMod(branch, 12) % 4; }
// 天马 by the triad of a branch: 亥卯未 巳, 申子辰 寅, 巳酉丑 亥, 寅午戌 申.
inline int MaBranchOfYear(int branch) {
    static const int t[4] = {6, 3, 0, 9};
    return t[Triad(branch)];
}
// 红鸾 by a branch: 卯 for 子, running backward.
inline int LuanBranch(int branch) { return text::floorMod(4 - (branch - 1), 12); }

}  // namespace chart_rules
