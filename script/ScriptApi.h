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
struct TYiDate;

#include "chart/ChartNames.h"

namespace scriptapi {

// ---- arguments and results ----

// lua_tointegerx without a flag, low 32 bits: an integral number or numeric text gives its value,
// anything else 0.
int32_t IntArg(lua_State* L, int arg);
// luaL_optlstring with "" as default: nil or absent gives "", a number its text form, other types
// raise Lua's "bad argument" error.
std::string TextArg(lua_State* L, int arg);

// ---- script text ----
// Scripts see GBK bytes: text arguments arrive as GBK and are compared as bytes; every text handed to
// a script is GBK. The program's own texts are UTF-8 and are converted here, once for each text.

// GBK form of a UTF-8 text; names and other recurring texts are converted once and kept.
const std::string& ScriptText(std::string_view utf8);
// Pushes the GBK form of a UTF-8 text.
void PushText(lua_State* L, std::string_view utf8);
// Raises a Lua error with a UTF-8 message, converted for the script.
[[noreturn]] void ScriptError(lua_State* L, const std::string& utf8Message);

// GBK forms of a UTF-8 name table, built on first use and kept by the table's address.
const std::vector<std::string>& GbkNames(const char* const* table, size_t n);
template <size_t N>
const std::vector<std::string>& GbkNames(const char* const (&table)[N]) {
    return GbkNames(table, N);
}
// Pushes GBK bytes as they are.
void PushGbk(lua_State* L, const std::string& gbk);

// A new table {[0] = -1, v1 .. vn}; texts are GBK already.
void PushIntTable(lua_State* L, const std::vector<int>& values);
void PushTextTable(lua_State* L, const std::vector<std::string>& texts);

// Code arguments index name tables modulo the table length; a negative code wraps to the end.
constexpr int WrapCode(int code, int n) { return text::floorMod(code, n); }

template <size_t N>
const char* NameAt(const char* const (&table)[N], int code) {
    return table[WrapCode(code, static_cast<int>(N))];
}
// The GBK name of a code.
template <size_t N>
const std::string& GbkNameAt(const char* const (&table)[N], int code) {
    return GbkNames(table)[static_cast<size_t>(WrapCode(code, static_cast<int>(N)))];
}
template <size_t N>
void PushName(lua_State* L, const char* const (&table)[N], int code) {
    PushGbk(L, GbkNameAt(table, code));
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

// ---- name lookups: the first equal slot, byte for byte (GBK names) ----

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

// ---- calendar and person data ----

// 禄 权 科 忌 star ids of a stem under the school options of scriptOptions.
void FourHuaStars(int stem, int16_t out[4]);
// Year, month, day and hour pillars (sexagenary codes) of a Beijing-time moment, options ignored.
void ScriptPillars(const TYiDate& date, int out[4]);

// 天干 地支 五行 六亲 十二运星
int StemName(lua_State* L);
int BranchName(lua_State* L);
int ElementName(lua_State* L);
int TenGodName(lua_State* L);
int StageName(lua_State* L);
// 公历 农历 农历闰月 性别 姓名 出生地 出生年
int SolarBirth(lua_State* L);
int LunarBirth(lua_State* L);
int LunarLeap(lua_State* L);
int IsSex(lua_State* L);
int PersonName(lua_State* L);
int BirthPlace(lua_State* L);
int BirthYear(lua_State* L);
// 节气时间 现时 儒略日 公转农 算四柱
int SolarTermTime(lua_State* L);
int NowTime(lua_State* L);
int JulianDay(lua_State* L);
int SolarToLunarDate(lua_State* L);
int PillarsOfDate(lua_State* L);

// ---- stem and branch relations ----

// 天干五行 天干五行数 地支五行 地支五行数 天干六亲 天干六亲数 藏干 藏干数 藏干数量
int StemElement(lua_State* L);
int StemElementCode(lua_State* L);
int BranchElement(lua_State* L);
int BranchElementCode(lua_State* L);
int StemTenGod(lua_State* L);
int StemTenGodCode(lua_State* L);
int HiddenStem(lua_State* L);
int HiddenStemCode(lua_State* L);
int HiddenStemCount(lua_State* L);
// The 42 relation tests 天干相合 五合土 … 自刑, by their row in the relation table (registration order).
constexpr int RelationCount = 42;
int TestRelation(lua_State* L, int row);
const char* RelationName(int row);
template <int Row>
int RelationTest(lua_State* L) {
    return TestRelation(L, Row);
}
// 四柱数 四柱 纳音 十干四化
int PillarCodes(lua_State* L);
int PillarText(lua_State* L);
int PillarNaYin(lua_State* L);
int StemFourHua(lua_State* L);

// ---- chart queries ----

// 五行局 命主星 身主星 子年斗君
int BureauName(lua_State* L);
int LifeMasterStar(lua_State* L);
int BodyMasterStar(lua_State* L);
int DouJunBranch(lua_State* L);
// 十二宫坐支 十二宫干支 十二宫星 十二宫年星 十二宫四化 十二宫自化
int PalaceBranch(lua_State* L);
int PalaceStemBranch(lua_State* L);
int PalaceStars(lua_State* L);
int PalaceRingGods(lua_State* L);
int PalaceHasHua(lua_State* L);
int PalaceSelfHua(lua_State* L);
// 星落宫 星落支 星四化 星地势
int StarPalace(lua_State* L);
int StarBranch(lua_State* L);
int StarHua(lua_State* L);
int StarBrightness(lua_State* L);

// ---- yearly layers ----

// 设置年龄 流年干支
int SetAge(lua_State* L);
int FlowYearPillar(lua_State* L);
// 流宫坐支 流宫坐宫 流宫四化 流宫全四化 流宫年星 流宫流星
int FlowPalaceBranch(lua_State* L);
int FlowPalaceNatal(lua_State* L);
int FlowPalaceHua(lua_State* L);
int FlowPalaceAllHua(lua_State* L);
int FlowPalaceRingGods(lua_State* L);
int FlowPalaceFlowStars(lua_State* L);
// 星落流宫 星流四化
int StarFlowPalace(lua_State* L);
int StarFlowHua(lua_State* L);

}  // namespace scriptapi
