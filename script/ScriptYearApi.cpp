// Script functions of the yearly layers: 设置年龄 builds the decade and flow-year tables of an age from
// the machine's chart copies (with the reading's own period builder); the other nine read them. Role r
// of a layer is the palace r steps from that layer's life palace.
#include <lua.hpp>

#include "chart/ChartRules.h"
#include "script/LuaMachine.h"
#include "script/ScriptApi.h"

namespace scriptapi {

namespace {

// Value form with exactly two arguments, test form with any other count.
bool valueForm(lua_State* L) { return lua_gettop(L) == 2; }

// The grid of a layer name (限 or 年), null for any other.
const TTransformGrid* gridOf(int layer) {
    return layer == 1 ? &scriptPeriods.decadeGrid : layer == 2 ? &scriptPeriods.yearGrid : nullptr;
}

// The entry of arguments (layer, palace), null when the layer is neither 限 nor 年 or the palace is
// no role of the twelve.
const TGridPalace* entryArg(lua_State* L, int* layer = nullptr) {
    const int l = LayerIndexOf(TextArg(L, 1));
    if (layer) *layer = l;
    const TTransformGrid* grid = gridOf(l);
    const int role = PalaceRoleOf(TextArg(L, 2));
    return grid && role >= 0 && role < 12 ? &grid->palaces[role] : nullptr;
}

const uint8_t* layerFlags(const TGridPalace& e, int layer) {
    return layer == 1 ? e.decadeHuaFlags : e.yearHuaFlags;
}

int firstSet(const uint8_t flags[4]) {
    for (int k = 0; k < 4; ++k)
        if (flags[k]) return k;
    return -1;
}

// Pushes the empty answer of a function that found nothing to read: "" or false.
int nothing(lua_State* L, bool value) {
    if (value) PushGbk(L, std::string());
    else lua_pushboolean(L, false);
    return 1;
}

const TStarPeriodFlag* starArg(lua_State* L) {
    const int id = StarIdOf(TextArg(L, 1));
    return id >= 1 && id <= 30 ? &scriptPeriods.starPeriodFlags[id] : nullptr;
}

}  // namespace

int SetAge(lua_State* L) {
    const int age = IntArg(L, 1);
    // The twelfth decade ends the chart's run: 兄弟 when the decades run forward, 父母 otherwise.
    const bool forward = chart_rules::RunsForward(scriptPerson.bMale != 0, scriptChart.lunarYearCycle);
    const int last = scriptChart.palaces[forward ? 1 : 11].decadeStartAge + 9;
    if (age < 1 || age > last) {
        lua_pushboolean(L, false);
        return 1;
    }
    scriptChart.age = static_cast<int16_t>(age);
    scriptPeriods = TPeriodTables{};
    BuildPeriodTables(TPeriodSource{scriptChart, scriptStars, scriptOptions, scriptPerson.bMale != 0, age},
                      scriptPeriods);
    lua_pushboolean(L, true);
    return 1;
}

int FlowYearPillar(lua_State* L) {
    const int c = scriptPeriods.flowYearCycle;
    PushGbk(L, GbkNameAt(StemNames, c) + GbkNameAt(BranchNames, c));
    return 1;
}

int FlowPalaceBranch(lua_State* L) {
    const TGridPalace* e = entryArg(L);
    if (!e) return nothing(L, valueForm(L));
    const int branch = text::floorMod(scriptChart.palaces[e->natalRole % 12].cycle, 12);
    if (valueForm(L)) PushName(L, BranchNames, branch);
    else lua_pushboolean(L, BranchCodeOf(TextArg(L, 3)) == branch);
    return 1;
}

int FlowPalaceNatal(lua_State* L) {
    const TGridPalace* e = entryArg(L);
    if (!e) return nothing(L, valueForm(L));
    if (valueForm(L)) PushName(L, PalaceNames, e->natalRole);
    else lua_pushboolean(L, PalaceRoleOf(TextArg(L, 3)) == e->natalRole);
    return 1;
}

int FlowPalaceHua(lua_State* L) {
    int layer;
    const TGridPalace* e = entryArg(L, &layer);
    if (!e) return nothing(L, valueForm(L));
    const uint8_t* flags = layerFlags(*e, layer);
    if (valueForm(L)) {
        const int k = firstSet(flags);
        PushGbk(L, k >= 0 ? GbkNameAt(HuaNames, k) : std::string());
    } else {
        lua_pushboolean(L, flags[HuaIndexOf(TextArg(L, 3))] != 0);
    }
    return 1;
}

int FlowPalaceAllHua(lua_State* L) {
    const TGridPalace* e = entryArg(L);
    if (!e) {
        if (valueForm(L)) PushTextTable(L, {});
        else lua_pushboolean(L, false);
        return 1;
    }
    const uint8_t* sets[3] = {e->natalHuaFlags, e->decadeHuaFlags, e->yearHuaFlags};
    if (valueForm(L)) {
        std::vector<std::string> names;
        for (int l = 0; l < 3; ++l)
            if (int k = firstSet(sets[l]); k >= 0) names.push_back(GbkNameAt(LayerNames, l) + GbkNameAt(HuaNames, k));
        PushTextTable(L, names);
    } else {
        const int k = HuaIndexOf(TextArg(L, 3));
        lua_pushboolean(L, sets[0][k] || sets[1][k] || sets[2][k]);
    }
    return 1;
}

int FlowPalaceRingGods(lua_State* L) {
    const int role = PalaceRoleOf(TextArg(L, 1));
    if (role < 0 || role > 11) {
        PushTextTable(L, {});
        return 1;
    }
    const TYearRing& r = scriptPeriods.yearRings[role];
    PushTextTable(L, {GbkNameAt(BoshiRingNames, r.boshiPos), GbkNameAt(JiangXingRingNames, r.jiangXingPos),
                      GbkNameAt(SuiJianRingNames, r.suiJianPos)});
    return 1;
}

int FlowPalaceFlowStars(lua_State* L) {
    int layer;
    const TGridPalace* e = entryArg(L, &layer);
    if (!e) {
        if (valueForm(L)) PushTextTable(L, {});
        else lua_pushboolean(L, false);
        return 1;
    }
    const uint8_t* codes = layer == 1 ? e->decadeCodes : e->yearCodes;
    const int count = std::min<int>(layer == 1 ? e->decadeCodeCount : e->yearCodeCount, 20);
    if (valueForm(L)) {
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i)
            if (codes[i] >= 1 && codes[i] <= 10) names.push_back(GbkNameAt(FlowStarNames, codes[i]));
        PushTextTable(L, names);
        return 1;
    }
    const std::string name = TextArg(L, 3);
    bool found = false;
    for (int c = 1; c <= 10 && !found; ++c) {
        if (name != GbkNameAt(FlowStarNames, c)) continue;
        for (int i = 0; i < count; ++i)
            if (codes[i] == c) found = true;
    }
    lua_pushboolean(L, found);
    return 1;
}

int StarFlowPalace(lua_State* L) {
    const TStarPeriodFlag* s = starArg(L);
    if (!s) {
        lua_pushboolean(L, false);
        return 1;
    }
    const int layer = LayerIndexOf(TextArg(L, 2));
    if (layer != 1 && layer != 2) return nothing(L, valueForm(L));
    const int offset = layer == 1 ? s->decadeOffset : s->yearOffset;
    if (valueForm(L)) PushName(L, PalaceNames, offset);
    else lua_pushboolean(L, PalaceRoleOf(TextArg(L, 3)) == offset);
    return 1;
}

int StarFlowHua(lua_State* L) {
    const TStarPeriodFlag* s = starArg(L);
    if (!s) {
        lua_pushboolean(L, false);
        return 1;
    }
    const int layer = LayerIndexOf(TextArg(L, 2));
    if (layer != 1 && layer != 2) return nothing(L, valueForm(L));
    const int k = layer == 1 ? s->decadeHua : s->yearHua;
    if (valueForm(L)) PushGbk(L, k >= 0 && k < 4 ? GbkNameAt(HuaNames, k) : std::string());
    else lua_pushboolean(L, k >= 0 && HuaIndexOf(TextArg(L, 3)) == k);
    return 1;
}

}  // namespace scriptapi
