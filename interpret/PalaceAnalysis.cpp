/*
 * Fills TNatalAnalysis from a cast chart in three passes over the twelve palaces. The first pass
 * takes each palace's star counts and where the birth-year transform stars sit. The second takes
 * each palace's stem-transform palaces, square and flanking, and the third sums over each
 * four-palace square. The order matters, since the third pass reads the counts, natalHua and
 * stemHuaRoles of all four palaces of a square. Star membership is tested both through the chart's
 * per-palace star lists and through e.stars[].role.
 */
#include "interpret/PalaceAnalysis.h"

namespace {

// A palace's square is the palace itself plus those 4, 6 and 8 further on; for role 10 that is 10,
// 2, 4 and 6.
constexpr int kSquareOffsets[4] = {0, 4, 6, 8};

bool among(int id, std::initializer_list<int> ids) {
    for (int i : ids)
        if (i == id) return true;
    return false;
}

}  // namespace

bool StarInPalace(const TChartData& chart, int star, int role) {
    // The double modulo brings negative and large roles into 0..11: -1 maps to 11, and 14 to 2.
    const TPalaceInfo& p = chart.palaces[((role % 12) + 12) % 12];
    for (int j = 0; j < p.starCount; ++j)
        if (p.starIds[j] == star) return true;
    return false;
}

bool StarInFourSquares(const TChartData& chart, int star, int role) {
    for (int off : kSquareOffsets)
        if (StarInPalace(chart, star, role + off)) return true;
    return false;
}

bool AttrInFourSquares(const TChartData& chart, int value, int ring, int role) {
    for (int off : kSquareOffsets) {
        const TPalaceInfo& p = chart.palaces[(((role + off) % 12) + 12) % 12];
        // Rings 0, 1 and 2 pick the boshi, jiangXing and suiJian position. Any other ring gives
        // -1, which matches only a value of -1.
        int pos = ring == 0 ? p.boshiPos : ring == 1 ? p.jiangXingPos : ring == 2 ? p.suiJianPos : -1;
        if (pos == value) return true;
    }
    return false;
}

void FindTransformPalaces(const MTeravEx& e, int role, uint8_t out[4]) {
    int16_t s[4];
    // Here palaces is indexed by role without wrapping, so role must already be 0..11.
    e.SiHuaOfStem(e.chart.palaces[role].cycle % 10, s);
    for (int k = 0; k < 4; ++k)
        for (int r = 0; r < 12; ++r)
            if (StarInPalace(e.chart, s[k], r)) {
                out[k] = static_cast<uint8_t>(r);
                break;
            }
}

void BuildPalaceAnalysis(const MTeravEx& e, TNatalAnalysis& a) {
    const TChartData& c = e.chart;
    int16_t natal[4];
    e.SiHuaOfStem(c.lunarYearCycle % 10, natal);

    for (int r = 0; r < 12; ++r) {
        TPalaceAnalysis& pa = a.palaceAnalysis[r];
        const TPalaceInfo& p = c.palaces[r];
        pa.kongCount = pa.taoHuaCount = pa.shaCount = pa.jiCount = 0;
        for (int j = 0; j < p.starCount; ++j) {
            int id = p.starIds[j];
            for (int k = 0; k < 4; ++k)
                if (natal[k] == id) {
                    // natalHuaRoles[k] is written only when the star is found in some palace; this
                    // function never resets it.
                    a.natalHuaRoles[k] = static_cast<uint8_t>(r);
                    break;
                }
            // 地空 (20) is both a void and an evil star.
            if (among(id, {20, 59, 54, 57})) ++pa.kongCount;
            if (among(id, {6, 9, 29, 30, 33, 64})) ++pa.taoHuaCount;
            if (among(id, {15, 16, 17, 18, 19, 20})) ++pa.shaCount;
            if (among(id, {21, 22, 23, 24, 25, 26})) ++pa.jiCount;
        }
        pa.huaGai = p.jiangXingPos == 4 ? 1 : 0;
    }

    const int zuo = e.stars[27].role, you = e.stars[28].role;
    for (int r = 0; r < 12; ++r) {
        TPalaceAnalysis& pa = a.palaceAnalysis[r];
        FindTransformPalaces(e, r, pa.stemHuaRoles);
        for (int i = 0; i < 4; ++i) {
            pa.squareRoles[i] = static_cast<uint8_t>((r + kSquareOffsets[i]) % 12);
            pa.natalHua[i] = a.natalHuaRoles[i] == r ? 1 : 0;
        }
        const int left = (r + 1) % 12, right = (r + 11) % 12;
        // Set when stars 27 and 28 sit in the two neighbours of r, in either order; for r 0 the
        // neighbours are 1 and 11.
        pa.zuoYouJia = (zuo == left && you == right) || (zuo == right && you == left) ? 1 : 0;
    }

    for (int r = 0; r < 12; ++r) {
        TSquareAnalysis& sa = a.squareAnalysis[r];
        sa = TSquareAnalysis{};
        // pairs[i] counts how many of pair i's two stars lie in the square. Each star has one role
        // and the four square palaces differ, so a count of 2 means both are present.
        int pairs[6] = {};
        static const int pairStars[6][2] = {{22, 23}, {27, 28}, {24, 25}, {15, 16}, {19, 20}, {17, 18}};
        for (int off : kSquareOffsets) {
            const int q = (r + off) % 12;
            const TPalaceAnalysis& pq = a.palaceAnalysis[q];
            sa.kongSum += pq.kongCount;
            sa.taoHuaSum += pq.taoHuaCount;
            sa.shaSum += pq.shaCount;
            sa.jiSum += pq.jiCount;
            for (int id = 15; id <= 18; ++id)
                if (e.stars[id].role == q) ++sa.siShaCount;
            if (StarInPalace(c, 58, q)) sa.hasTianXing = 1;
            if (StarInPalace(c, 63, q)) sa.hasDaHao = 1;
            if (StarInPalace(c, 32, q)) sa.hasTianXu = 1;
            if (StarInPalace(c, 40, q)) sa.hasSanTai = 1;
            if (StarInPalace(c, 41, q)) sa.hasBaZuo = 1;
            if (e.stars[7].role == q) sa.hasTianFu = 1;
            for (int i = 0; i < 14; ++i)
                if (e.stars[15 + i].role == q) sa.has[i] = 1;
            for (int i = 0; i < 6; ++i)
                for (int s : pairStars[i])
                    if (e.stars[s].role == q) ++pairs[i];
            for (int k = 0; k < 4; ++k)
                if (pq.natalHua[k] || pq.stemHuaRoles[k] == q) ++sa.huaCount[k];
            if (pq.huaGai) sa.hasHuaGai = 1;
        }
        sa.pairChangQu = pairs[0] == 2;
        sa.pairZuoYou = pairs[1] == 2;
        sa.pairKuiYue = pairs[2] == 2;
        sa.pairYangTuo = pairs[3] == 2;
        sa.pairJieKong = pairs[4] == 2;
        sa.pairHuoLing = pairs[5] == 2;
    }
}
