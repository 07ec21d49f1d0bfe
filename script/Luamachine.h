// The Lua machine that runs the user's interpretation scripts, and the script data the script
// functions read: the output buffer and private copies of the cast chart.
#pragma once

#include <string>

#include "chart/MlInfo.h"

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

// Text of the script being run (UTF-8): the header line, then what the output functions wrote.
extern std::string scriptOutput;
// The person record of the cast; its bLeap tells whether the lunar birth date lies in a leap month.
extern TMlInfo scriptPerson;

class MLuaMachine {
public:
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

    std::string GetOutput() const;

private:
    lua_State* L = nullptr;
    bool opened = false;
};
