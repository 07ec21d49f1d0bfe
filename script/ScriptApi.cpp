/*
 * Implements the conventions the script functions share: reading arguments, turning the program's
 * UTF-8 texts into the GBK bytes scripts see, building returned tables, looking names up, and the
 * basic output and input functions. Conversions are kept in two function-local maps, one keyed by
 * the text and one by a name table's address, so a recurring name is converted once. Lookups
 * compare a GBK argument byte for byte with GbkNames of a table; all but HuaIndexOf answer a miss
 * with the code just past the table's range. The output functions append to scriptOutput, the
 * buffer declared with the Lua machine.
 */
#include "script/ScriptApi.h"

#include <unordered_map>

#include <lua.hpp>

#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/UiDialogs.h"
#include "script/LuaMachine.h"

namespace scriptapi {

// ---- arguments and results ----

int32_t IntArg(lua_State* L, int arg) {
    // A null flag pointer means a table, nil or non-integral number such as 2.5 yields 0 rather
    // than an error.
    lua_Integer v = lua_tointegerx(L, arg, nullptr);
    // Keeps the low 32 bits by going through unsigned types, so 4294967297 becomes 1 and -1 stays
    // -1 without a signed overflow.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

std::string TextArg(lua_State* L, int arg) {
    size_t len = 0;
    const char* s = luaL_optlstring(L, arg, "", &len);
    return std::string(s, len);
}

// ---- script text ----

namespace {

// Transparent hashing together with std::equal_to<> lets the cache be searched with a string_view,
// without building a std::string for each lookup.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

}  // namespace

const std::string& ScriptText(std::string_view utf8) {
    static std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> cache;
    auto it = cache.find(utf8);
    if (it != cache.end()) return it->second;
    // Person texts change with every cast; a bounded cache keeps a long session small.
    if (cache.size() > 4096) cache.clear();
    return cache.emplace(std::string(utf8), text::utf8ToGbk(utf8)).first->second;
}

void PushText(lua_State* L, std::string_view utf8) { PushGbk(L, ScriptText(utf8)); }

void PushGbk(lua_State* L, const std::string& gbk) { lua_pushlstring(L, gbk.data(), gbk.size()); }

void ScriptError(lua_State* L, const std::string& utf8Message) {
    const std::string gbk = text::utf8ToGbk(utf8Message);
    lua_pushlstring(L, gbk.data(), gbk.size());
    lua_error(L);
    throw std::logic_error("lua_error returned");  // never reached: Lua errors are C++ exceptions here
}

// The count of the first call for an address fixes the vector; later calls for the same table
// return it as it was built.
const std::vector<std::string>& GbkNames(const char* const* table, size_t n) {
    static std::unordered_map<const void*, std::vector<std::string>> cache;
    auto it = cache.find(table);
    if (it != cache.end()) return it->second;
    std::vector<std::string> names;
    for (size_t i = 0; i < n; ++i) names.push_back(text::utf8ToGbk(table[i]));
    return cache.emplace(table, std::move(names)).first->second;
}

// The array part is sized for the values and one record slot holds [0] = -1, so {3, 5} becomes
// {[0] = -1, [1] = 3, [2] = 5}.
void PushIntTable(lua_State* L, const std::vector<int>& values) {
    lua_createtable(L, static_cast<int>(values.size()), 1);
    lua_pushinteger(L, -1);
    lua_rawseti(L, -2, 0);
    lua_Integer k = 1;
    for (int v : values) {
        lua_pushinteger(L, v);
        lua_rawseti(L, -2, k++);
    }
}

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

const char* const ElementNames[5] = {"水", "木", "火", "土", "金"};
const char* const TenGodNames[10] = {"比肩", "劫财", "食神", "伤官", "偏财", "正财", "七杀", "正官", "偏印", "正印"};
// Slot 0 is the empty text for no brightness; BrightnessCodeOf searches from 1 so that an empty
// name gives 6, not 0.
const char* const BrightnessNames[6] = {"", "庙", "旺", "闲", "平", "陷"};
const char* const LayerNames[3] = {"命", "限", "年"};

// ---- lookups ----

namespace {

// Index of the first slot in [from, N) whose GBK form equals the name, or -1.
template <size_t N>
int find(const char* const (&table)[N], std::string_view name, int from = 0) {
    // A from of 1 skips an empty slot 0, as StarIdOf and BrightnessCodeOf need.
    const std::vector<std::string>& names = GbkNames(table);
    for (int i = from; i < static_cast<int>(N); ++i)
        if (name == names[static_cast<size_t>(i)]) return i;
    return -1;
}

}  // namespace

int PalaceRoleOf(std::string_view name, int bodyRole) {
    int r = find(PalaceNames, name);
    if (r >= 0) return r;
    return name == ScriptText("身宫") ? bodyRole : 12;
}

int PalaceRoleOf(std::string_view name) { return PalaceRoleOf(name, scriptChart.bodyRole); }

const TPalaceInfo& ScriptPalace(int role) {
    return role >= 0 && role < 12 ? scriptChart.palaces[role] : scriptChart.bodyPalace;
}

int HuaIndexOf(std::string_view name) {
    int r = find(HuaNames, name);
    return r >= 0 ? r : 0;
}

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

// d and v are codes 0..9 in which odd codes are yang stems; adding 10 keeps v - d in 0..9.
// Example: day stem 乙 (2) and stem 甲 (1) give v = 11; 11 - 2 = 9 is odd and the day stem is yin,
// so v = 13 and (13 - 2) % 10 = 1, 劫财.
int TenGodCode(int stem, int dayStem) {
    int d = WrapCode(dayStem, 10);
    int v = WrapCode(stem, 10);
    if (d > v) v += 10;
    if (d % 2 == 0 && (v - d) % 2 == 1) v += 2;  // a yin day stem swaps the polarity pairs
    return (v - d) % 10;
}

int TenGodCode(int stem) { return TenGodCode(stem, WrapCode(scriptChart.dayPillar, 10)); }

// ---- host functions ----

int RaiseScriptError(lua_State* L, const char* what) { ScriptError(L, what); }

namespace {

// %s of the text: stops at an embedded NUL.
void append(const std::string& s) { scriptOutput.append(s.c_str()); }

constexpr const char* InputCaption = "Orvane周易软件";

// The prompt comes from the script (GBK); the answer goes back to it as GBK.
std::optional<std::string> askInput(const std::string& gbkPrompt) {
    return dialogs().input(InputCaption, text::gbkToUtf8(gbkPrompt) + std::string(13, ' '), "");
}

}  // namespace

int Output(lua_State* L) {
    append(TextArg(L, 1));
    // Each call ends its line with CRLF; OutputJoined writes the same text without it.
    scriptOutput += "\r\n";
    return 0;
}

int OutputJoined(lua_State* L) {
    append(TextArg(L, 1));
    return 0;
}

int OutputNumber(lua_State* L) {
    // Each number is followed by one blank, so that numbers written one after another stay apart.
    scriptOutput += strfmt("%d ", IntArg(L, 1));
    return 0;
}

int NewLines(lua_State* L) {
    int n = IntArg(L, 1);
    // n mod 31 by truncating division: a negative count writes nothing, at most 30 breaks.
    if (n <= 0) return 0;
    for (int k = n % 31; k > 0; --k) scriptOutput += "\r\n";
    return 0;
}

int TextEqual(lua_State* L) {
    lua_pushboolean(L, TextArg(L, 1) == TextArg(L, 2));
    return 1;
}

int InputText(lua_State* L) {
    std::optional<std::string> typed = askInput(TextArg(L, 1));
    std::string result;
    // A cancelled box leaves result empty, which is what the script receives.
    if (typed) {
        // An empty answer is one blank, so that a script tells it from Cancel.
        result = typed->empty() ? " " : text::utf8ToGbk(text::cutGbk(*typed, 200));
    }
    PushGbk(L, result);
    return 1;
}

int InputNumber(lua_State* L) {
    std::optional<std::string> typed = askInput(TextArg(L, 1));
    // Both a cancelled box and text that toDecimalDef can't read give 0.
    lua_pushinteger(L, typed ? text::toDecimalDef(*typed, 0) : 0);
    return 1;
}

int RandomNumber(lua_State* L) {
    lua_pushinteger(L, appRandom().next(10000000));
    return 1;
}

}  // namespace scriptapi
