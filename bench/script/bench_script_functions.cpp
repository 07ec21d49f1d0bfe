// Each script function called 100,000 times from a script file in a program folder, on a cast chart:
// what a user's loop over the chart costs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "chart/ChartEngine.h"
#include "platform/Format.h"
#include "script/LuaMachine.h"

namespace {

// Arguments of a typical call; functions not listed take none.
const std::map<std::string, std::string> Arguments = {
    {"输出", "'命宫'"}, {"连接输出", "'命宫'"}, {"输出数字", "12"}, {"换行", "1"}, {"文字比较", "'命宫', '命宫'"},
    {"天干", "3"}, {"地支", "3"}, {"五行", "3"}, {"六亲", "3"}, {"十二运星", "3"}, {"公历", "-1"}, {"农历", "-1"},
    {"性别", "'男'"}, {"节气时间", "2024, 3, 0"}, {"儒略日", "{2000, 1, 1, 12, 0}, 5"},
    {"公转农", "{2023, 3, 22, 0, 0}, 5"}, {"算四柱", "{2024, 2, 4, 23, 30}, 5"},
    {"天干五行", "3"}, {"天干五行数", "3"}, {"地支五行", "3"}, {"地支五行数", "3"}, {"天干六亲", "3"},
    {"天干六亲数", "3"}, {"藏干", "3, 1"}, {"藏干数", "3, 1"}, {"藏干数量", "3"}, {"四柱数", "-1"}, {"四柱", "2"},
    {"纳音", "2"}, {"十干四化", "'庚'"}, {"十二宫坐支", "'命宫', '午'"}, {"十二宫干支", "'命宫'"},
    {"十二宫星", "'财帛'"}, {"十二宫年星", "'命宫'"}, {"十二宫四化", "'仆役', '忌'"}, {"十二宫自化", "'命宫', '权'"},
    {"星落宫", "'天姚'"}, {"星落支", "'天姚', '未'"}, {"星四化", "'太阴'"}, {"星地势", "'紫微'"},
};

// Owns the temporary program folder, and the engine and script machine every benchmark in this
// file shares.
struct Folder {
    std::string root;
    MTeravEx engine;
    MLuaMachine machine;
    Folder() {
        namespace fs = std::filesystem;
        // The process id keeps concurrent runs apart (pid 4242 gives terav-bench-script-4242/);
        // the trailing slash matters because paths below are built as root + "script/".
        root = (fs::temp_directory_path() / strfmt("terav-bench-script-%d", static_cast<int>(getpid()))).string() + "/";
        // Clears anything left by an earlier run that had the same process id.
        fs::remove_all(root);
        for (const char* d : {"dat", "script", "doc", "skins", "Terav_f"}) fs::create_directories(root + d);
        setenv("TERAV_HOME", root.c_str(), 1);
        TMlInfo w;
        w.name = "张三";
        w.date[0] = 2000;
        w.date[1] = 8;
        w.date[2] = 16;
        w.date[3] = 4;
        w.bMale = 0;
        engine.Cast(&w);
        // Runs after Cast, so the engine it is handed already holds the chart.
        HandCastToMachine(machine, engine);
    }
    ~Folder() { std::filesystem::remove_all(root); }
};

Folder& folder() {
    // Built on the first benchmark call rather than at registration, and destroyed at exit, which
    // removes the folder.
    static Folder f;
    return f;
}

void CallFunction(benchmark::State& state, std::string name) {
    Folder& f = folder();
    auto it = Arguments.find(name);
    // A function missing from Arguments gets an empty list, so the script calls f().
    const std::string args = it == Arguments.end() ? "" : it->second;
    const std::string path = f.root + "script/" + name + ".lua";
    // The loop of a script: 100,000 calls and nothing else.
    std::ofstream(path) << "local f = " << name << " for i = 1, 100000 do f(" << args << ") end";
    for (auto _ : state) {
        if (!f.machine.RunFile(path)) state.SkipWithError(f.machine.GetOutput().c_str());
    }
    // Each iteration makes 100,000 calls, so the items rate reads as calls per second.
    state.SetItemsProcessed(state.iterations() * 100000);
}

// Runs during static initialisation, before main, registering one benchmark per script function;
// the stored 0 is never read.
const int registered = [] {
    for (int i = 0; i < ScriptFunctionCount; ++i) {
        const std::string name = ScriptFunctions[i].name;
        if (name == "输入" || name == "输入数字") continue;  // modal input boxes
        benchmark::RegisterBenchmark(("100k " + name).c_str(), CallFunction, name)->Unit(benchmark::kMillisecond);
    }
    return 0;
}();

}  // namespace
