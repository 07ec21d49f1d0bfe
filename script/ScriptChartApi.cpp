// Script functions that read the natal chart: bureau, life and body master stars, 子年斗君, each
// palace's branch, stem, stars, ring gods and transformations, and each star's palace, branch,
// transformation and brightness. They read only the machine's copies scriptChart and scriptStars.
#include <lua.hpp>

#include "chart/ChartEngine.h"
#include "script/LuaMachine.h"
#include "script/ScriptApi.h"

void HandCastToMachine(MLuaMachine& machine, const MTeravEx& engine) {
    TMlInfo person;
    TChartData chart;
    TYiDate solar, lunar;
    TChartOptions options;
    engine.ExportChart(&person, &chart, &solar, &lunar);
    engine.ExportOptions(&options);
    machine.SetOptions(&options);
    machine.SetData(&person, &chart, &solar, &lunar);
    machine.SetStarTable(&engine.stars[1]);
}

namespace scriptapi {

namespace {

const TPalaceInfo& palaceArg(lua_State* L) { return ScriptPalace(PalaceRoleOf(TextArg(L, 1))); }

// The test form needs exactly two arguments; one, or three and more, ask for the value.
bool testForm(lua_State* L) { return lua_gettop(L) == 2; }

// The star row of the first argument, or null for a star outside ids 1..30.
const TStarInfo* starArg(lua_State* L) {
    const int id = StarIdOf(TextArg(L, 1));
    return id >= 1 && id <= 30 ? &scriptStars[id] : nullptr;
}

}  // namespace

// ---- chart-wide values ----

int BureauName(lua_State* L) {
    PushName(L, BureauNames, scriptChart.bureauIndex);
    return 1;
}

int LifeMasterStar(lua_State* L) {
    PushName(L, chart_names::MingZhuNames, scriptChart.palaces[0].cycle);
    return 1;
}

int BodyMasterStar(lua_State* L) {
    PushName(L, chart_names::ShenZhuNames, scriptChart.lunarYearCycle);
    return 1;
}

int DouJunBranch(lua_State* L) {
    PushName(L, BranchNames, scriptChart.douJun);
    return 1;
}

// ---- palaces ----

int PalaceBranch(lua_State* L) {
    const std::string& branch = GbkNameAt(BranchNames, palaceArg(L).cycle);
    if (testForm(L)) lua_pushboolean(L, TextArg(L, 2) == branch);
    else PushGbk(L, branch);
    return 1;
}

int PalaceStemBranch(lua_State* L) {
    const int cycle = palaceArg(L).cycle;
    PushGbk(L, GbkNameAt(StemNames, cycle) + GbkNameAt(BranchNames, cycle));
    return 1;
}

int PalaceStars(lua_State* L) {
    const TPalaceInfo& p = palaceArg(L);
    std::vector<std::string> names;
    const int count = std::min<int>(p.starCount, sizeof p.starIds);
    for (int i = 0; i < count; ++i) names.push_back(GbkNameAt(StarNames, p.starIds[i]));
    PushTextTable(L, names);
    return 1;
}

int PalaceRingGods(lua_State* L) {
    const TPalaceInfo& p = palaceArg(L);
    PushTextTable(L, {GbkNameAt(BoshiRingNames, p.boshiPos), GbkNameAt(JiangXingRingNames, p.jiangXingPos),
                      GbkNameAt(SuiJianRingNames, p.suiJianPos)});
    return 1;
}

int PalaceHasHua(lua_State* L) {
    const TPalaceInfo& p = palaceArg(L);
    const int kind = HuaIndexOf(TextArg(L, 2)) + 1;  // natal marks are kinds 1..4
    bool found = false;
    for (const TSiHuaMark& m : p.marks) {
        if (m.kind == 0) break;
        if (m.kind == kind) {
            found = true;
            break;
        }
    }
    lua_pushboolean(L, found);
    return 1;
}

int PalaceSelfHua(lua_State* L) {
    int role = PalaceRoleOf(TextArg(L, 1));
    if (role == 12) role = WrapCode(scriptChart.bodyRole, 12);
    lua_pushboolean(L, scriptChart.ziHua[role].huaSource[HuaIndexOf(TextArg(L, 2))] == 1);
    return 1;
}

// ---- stars (ids 1..30; any other name answers false in both forms) ----

int StarPalace(lua_State* L) {
    const TStarInfo* s = starArg(L);
    if (!s) lua_pushboolean(L, false);
    else if (testForm(L)) lua_pushboolean(L, PalaceRoleOf(TextArg(L, 2)) == s->role);
    else PushName(L, PalaceNames, s->role);
    return 1;
}

int StarBranch(lua_State* L) {
    const TStarInfo* s = starArg(L);
    if (!s) lua_pushboolean(L, false);
    else if (testForm(L)) lua_pushboolean(L, BranchCodeOf(TextArg(L, 2)) == s->branch);
    else PushName(L, BranchNames, s->branch);
    return 1;
}

int StarHua(lua_State* L) {
    const TStarInfo* s = starArg(L);
    const bool has = s && s->natalHuaIndex >= 0 && s->natalHuaIndex < 4;
    if (!s) lua_pushboolean(L, false);
    else if (testForm(L)) lua_pushboolean(L, has && HuaIndexOf(TextArg(L, 2)) == s->natalHuaIndex);
    else PushGbk(L, has ? GbkNameAt(HuaNames, s->natalHuaIndex) : std::string());
    return 1;
}

int StarBrightness(lua_State* L) {
    const TStarInfo* s = starArg(L);
    const bool has = s && s->brightness >= 1 && s->brightness <= 5;
    if (!s) lua_pushboolean(L, false);
    else if (testForm(L)) lua_pushboolean(L, BrightnessCodeOf(TextArg(L, 2)) == s->brightness);
    else PushGbk(L, has ? GbkNameAt(BrightnessNames, s->brightness) : std::string());
    return 1;
}

}  // namespace scriptapi
