// The Lua machine MLuaMachine that runs the user's interpretation scripts, and the script data the script
// functions read: the output buffer and private copies of the cast chart.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "calendar/CalendarDate.h"
#include "chart/BirthRecord.h"
#include "chart/ChartEngine.h"
#include "interpret/PeriodTables.h"

struct lua_State;
typedef int (*lua_CFunction)(lua_State* L);

// One row of the registration table: the global name a script calls and the host function behind it.
struct TScriptFunction {
    const char* name;
    lua_CFunction func;
};

// Every script function, in registration order; the script editor's help list shows the same names.
extern const TScriptFunction ScriptFunctions[];
extern const int ScriptFunctionCount;

// Text of the script being run, GBK as scripts see text: the header line, then what the output
// functions wrote. Whoever shows it converts it once (text::gbkToUtf8).
extern std::string scriptOutput;
// Copies of the cast that the main window hands over before a run; the script functions read
// only these, never the chart engine.
// The person record; its bLeap tells whether the lunar birth date lies in a leap month.
extern TMlInfo scriptPerson;
// The chart; its age is overwritten when a script sets the age of the yearly layers.
extern TChartData scriptChart;
// The birth moment as the chart uses it (after the time correction of the options) and its lunar date.
extern TYiDate scriptSolarDate;
extern TYiDate scriptLunarDate;
extern TChartOptions scriptOptions;
// The star index by star id 1..30; row 0 stays empty.
extern TStarInfo scriptStars[31];
// The yearly tables: zero at the start, rebuilt only by a successful 设置年龄 and kept across scripts,
// runs and new chart copies until the next one.
extern TPeriodTables scriptPeriods;

class MTeravEx;
class MLuaMachine;
// Hands the engine's cast to the machine as a run command does: options, person, chart, the two
// dates and the star rows 1..30.
void HandCastToMachine(MLuaMachine& machine, const MTeravEx& engine);
// The report of a script file that is a precompiled chunk; only text scripts run.
extern const char* const PrecompiledScriptMessage;
// The report of a script stopped while it ran (取消).
extern const char* const InterruptedMessage;

class MLuaMachine {
public:
    // Memory one state may hold; past it the script ends with "not enough memory".
    static constexpr size_t DefaultMemoryLimit = size_t{1} << 30;

    MLuaMachine();
    ~MLuaMachine();
    MLuaMachine(const MLuaMachine&) = delete;
    MLuaMachine& operator=(const MLuaMachine&) = delete;

    // A new state with the standard libraries and every script function registered as a global.
    void Open();
    // Runs one script file in the shared state. The header line and the script's text, or the header
    // and the error report, are in scriptOutput afterwards.
    bool RunFile(const std::string& path);
    // A fresh state: globals that earlier scripts defined are gone.
    void Reset();

    void SetOptions(const TChartOptions* options);
    void SetData(const TMlInfo* person, const TChartData* chart, const TYiDate* solar, const TYiDate* lunar);
    // rows: the engine's star index rows for star ids 1..30.
    void SetStarTable(const TStarInfo* rows);

    // scriptOutput (GBK).
    std::string GetOutput() const;
    // Takes effect at the next Open or Reset.
    void SetMemoryLimit(size_t bytes) { memory.limit = bytes; }

    // Called every few thousand Lua instructions while a script runs, so the window can answer its
    // events; true stops the script, which then fails with InterruptedMessage.
    void SetInterruptCheck(std::function<bool()> check) { interrupt.check = std::move(check); }
    // The last RunFile was stopped by the check.
    bool WasInterrupted() const { return interrupt.interrupted; }
    struct Interrupt {
        std::function<bool()> check;
        bool interrupted = false;
    };

    // What the state's allocator keeps.
    struct MemoryBudget {
        size_t used = 0;
        size_t limit = DefaultMemoryLimit;
    };

private:
    lua_State* L = nullptr;
    bool opened = false;
    MemoryBudget memory;
    Interrupt interrupt;
};
