// Script functions for stems and branches: elements, ten-gods to the day stem, hidden stems, the
// combination, harm, clash, triad, meeting and punishment tests, and the cast chart's four pillars
// with their 纳音 and a stem's four transformations.
#include <algorithm>
#include <array>

#include <lua.hpp>

#include "chart/ChartEngine.h"
#include "script/LuaMachine.h"
#include "script/ScriptApi.h"

namespace scriptapi {

namespace {

// Element of each stem (0 癸 … 9 壬) and branch (0 亥 … 11 戌): 0 水 1 木 2 火 3 土 4 金.
constexpr int StemElements[10] = {0, 1, 1, 2, 2, 3, 3, 4, 4, 0};
constexpr int BranchElements[12] = {0, 0, 3, 1, 1, 3, 2, 2, 3, 4, 4, 3};

// Hidden stems of each branch, main stem first.
struct HiddenStemRow {
    int stems[3];
    int count;
};
constexpr HiddenStemRow HiddenStems[12] = {
    {{9, 1, 0}, 2},  // 亥 壬 甲
    {{0, 0, 0}, 1},  // 子 癸
    {{6, 0, 8}, 3},  // 丑 己 癸 辛
    {{1, 5, 3}, 3},  // 寅 甲 戊 丙
    {{2, 0, 0}, 1},  // 卯 乙
    {{5, 2, 0}, 3},  // 辰 戊 乙 癸
    {{3, 5, 7}, 3},  // 巳 丙 戊 庚
    {{4, 6, 0}, 2},  // 午 丁 己
    {{6, 4, 2}, 3},  // 未 己 丁 乙
    {{7, 5, 9}, 3},  // 申 庚 戊 壬
    {{8, 0, 0}, 1},  // 酉 辛
    {{5, 8, 4}, 3},  // 戌 戊 辛 丁
};

int hiddenStem(int branch, int position) {
    const HiddenStemRow& row = HiddenStems[WrapCode(branch, 12)];
    return row.stems[position >= 0 && position < row.count ? position : 0];
}

// One relation test: true when the arguments, in any order, are exactly one of the sets. Codes are
// used as given, except that the triad, meeting and 三合土 tests read a code 0 (亥) as 12.
struct Relation {
    const char* name;
    int arity;
    bool zeroAs12;
    std::array<std::array<int, 4>, 6> sets;  // each sorted, arity members used
    int setCount;
};

constexpr Relation Relations[RelationCount] = {
    {"天干相合", 2, false, {{{1, 6}, {2, 7}, {3, 8}, {4, 9}, {0, 5}}}, 5},
    {"五合土", 2, false, {{{1, 6}}}, 1},
    {"五合金", 2, false, {{{2, 7}}}, 1},
    {"五合水", 2, false, {{{3, 8}}}, 1},
    {"五合木", 2, false, {{{4, 9}}}, 1},
    {"五合火", 2, false, {{{0, 5}}}, 1},
    {"地支六合", 2, false, {{{1, 2}, {0, 3}, {4, 11}, {5, 10}, {6, 9}, {7, 8}}}, 6},
    {"子丑合", 2, false, {{{1, 2}}}, 1},
    {"寅亥合", 2, false, {{{0, 3}}}, 1},
    {"卯戌合", 2, false, {{{4, 11}}}, 1},
    {"辰酉合", 2, false, {{{5, 10}}}, 1},
    {"巳申合", 2, false, {{{6, 9}}}, 1},
    {"午未合", 2, false, {{{7, 8}}}, 1},
    {"地支相害", 2, false, {{{1, 8}, {2, 7}, {3, 6}, {4, 5}, {0, 9}, {10, 11}}}, 6},
    {"子未害", 2, false, {{{1, 8}}}, 1},
    {"丑午害", 2, false, {{{2, 7}}}, 1},
    {"寅巳害", 2, false, {{{3, 6}}}, 1},
    {"卯辰害", 2, false, {{{4, 5}}}, 1},
    {"申亥害", 2, false, {{{0, 9}}}, 1},
    {"酉戌害", 2, false, {{{10, 11}}}, 1},
    {"地支相冲", 2, false, {}, 0},  // any opposite pair, see TestRelation
    {"子午冲", 2, false, {{{1, 7}}}, 1},
    {"丑未冲", 2, false, {{{2, 8}}}, 1},
    {"寅申冲", 2, false, {{{3, 9}}}, 1},
    {"卯酉冲", 2, false, {{{4, 10}}}, 1},
    {"辰戌冲", 2, false, {{{5, 11}}}, 1},
    {"巳亥冲", 2, false, {{{0, 6}}}, 1},
    {"地支三合", 3, true, {{{1, 5, 9}, {4, 8, 12}, {3, 7, 11}, {2, 6, 10}}}, 4},
    {"三合木", 3, true, {{{4, 8, 12}}}, 1},
    {"三合火", 3, true, {{{3, 7, 11}}}, 1},
    {"三合金", 3, true, {{{2, 6, 10}}}, 1},
    {"三合水", 3, true, {{{1, 5, 9}}}, 1},
    {"三合土", 4, true, {{{2, 5, 8, 11}}}, 1},
    {"地支三会", 3, true, {{{1, 2, 12}, {3, 4, 5}, {6, 7, 8}, {9, 10, 11}}}, 4},
    {"三会木", 3, true, {{{3, 4, 5}}}, 1},
    {"三会火", 3, true, {{{6, 7, 8}}}, 1},
    {"三会金", 3, true, {{{9, 10, 11}}}, 1},
    {"三会水", 3, true, {{{1, 2, 12}}}, 1},
    {"无礼刑", 2, false, {{{1, 4}}}, 1},
    {"无恩刑", 3, true, {{{3, 6, 9}}}, 1},
    {"恃势刑", 3, true, {{{2, 8, 11}}}, 1},
    {"自刑", 2, false, {}, 0},  // the same branch twice, see TestRelation
};
constexpr int ClashRow = 20;
constexpr int SelfPunishRow = 41;

}  // namespace

const char* RelationName(int row) { return row >= 0 && row < RelationCount ? Relations[row].name : ""; }

int TestRelation(lua_State* L, int row) {
    const Relation& r = Relations[row];
    std::array<int, 4> codes{};
    for (int i = 0; i < r.arity; ++i) codes[static_cast<size_t>(i)] = IntArg(L, i + 1);
    bool result = false;
    if (row == ClashRow) {
        // Opposite branches, the codes read modulo 12 (remainder of truncating division).
        result = (static_cast<long long>(codes[0]) - codes[1] + 120) % 12 == 6;
    } else if (row == SelfPunishRow) {
        result = codes[0] == codes[1] && (codes[0] == 0 || codes[0] == 5 || codes[0] == 7 || codes[0] == 10);
    } else {
        if (r.zeroAs12)
            for (int i = 0; i < r.arity; ++i)
                if (codes[static_cast<size_t>(i)] == 0) codes[static_cast<size_t>(i)] = 12;
        for (int i = 1; i < r.arity; ++i)  // at most four codes: insertion sort
            for (int j = i; j > 0 && codes[static_cast<size_t>(j - 1)] > codes[static_cast<size_t>(j)]; --j)
                std::swap(codes[static_cast<size_t>(j - 1)], codes[static_cast<size_t>(j)]);
        for (int s = 0; s < r.setCount && !result; ++s)
            result = std::equal(codes.begin(), codes.begin() + r.arity, r.sets[static_cast<size_t>(s)].begin());
    }
    lua_pushboolean(L, result);
    return 1;
}

// ---- elements, ten-gods, hidden stems ----

int StemElement(lua_State* L) {
    PushName(L, ElementNames, StemElements[WrapCode(IntArg(L, 1), 10)]);
    return 1;
}

int StemElementCode(lua_State* L) {
    lua_pushinteger(L, StemElements[WrapCode(IntArg(L, 1), 10)]);
    return 1;
}

int BranchElement(lua_State* L) {
    PushName(L, ElementNames, BranchElements[WrapCode(IntArg(L, 1), 12)]);
    return 1;
}

int BranchElementCode(lua_State* L) {
    lua_pushinteger(L, BranchElements[WrapCode(IntArg(L, 1), 12)]);
    return 1;
}

int StemTenGod(lua_State* L) {
    PushName(L, TenGodNames, TenGodCode(IntArg(L, 1)));
    return 1;
}

int StemTenGodCode(lua_State* L) {
    lua_pushinteger(L, TenGodCode(IntArg(L, 1)));
    return 1;
}

int HiddenStem(lua_State* L) {
    PushName(L, StemNames, hiddenStem(IntArg(L, 1), IntArg(L, 2)));
    return 1;
}

int HiddenStemCode(lua_State* L) {
    lua_pushinteger(L, hiddenStem(IntArg(L, 1), IntArg(L, 2)));
    return 1;
}

int HiddenStemCount(lua_State* L) {
    lua_pushinteger(L, HiddenStems[WrapCode(IntArg(L, 1), 12)].count);
    return 1;
}

// ---- the cast chart's pillars ----

namespace {

int pillar(int n) {
    const int16_t p[4] = {scriptChart.yearPillar, scriptChart.monthPillar, scriptChart.dayPillar,
                          scriptChart.hourPillar};
    return WrapCode(p[n % 4], 60);
}

}  // namespace

int PillarCodes(lua_State* L) {
    const int n = IntArg(L, 1);
    if (n == -1) PushIntTable(L, {pillar(0), pillar(1), pillar(2), pillar(3)});
    else lua_pushinteger(L, pillar(WrapCode(n, 4)));
    return 1;
}

int PillarText(lua_State* L) {
    const int c = pillar(std::max(IntArg(L, 1), 0));
    PushGbk(L, GbkNameAt(StemNames, c) + GbkNameAt(BranchNames, c));
    return 1;
}

int PillarNaYin(lua_State* L) {
    PushName(L, NaYinNames, chart_names::NayinIndex(pillar(std::max(IntArg(L, 1), 0))));
    return 1;
}

int StemFourHua(lua_State* L) {
    const std::string name = TextArg(L, 1);
    const std::vector<std::string>& stems = GbkNames(StemNames);
    const auto it = std::find(stems.begin(), stems.end(), name);
    if (it == stems.end()) {
        PushTextTable(L, {"", "", "", ""});
        return 1;
    }
    int16_t ids[4];
    FourHuaStars(static_cast<int>(it - stems.begin()), ids);
    PushTextTable(L, {GbkNameAt(StarNames, ids[0]), GbkNameAt(StarNames, ids[1]), GbkNameAt(StarNames, ids[2]),
                      GbkNameAt(StarNames, ids[3])});
    return 1;
}

}  // namespace scriptapi
