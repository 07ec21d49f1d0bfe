/*
 * Helpers and host functions for the script API. IntArg and TextArg read Lua arguments as 32-bit
 * integers or byte strings, and the Push helpers return lists as tables that also hold -1 at key
 * 0. The GBK name tables are indexed by the codes the chart uses, and the *Of lookups map a name
 * back to its code, falling back to a code just past the table when nothing matches. The host
 * functions append to the shared scriptOutput buffer, ask the user through input dialogs, or read
 * scriptChart for the day stem.
 */
#include "script/Scriptapi.h"

#include <lua.hpp>

#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/UiDialogs.h"
#include "script/Luamachine.h"

namespace scriptapi {

// ---- arguments and results ----

int32_t IntArg(lua_State* L, int arg) {
    // A value Lua cannot convert to an integer reads as 0.
    lua_Integer v = lua_tointegerx(L, arg, nullptr);
    // Only the low 32 bits are kept, so 4294967297 reads as 1 and -1 stays -1.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

std::string TextArg(lua_State* L, int arg) {
    size_t len = 0;
    // A missing or nil argument becomes "", and a number becomes its text. The length is taken as
    // well, so embedded NULs survive.
    const char* s = luaL_optlstring(L, arg, "", &len);
    return std::string(s, len);
}

void PushIntTable(lua_State* L, const std::vector<int>& values) {
    // The array part is sized for the values, plus one hash slot for key 0. For example, {5, 7}
    // becomes t[0] = -1, t[1] = 5 and t[2] = 7.
    lua_createtable(L, static_cast<int>(values.size()), 1);
    lua_pushinteger(L, -1);
    lua_rawseti(L, -2, 0);
    lua_Integer k = 1;
    for (int v : values) {
        lua_pushinteger(L, v);
        lua_rawseti(L, -2, k++);
    }
}

// Uses the same layout as PushIntTable, and each string is pushed with its full length.
void PushTextTable(lua_State* L, const std::vector<std::string>& texts) {
    lua_createtable(L, static_cast<int>(texts.size()), 1);
    lua_pushinteger(L, -1);
    lua_rawseti(L, -2, 0);
    lua_Integer k = 1;
    for (const std::string& t : texts) {
        lua_pushlstring(L, t.data(), t.size());
        lua_rawseti(L, -2, k++);
    }
}

// ---- name tables ----

const char* const StemNames[10] = {"癸", "甲", "乙", "丙", "丁", "戊", "己", "庚", "辛", "壬"};
const char* const BranchNames[12] = {"亥", "子", "丑", "寅", "卯", "辰", "巳", "午", "未", "申", "酉", "戌"};
const char* const ElementNames[5] = {"水", "木", "火", "土", "金"};
const char* const TenGodNames[10] = {"比肩", "劫财", "食神", "伤官", "偏财", "正财", "七杀", "正官", "偏印", "正印"};
const char* const StageNames[12] = {"长生", "沐浴", "冠带", "临官", "帝旺", "衰", "病", "死", "墓", "绝", "胎", "养"};
const char* const PalaceNames[12] = {"命宫", "兄弟", "夫妻", "子女", "财帛", "疾厄",
                                     "迁移", "仆役", "官禄", "田宅", "福德", "父母"};
// Slot 0 is empty so that star ids start at 1; StarIdOf searches from 1, so "" never names a star.
const char* const StarNames[65] = {
    "",     "紫微", "天机", "太阳", "武曲", "天同", "廉贞", "天府", "太阴", "贪狼", "巨门", "天相", "天梁",
    "七杀", "破军", "擎羊", "陀罗", "火星", "铃星", "地劫", "地空", "禄存", "文昌", "文曲", "天魁",
    "天钺", "天马", "左辅", "右弼", "红鸾", "天姚", "天哭", "天虚", "天喜", "台辅", "封诰", "解神",
    "天巫", "天月", "阴煞", "三台", "八座", "恩光", "天贵", "天官", "天福", "龙池", "凤阁", "孤辰",
    "寡宿", "蜚廉", "破碎", "天才", "天寿", "截空", "天伤", "天使", "旬空", "天刑", "天空", "天厨",
    "月德", "岁破", "大耗", "咸池"};
const char* const HuaNames[4] = {"禄", "权", "科", "忌"};
// Slot 0 is empty and BrightnessCodeOf searches from 1, so valid codes are 1..5.
const char* const BrightnessNames[6] = {"", "庙", "旺", "闲", "平", "陷"};
const char* const LayerNames[3] = {"命", "限", "年"};
const char* const NaYinNames[30] = {"大海水", "海中金", "炉中火", "大林木", "路旁土", "剑锋金", "山头火", "涧下水",
                                    "城头土", "白腊金", "杨柳木", "泉中水", "屋上土", "霹雳火", "松柏木", "长流水",
                                    "沙中金", "山下火", "平地木", "壁上土", "金箔金", "覆灯火", "天河水", "大驿土",
                                    "钗钏金", "桑柘木", "大溪水", "沙中土", "天上火", "石榴木"};
const char* const BureauNames[5] = {"金四局", "水二局", "火六局", "土五局", "木三局"};
const char* const BoshiRingNames[12] = {"博士", "力士", "青龙", "小耗", "将军", "奏书",
                                        "飞廉", "喜神", "病符", "大耗", "伏兵", "官府"};
const char* const JiangXingRingNames[12] = {"将星", "攀鞍", "岁驿", "息神", "华盖", "劫煞",
                                            "灾煞", "天煞", "指背", "咸池", "月煞", "亡神"};
const char* const SuiJianRingNames[12] = {"岁建", "晦气", "丧门", "贯索", "官符", "小耗",
                                          "大耗", "龙德", "白虎", "天德", "吊客", "病符"};
const char* const FlowStarNames[11] = {"",     "天魁", "天钺", "禄存", "擎羊", "陀罗",
                                       "文昌", "文曲", "红鸾", "天喜", "天马"};

// ---- lookups ----

namespace {

// Index of the first slot in [from, N) equal to name, or -1.
template <size_t N>
int find(const char* const (&table)[N], std::string_view name, int from = 0) {
    for (int i = from; i < static_cast<int>(N); ++i)
        if (name == table[i]) return i;
    return -1;
}

}  // namespace

// "身宫" maps to the caller's body role. Any other unknown name gives 12, which ScriptPalace reads
// as the body palace.
int PalaceRoleOf(std::string_view name, int bodyRole) {
    int r = find(PalaceNames, name);
    if (r >= 0) return r;
    return name == "身宫" ? bodyRole : 12;
}

int PalaceRoleOf(std::string_view name) { return PalaceRoleOf(name, scriptChart.bodyRole); }

const TPalaceInfo& ScriptPalace(int role) {
    return role >= 0 && role < 12 ? scriptChart.palaces[role] : scriptChart.bodyPalace;
}

// An unknown name counts as index 0, the first entry of HuaNames, rather than failing.
int HuaIndexOf(std::string_view name) {
    int r = find(HuaNames, name);
    return r >= 0 ? r : 0;
}

// 65 lies past the table, and callers that accept only ids 1..30 reject it.
int StarIdOf(std::string_view name) {
    int r = find(StarNames, name, 1);
    return r >= 0 ? r : 65;
}

int BranchCodeOf(std::string_view name) {
    int r = find(BranchNames, name);
    return r >= 0 ? r : 12;
}

int BrightnessCodeOf(std::string_view name) {
    int r = find(BrightnessNames, name, 1);
    return r >= 0 ? r : 6;
}

int LayerIndexOf(std::string_view name) {
    int r = find(LayerNames, name);
    return r >= 0 ? r : 3;
}

// Example with yin day stem 2 and stem 1: v becomes 11, the odd gap 9 lifts v to 13, and (13 - 2)
// % 10 = 1. Example with yang day stem 3 and stem 1: v becomes 11 and (11 - 3) % 10 = 8.
int TenGodCode(int stem, int dayStem) {
    int d = WrapCode(dayStem, 10);
    int v = WrapCode(stem, 10);
    if (d > v) v += 10;
    if (d % 2 == 0 && (v - d) % 2 == 1) v += 2;  // a yin day stem swaps the polarity pairs
    return (v - d) % 10;
}

int TenGodCode(int stem) { return TenGodCode(stem, WrapCode(scriptChart.dayPillar, 10)); }

// ---- host functions ----

int RaiseScriptError(lua_State* L, const char* what) { return luaL_error(L, "%s", what); }

namespace {

// %s of the text: stops at an embedded NUL.
void append(const std::string& s) { scriptOutput.append(s.c_str()); }

constexpr const char* InputCaption = "Orvane周易软件";

std::optional<std::string> askInput(const std::string& prompt) {
    return dialogs().input(InputCaption, prompt + std::string(13, ' '), "");
}

// Decimal with an optional sign; 0 for anything else or a value beyond 32 bits.
int32_t decimalOrZero(const std::string& typed) {
    // Example: "-2147483648" passes the bound at 2147483648 and is then negated, while
    // "+2147483648" fails the INT32_MAX check and gives 0. A lone sign or an empty string gives 0.
    std::string t = text::trim(typed);
    size_t i = (!t.empty() && (t[0] == '+' || t[0] == '-')) ? 1 : 0;
    if (i == t.size()) return 0;
    long long v = 0;
    for (size_t k = i; k < t.size(); ++k) {
        if (t[k] < '0' || t[k] > '9') return 0;
        v = v * 10 + (t[k] - '0');
        if (v > 2147483648LL) return 0;
    }
    if (t[0] == '-') v = -v;
    if (v > INT32_MAX) return 0;
    return static_cast<int32_t>(v);
}

}  // namespace

// Returns no values to Lua, like the other output functions.
int Output(lua_State* L) {
    append(TextArg(L, 1));
    scriptOutput += "\r\n";
    return 0;
}

int OutputJoined(lua_State* L) {
    append(TextArg(L, 1));
    return 0;
}

int OutputNumber(lua_State* L) {
    // Each number is followed by one blank and no line break.
    scriptOutput += strfmt("%d ", IntArg(L, 1));
    return 0;
}

int NewLines(lua_State* L) {
    int n = IntArg(L, 1);
    // n mod 31 by truncating division: a negative count writes nothing, at most 30 breaks.
    if (n <= 0) return 0;
    // Example: n = 35 writes 4 breaks, and n = 31 writes none.
    for (int k = n % 31; k > 0; --k) scriptOutput += "\r\n";
    return 0;
}

int TextEqual(lua_State* L) {
    // Compares the raw bytes, so the comparison is exact and case-sensitive.
    lua_pushboolean(L, TextArg(L, 1) == TextArg(L, 2));
    return 1;
}

int InputText(lua_State* L) {
    std::optional<std::string> typed = askInput(TextArg(L, 1));
    std::string result;
    if (typed) {
        // An empty answer is one blank, so that a script tells it from Cancel.
        result = typed->empty() ? " " : text::cutGbk(*typed, 200);
    }
    // Cancel leaves result empty, so the script receives "".
    lua_pushlstring(L, result.data(), result.size());
    return 1;
}

int InputNumber(lua_State* L) {
    std::optional<std::string> typed = askInput(TextArg(L, 1));
    // Cancel and unreadable input both push 0, so a script cannot tell them apart.
    lua_pushinteger(L, typed ? decimalOrZero(*typed) : 0);
    return 1;
}

int RandomNumber(lua_State* L) {
    lua_pushinteger(L, appRandom().next(10000000));
    return 1;
}

}  // namespace scriptapi
