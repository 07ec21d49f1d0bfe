// Script functions for calendar and person data: names of codes, the birth data as the chart saw
// them, and calendar services (solar terms, the clock, Julian days, lunar dates, four pillars).
#include <cmath>
#include <ctime>

#include <lua.hpp>

#include "calendar/CalendarDate.h"
#include "chart/ChartRules.h"
#include "script/LuaMachine.h"
#include "script/ScriptApi.h"

namespace scriptapi {

namespace {

// One calendar object for the script functions: it keeps the lunar year laid out last, so a loop over
// nearby dates does not lay the year out again at every call. Scripts run on the UI thread only.
MYiDateEx& calendar() {
    static MYiDateEx cal;
    return cal;
}

}  // namespace

void FourHuaStars(int stem, int16_t out[4]) {
    chart_rules::FourHuaStars(stem, scriptOptions.tg5, scriptOptions.tg7, scriptOptions.tg9, out);
}

void ScriptPillars(const TYiDate& date, int out[4]) {
    MYiDateEx& cal = calendar();
    TYiDate d = date;
    const double jd = cal.DateToJd(&d);
    TYiDate spring;
    cal.GetJieQiTime(d.year, 2, true, &spring);
    const int year = text::floorMod(d.year - (jd < cal.DateToJd(&spring) ? 1 : 0) + 6897, 60);
    TYiDate terms[3];
    const int monthBranch = cal.GetMonthJieQi(&d, terms);
    const int month = MYiDateEx::GanZhiOf(chart_rules::StemOnBranch(year, monthBranch), monthBranch);
    int day = 0, hour = 0;
    // The day changes at 23:00 and the hour stem follows the new day.
    chart_rules::DayHourCycles(cal.DayGanZhi(&d), d.hour, 0, &day, &hour);
    out[0] = year;
    out[1] = month;
    out[2] = day;
    out[3] = hour;
}

namespace {

void pushDate(lua_State* L, const TYiDate& d) { PushIntTable(L, {d.year, d.month, d.day, d.hour, d.minute}); }

int part(const TYiDate& d, int n) {
    const int16_t parts[5] = {d.year, d.month, d.day, d.hour, d.minute};
    return parts[WrapCode(n, 5)];
}

// A date table and the number of its parts to read (at most 5); parts not read stay 0 and no
// validity check is made. The first argument must be a table.
TYiDate dateArg(lua_State* L) {
    const lua_Number count = luaL_checknumber(L, 2);
    luaL_checktype(L, 1, LUA_TTABLE);
    const int n = std::isnan(count) ? 0 : static_cast<int>(std::fmin(std::fmax(std::trunc(count), 0.0), 5.0));
    int16_t parts[5] = {0, 0, 0, 0, 0};
    for (int i = 0; i < n; ++i) {
        lua_rawgeti(L, 1, i + 1);
        parts[i] = static_cast<int16_t>(IntArg(L, -1));
        lua_pop(L, 1);
    }
    return TYiDate{parts[0], parts[1], parts[2], parts[3], parts[4]};
}

}  // namespace

// ---- names of codes ----

int StemName(lua_State* L) {
    PushName(L, StemNames, IntArg(L, 1));
    return 1;
}

int BranchName(lua_State* L) {
    PushName(L, BranchNames, IntArg(L, 1));
    return 1;
}

int ElementName(lua_State* L) {
    PushName(L, ElementNames, IntArg(L, 1));
    return 1;
}

int TenGodName(lua_State* L) {
    PushName(L, TenGodNames, IntArg(L, 1));
    return 1;
}

int StageName(lua_State* L) {
    PushName(L, StageNames, IntArg(L, 1));
    return 1;
}

// ---- birth data ----

int SolarBirth(lua_State* L) {
    const int n = IntArg(L, 1);
    if (n == -1) pushDate(L, scriptSolarDate);
    else lua_pushinteger(L, part(scriptSolarDate, n));
    return 1;
}

int LunarBirth(lua_State* L) {
    const int n = IntArg(L, 1);
    const TYiDate& d = scriptLunarDate;
    if (n == -1) PushIntTable(L, {d.year, d.month, d.day, d.hour, d.minute, scriptPerson.bLeap ? 1 : 0});
    else lua_pushinteger(L, part(d, n));
    return 1;
}

int LunarLeap(lua_State* L) {
    lua_pushboolean(L, scriptPerson.bLeap != 0);
    return 1;
}

int IsSex(lua_State* L) {
    const std::string sex = TextArg(L, 1);
    const bool male = scriptPerson.bMale != 0;
    lua_pushboolean(L, (male && sex == ScriptText("男")) || (!male && sex == ScriptText("女")));
    return 1;
}

int PersonName(lua_State* L) {
    PushText(L, scriptPerson.name);
    return 1;
}

int BirthPlace(lua_State* L) {
    PushText(L, scriptPerson.addrName);
    return 1;
}

int BirthYear(lua_State* L) {
    lua_pushinteger(L, scriptChart.termYear);
    return 1;
}

// ---- calendar services ----

int SolarTermTime(lua_State* L) {
    const int year = IntArg(L, 1);
    // Month of the branch: 子 December, 丑 January (of the next year), 寅 February … 亥 November.
    int month = text::floorMod(IntArg(L, 2), 12) - 1;
    if (month < 1) month += 12;
    const bool jie = lua_gettop(L) < 3 || IntArg(L, 3) == 0;
    // The calendar's years are 16-bit; a year outside them has no solar terms to give.
    const long long y = static_cast<long long>(year) + (month == 1 ? 1 : 0);
    if (y < -32768 || y > 32767) luaL_argerror(L, 1, "year out of range");
    MYiDateEx& cal = calendar();
    TYiDate out;
    cal.GetJieQiTime(static_cast<int>(y), month, jie, &out);
    pushDate(L, out);
    return 1;
}

int NowTime(lua_State* L) {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    PushIntTable(L, {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min});
    return 1;
}

int JulianDay(lua_State* L) {
    TYiDate d = dateArg(L);
    lua_pushnumber(L, calendar().DateToJd(&d));
    return 1;
}

int SolarToLunarDate(lua_State* L) {
    TYiDate d = dateArg(L);
    TYiDate lunar;
    const bool leap = calendar().SolarToLunar(&d, &lunar);
    PushIntTable(L, {lunar.year, lunar.month, lunar.day, lunar.hour, lunar.minute, leap ? 1 : 0});
    return 1;
}

int PillarsOfDate(lua_State* L) {
    const TYiDate d = dateArg(L);
    int p[4];
    ScriptPillars(d, p);
    PushIntTable(L, {p[0], p[1], p[2], p[3]});
    return 1;
}

}  // namespace scriptapi
