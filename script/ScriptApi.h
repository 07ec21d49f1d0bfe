// Conventions shared by all script functions (arguments, returned tables, code numbering, name
// tables, name lookups) and the basic functions: output, text comparison, input boxes, random numbers.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Text.h"

struct lua_State;
struct TPalaceInfo;

#include "chart/ChartNames.h"

namespace scriptapi {

// ---- arguments and results ----

// lua_tointegerx without a flag, low 32 bits: an integral number or numeric text gives its value,
// anything else 0.
int32_t IntArg(lua_State* L, int arg);
// luaL_optlstring with "" as default: nil or absent gives "", a number its text form, other types
// raise Lua's "bad argument" error.
std::string TextArg(lua_State* L, int arg);

// A new table {[0] = -1, v1 .. vn}.
void PushIntTable(lua_State* L, const std::vector<int>& values);
void PushTextTable(lua_State* L, const std::vector<std::string>& texts);

// Code arguments index name tables modulo the table length; a negative code wraps to the end.
constexpr int WrapCode(int code, int n) { return text::floorMod(code, n); }

template <size_t N>
const char* NameAt(const char* const (&table)[N], int code) {
    return table[WrapCode(code, static_cast<int>(N))];
}

// ---- name tables (UTF-8), numbered as the chart engine numbers its codes; shared ones are the engine's ----

inline const char* const (&StemNames)[10] = chart_names::StemNames;         // 0 癸, 1 甲 … 9 壬
inline const char* const (&BranchNames)[12] = chart_names::BranchNames;       // 0 亥, 1 子 … 11 戌
extern const char* const ElementNames[5];       // 0 水, 1 木, 2 火, 3 土, 4 金
extern const char* const TenGodNames[10];       // 0 比肩 … 9 正印
inline const char* const (&StageNames)[12] = chart_names::GrowthStageNames;        // 0 长生 … 11 养
inline const char* const (&PalaceNames)[12] = chart_names::PalaceNames;       // by role: 0 命宫 … 11 父母
inline const char* const (&StarNames)[65] = chart_names::StarNames;         // by star id 1..64; 0 names no star
inline const char* const (&HuaNames)[4] = chart_names::HuaNames;           // 禄 权 科 忌
extern const char* const BrightnessNames[6];    // 1 庙 … 5 陷; 0 none
extern const char* const LayerNames[3];         // 命 限 年
inline const char* const (&NaYinNames)[30] = chart_names::NayinNames;        // 0 大海水 (壬戌 癸亥), 1 海中金 (甲子 乙丑) …
inline const char* const (&BureauNames)[5] = chart_names::BureauNames;        // by bureau index: 金四局 水二局 火六局 土五局 木三局
inline const char* const (&BoshiRingNames)[12] = chart_names::BoshiNames;    // 博士 … 官府
inline const char* const (&JiangXingRingNames)[12] = chart_names::JiangXingNames;  // 将星 … 亡神
inline const char* const (&SuiJianRingNames)[12] = chart_names::SuiJianNames;  // 岁建 … 病符
inline const char* const (&FlowStarNames)[11] = chart_names::FlowStarNames;     // 1 天魁 … 10 天马; 0 none

// ---- name lookups: the first equal slot, byte for byte ----

// The twelve palace names, then "身宫" (the chart's body role); 12 for anything else, which
// indexes the body palace record.
int PalaceRoleOf(std::string_view name, int bodyRole);
int PalaceRoleOf(std::string_view name);  // with the body role of scriptChart
// The palace record of a role of scriptChart: 0..11 the palaces, anything else the body palace.
const TPalaceInfo& ScriptPalace(int role);
int HuaIndexOf(std::string_view name);         // 0..3; 0 (禄) for anything else
int StarIdOf(std::string_view name);           // 1..64; 65 for anything else
int BranchCodeOf(std::string_view name);       // 0..11; 12 for anything else
int BrightnessCodeOf(std::string_view name);   // 1..5; 6 for anything else
int LayerIndexOf(std::string_view name);       // 0..2; 3 for anything else

// Ten-god relation (0 比肩 … 9 正印) of stem s to the day stem.
int TenGodCode(int stem, int dayStem);
int TenGodCode(int stem);  // to the day stem of scriptChart

// ---- host functions ----

// Wraps a host function so that a C++ exception becomes a Lua error of the script instead of an
// unknown failure. Lua's own errors pass through untouched.
int RaiseScriptError(lua_State* L, const char* what);
template <int (*F)(lua_State*)>
int Guarded(lua_State* L) {
    std::string what;
    try {
        return F(L);
    } catch (const std::exception& e) {
        what = e.what();
    }
    return RaiseScriptError(L, what.c_str());
}

// The basic functions: 输出 连接输出 输出数字 换行 文字比较 输入 输入数字 随机数.
int Output(lua_State* L);
int OutputJoined(lua_State* L);
int OutputNumber(lua_State* L);
int NewLines(lua_State* L);
int TextEqual(lua_State* L);
int InputText(lua_State* L);
int InputNumber(lua_State* L);
int RandomNumber(lua_State* L);

}  // namespace scriptapi
