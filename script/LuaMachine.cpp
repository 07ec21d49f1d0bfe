#include "script/LuaMachine.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <sys/stat.h>

#include <lua.hpp>

#include "platform/Clock.h"
#include "platform/FileWrite.h"
#include "platform/SystemCause.h"
#include "platform/Text.h"
#include "platform/TextBounds.h"
#include "script/ScriptApi.h"
#include "script/ScriptSource.h"

// Lua's character-class table with every byte from 0x80 up marked as a letter, so names written
// in Chinese are identifiers. It replaces the library's own table at link time, which works only
// while it sits in the object that also defines the machine: an object of its own inside a static
// library is never pulled in, and the stock table wins without a word. Bits: 0x01 letter,
// 0x02 digit, 0x04 printable, 0x08 space, 0x10 hex digit; index 0 is the end-of-stream marker.
#define LETTER16 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01
extern const unsigned char luai_ctype_[UCHAR_MAX + 2] = {
    0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x08, 0x08, 0x08, 0x08, 0x00, 0x00,  // 0.
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 1.
    0x0c, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04,  // 2.
    0x16, 0x16, 0x16, 0x16, 0x16, 0x16, 0x16, 0x16, 0x16, 0x16, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04,  // 3.
    0x04, 0x15, 0x15, 0x15, 0x15, 0x15, 0x15, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05,  // 4.
    0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x04, 0x04, 0x04, 0x04, 0x05,  // 5.
    0x04, 0x15, 0x15, 0x15, 0x15, 0x15, 0x15, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05,  // 6.
    0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x04, 0x04, 0x04, 0x04, 0x00,  // 7.
    LETTER16, LETTER16, LETTER16, LETTER16, LETTER16, LETTER16, LETTER16, LETTER16,                  // 8. to F.
};
#undef LETTER16

const char* const PrecompiledScriptMessage = "这是预编译的脚本，只能运行文本形式的脚本";
const char* const InterruptedMessage = "解释程序被手工中断了！";

std::string scriptOutput;
TMlInfo scriptPerson;
TChartData scriptChart;
TYiDate scriptSolarDate;
TYiDate scriptLunarDate;
TChartOptions scriptOptions;
TStarInfo scriptStars[31];
TPeriodTables scriptPeriods;

using namespace scriptapi;
template <int (*F)(lua_State*)>
constexpr lua_CFunction G = Guarded<F>;

const TScriptFunction ScriptFunctions[] = {
    {"输出", G<Output>},
    {"连接输出", G<OutputJoined>},
    {"输出数字", G<OutputNumber>},
    {"换行", G<NewLines>},
    {"文字比较", G<TextEqual>},
    {"输入", G<InputText>},
    {"输入数字", G<InputNumber>},
    {"随机数", G<RandomNumber>},
    {"天干", G<StemName>},
    {"地支", G<BranchName>},
    {"五行", G<ElementName>},
    {"六亲", G<TenGodName>},
    {"十二运星", G<StageName>},
    {"公历", G<SolarBirth>},
    {"农历", G<LunarBirth>},
    {"农历闰月", G<LunarLeap>},
    {"性别", G<IsSex>},
    {"姓名", G<PersonName>},
    {"出生地", G<BirthPlace>},
    {"出生年", G<BirthYear>},
    {"节气时间", G<SolarTermTime>},
    {"现时", G<NowTime>},
    {"儒略日", G<JulianDay>},
    {"公转农", G<SolarToLunarDate>},
    {"算四柱", G<PillarsOfDate>},
    {"天干五行", G<StemElement>},
    {"天干五行数", G<StemElementCode>},
    {"地支五行", G<BranchElement>},
    {"地支五行数", G<BranchElementCode>},
    {"天干六亲", G<StemTenGod>},
    {"天干六亲数", G<StemTenGodCode>},
    {"藏干", G<HiddenStem>},
    {"藏干数", G<HiddenStemCode>},
    {"藏干数量", G<HiddenStemCount>},
    {"天干相合", G<RelationTest<0>>},
    {"五合土", G<RelationTest<1>>},
    {"五合金", G<RelationTest<2>>},
    {"五合水", G<RelationTest<3>>},
    {"五合木", G<RelationTest<4>>},
    {"五合火", G<RelationTest<5>>},
    {"地支六合", G<RelationTest<6>>},
    {"子丑合", G<RelationTest<7>>},
    {"寅亥合", G<RelationTest<8>>},
    {"卯戌合", G<RelationTest<9>>},
    {"辰酉合", G<RelationTest<10>>},
    {"巳申合", G<RelationTest<11>>},
    {"午未合", G<RelationTest<12>>},
    {"地支相害", G<RelationTest<13>>},
    {"子未害", G<RelationTest<14>>},
    {"丑午害", G<RelationTest<15>>},
    {"寅巳害", G<RelationTest<16>>},
    {"卯辰害", G<RelationTest<17>>},
    {"申亥害", G<RelationTest<18>>},
    {"酉戌害", G<RelationTest<19>>},
    {"地支相冲", G<RelationTest<20>>},
    {"子午冲", G<RelationTest<21>>},
    {"丑未冲", G<RelationTest<22>>},
    {"寅申冲", G<RelationTest<23>>},
    {"卯酉冲", G<RelationTest<24>>},
    {"辰戌冲", G<RelationTest<25>>},
    {"巳亥冲", G<RelationTest<26>>},
    {"地支三合", G<RelationTest<27>>},
    {"三合木", G<RelationTest<28>>},
    {"三合火", G<RelationTest<29>>},
    {"三合金", G<RelationTest<30>>},
    {"三合水", G<RelationTest<31>>},
    {"三合土", G<RelationTest<32>>},
    {"地支三会", G<RelationTest<33>>},
    {"三会木", G<RelationTest<34>>},
    {"三会火", G<RelationTest<35>>},
    {"三会金", G<RelationTest<36>>},
    {"三会水", G<RelationTest<37>>},
    {"无礼刑", G<RelationTest<38>>},
    {"无恩刑", G<RelationTest<39>>},
    {"恃势刑", G<RelationTest<40>>},
    {"自刑", G<RelationTest<41>>},
    {"四柱数", G<PillarCodes>},
    {"四柱", G<PillarText>},
    {"纳音", G<PillarNaYin>},
    {"十干四化", G<StemFourHua>},
    {"五行局", G<BureauName>},
    {"命主星", G<LifeMasterStar>},
    {"身主星", G<BodyMasterStar>},
    {"子年斗君", G<DouJunBranch>},
    {"十二宫坐支", G<PalaceBranch>},
    {"十二宫干支", G<PalaceStemBranch>},
    {"十二宫星", G<PalaceStars>},
    {"十二宫年星", G<PalaceRingGods>},
    {"十二宫四化", G<PalaceHasHua>},
    {"十二宫自化", G<PalaceSelfHua>},
    {"星落宫", G<StarPalace>},
    {"星落支", G<StarBranch>},
    {"星四化", G<StarHua>},
    {"星地势", G<StarBrightness>},
    {"设置年龄", G<SetAge>},
    {"流年干支", G<FlowYearPillar>},
    {"流宫坐支", G<FlowPalaceBranch>},
    {"流宫坐宫", G<FlowPalaceNatal>},
    {"流宫四化", G<FlowPalaceHua>},
    {"流宫全四化", G<FlowPalaceAllHua>},
    {"流宫年星", G<FlowPalaceRingGods>},
    {"流宫流星", G<FlowPalaceFlowStars>},
    {"星落流宫", G<StarFlowPalace>},
    {"星流四化", G<StarFlowHua>},
};
const int ScriptFunctionCount = sizeof(ScriptFunctions) / sizeof(ScriptFunctions[0]);

namespace {

std::string fileNameOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Reads a script as Lua's own file loader would (a UTF-8 mark and a first line starting with '#'
// are skipped, the line break kept so line numbers hold), then brings it to GBK. Only text is loaded:
// a precompiled chunk is never checked by Lua and a crafted one crashes the program. The chunk is
// named after the file alone, so messages name the script rather than a shortened path.
int loadScript(lua_State* L, const std::string& path, const std::string& name) {
    // Only a regular file is read, of at most the size the editor takes: a pipe or a device named as
    // a script would never end.
    std::string bytes;
    const file_write::ReadStatus status = file_write::readRegularFile(path, text_bounds::MaxBytes, &bytes);
    if (status != file_write::ReadStatus::Read) {
        struct stat st {};
        const bool found = ::stat(path.c_str(), &st) == 0;
        const std::string why = !found ? system_cause::Text(errno, system_cause::Access::Read)
                                : status == file_write::ReadStatus::TooLarge ? "文件太大"
                                                                             : "不是普通文件";
        const std::string message = (found ? "无法读取脚本文件 " : "无法打开脚本文件 ") + path + "：" + why;
        lua_pushstring(L, text::utf8ToGbk(message).c_str());
        return LUA_ERRFILE;
    }
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    if (!bytes.empty() && bytes[0] == '#') {
        size_t eol = bytes.find('\n');
        bytes.erase(0, eol == std::string::npos ? bytes.size() : eol);
    }
    if (!bytes.empty() && bytes[0] == LUA_SIGNATURE[0]) {
        lua_pushfstring(L, "%s: %s", text::utf8ToGbk(name).c_str(), text::utf8ToGbk(PrecompiledScriptMessage).c_str());
        return LUA_ERRSYNTAX;
    }
    bytes = ScriptSourceToGbk(std::move(bytes));
    const std::string chunkName = ScriptChunkName(name);
    return luaL_loadbufferx(L, bytes.data(), bytes.size(), chunkName.c_str(), "t");
}

// Lua's allocator with a ceiling: a script that allocates without end gets "not enough memory"
// instead of taking the machine's memory.
void* limitedAlloc(void* ud, void* ptr, size_t oldSize, size_t newSize) {
    auto* budget = static_cast<MLuaMachine::MemoryBudget*>(ud);
    // Without a block, oldSize tells the kind of object: nothing is in use yet.
    const size_t old = ptr ? oldSize : 0;
    if (newSize == 0) {
        std::free(ptr);
        budget->used -= old;
        return nullptr;
    }
    if (newSize > old && newSize - old > budget->limit - std::min(budget->used, budget->limit)) return nullptr;
    void* p = std::realloc(ptr, newSize);
    if (!p) return nullptr;
    budget->used = budget->used - old + newSize;
    return p;
}

// Every so many instructions the window gets to answer its events. Once stopped, every instruction
// raises again, so a script that catches the error with pcall still ends.
constexpr int InterruptCheckCount = 10000;

void interruptHook(lua_State* L, lua_Debug*) {
    auto* interrupt = *static_cast<MLuaMachine::Interrupt**>(lua_getextraspace(L));
    if (!interrupt) return;
    if (!interrupt->interrupted && !(interrupt->check && interrupt->check())) return;
    if (!interrupt->interrupted) {
        interrupt->interrupted = true;
        lua_sethook(L, interruptHook, LUA_MASKCOUNT, 1);
    }
    const std::string message = text::utf8ToGbk(InterruptedMessage);
    luaL_error(L, "%s", message.c_str());
}

// os.exit would end the program without its closing questions.
int refuseExit(lua_State* L) {
    const std::string message = text::utf8ToGbk("脚本不能用 os.exit 结束程序");
    return luaL_error(L, "%s", message.c_str());
}

int panicHandler(lua_State* L) {
    const char* msg = lua_tostring(L, -1);
    std::fprintf(stderr, "PANIC: unprotected error in call to Lua API (%s)\n", msg ? msg : "?");
    return 0;  // Lua aborts then
}

std::string errorText(lua_State* L, int status) {
    if (status == LUA_ERRMEM) return "not enough memory";
    if (status != LUA_ERRRUN && status != LUA_ERRSYNTAX && status != LUA_ERRERR && status != LUA_ERRGCMM &&
        status != LUA_ERRFILE)
        return text::utf8ToGbk("脚本运行中出现了未知的异常");  // a foreign exception the host functions did not convert
    int t = lua_type(L, -1);
    if (t == LUA_TSTRING || t == LUA_TNUMBER) {
        size_t len = 0;
        const char* s = lua_tolstring(L, -1, &len);
        return ScriptMessageText(std::string(s, len));
    }
    return std::string("(error object is a ") + lua_typename(L, t) + " value)";
}

}  // namespace

MLuaMachine::MLuaMachine() { appRandom().seed(static_cast<unsigned>(std::time(nullptr))); }

MLuaMachine::~MLuaMachine() {
    if (L) lua_close(L);
}

void MLuaMachine::Open() {
    if (L) lua_close(L);
    opened = false;
    memory.used = 0;
    L = lua_newstate(limitedAlloc, &memory);
    if (!L) return;
    lua_atpanic(L, panicHandler);
    luaL_openlibs(L);
    *static_cast<Interrupt**>(lua_getextraspace(L)) = &interrupt;
    lua_sethook(L, interruptHook, LUA_MASKCOUNT, InterruptCheckCount);
    lua_getglobal(L, "os");
    lua_pushcfunction(L, refuseExit);
    lua_setfield(L, -2, "exit");
    lua_pop(L, 1);
    for (int i = 0; i < ScriptFunctionCount; ++i) {
        lua_pushcclosure(L, ScriptFunctions[i].func, 0);
        lua_setglobal(L, scriptapi::ScriptText(ScriptFunctions[i].name).c_str());
    }
    opened = true;
}

bool MLuaMachine::RunFile(const std::string& path) {
    const std::string name = fileNameOf(path);
    const std::string header = "***----------------------" + text::utf8ToGbk(name) + "------------------***\r\n";
    scriptOutput = header;
    std::string error;
    bool ok = false;
    try {
        if (!opened) Open();
        if (!opened) {
            error = "not enough memory";
        } else {
            lua_settop(L, 0);
            interrupt.interrupted = false;
            lua_sethook(L, interruptHook, LUA_MASKCOUNT, InterruptCheckCount);
            int status = loadScript(L, path, name);
            if (status == LUA_OK) status = lua_pcall(L, 0, LUA_MULTRET, 0);
            if (status == LUA_OK) ok = true;
            else error = errorText(L, status);
            lua_settop(L, 0);
        }
    } catch (const std::exception& e) {
        error = text::utf8ToGbk(e.what());
    }
    if (!ok) scriptOutput = header + text::utf8ToGbk("错误信息：") + error;
    return ok;
}

void MLuaMachine::Reset() {
    if (L) lua_close(L);
    L = nullptr;
    opened = false;
    Open();
}

void MLuaMachine::SetOptions(const TChartOptions* options) {
    if (options) scriptOptions = *options;
}

void MLuaMachine::SetData(const TMlInfo* person, const TChartData* chart, const TYiDate* solar,
                          const TYiDate* lunar) {
    if (person) scriptPerson = *person;
    if (chart) scriptChart = *chart;
    if (solar) scriptSolarDate = *solar;
    if (lunar) scriptLunarDate = *lunar;
}

void MLuaMachine::SetStarTable(const TStarInfo* rows) {
    if (!rows) return;
    for (int id = 1; id <= 30; ++id) scriptStars[id] = rows[id - 1];
}

std::string MLuaMachine::GetOutput() const { return scriptOutput; }
