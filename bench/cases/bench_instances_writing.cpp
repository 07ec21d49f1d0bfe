// One, two, four and eight instances of the program writing cases back to back in one real program
// folder (1,000 saved cases): each a process of its own that saves an edited remark of one of its own
// cases by id, as the window's 存旧 does, with now and then a new case stored and one deleted, as fast
// as it can, all started at once. Measured: the writes of all of them a second against one instance
// alone (vs_alone), and the longest single write any of them waited for (longest_ms), with the load
// average as the run ended (load1).
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/ProgramFolder.h"
#include "cases/CaseStore.h"
#include "tests/cases/CaseFixtures.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWrites = 300;  // of each instance

BenchProgramFolder& folder() {
    static BenchProgramFolder f;
    static const bool filled = case_fixtures::FillStore(f.path(), 1000, "存");
    (void)filled;
    return f;
}

double loadAverage() {
    std::ifstream in("/proc/loadavg");
    double one = 0;
    in >> one;
    return one;
}

// One instance's writes once it reads its go: the longest in ns, then how many were done, on out.
[[noreturn]] void instance(int k, int go, int out) {
    char byte;
    if (read(go, &byte, 1) != 1) _exit(2);
    MRecordBase store;
    if (store.Open(folder().dat("Terav.db"), false) != 0) _exit(3);
    struct Own {
        int id;
        TRecordData record;
        TStoreStamp stamp;
    };
    std::vector<Own> own;
    long long longest = 0;
    int done = 0;
    auto timed = [&](auto&& write) {
        const Clock::time_point start = Clock::now();
        const bool ok = write();
        longest = std::max<long long>(longest, std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
        done += ok ? 1 : 0;
        return ok;
    };
    auto add = [&](int serial) {
        TRecordData r = case_fixtures::MakeCase(serial, "例" + std::to_string(k) + "_");
        store.MakeRemarkFileName(&r, r.remarkFile);
        TStoreStamp stamp;
        int id = -1;
        if (timed([&] { return (id = store.AddRecord(&r, &stamp)) > 0; })) own.push_back({id, r, stamp});
    };
    for (int i = 0; i < kWrites; ++i) {
        if (own.size() < 5 || i % 10 == 0) {
            add(i);
        } else if (i % 10 == 5) {
            const Own gone = own.front();
            if (timed([&] { return store.DeleteRecord(gone.id, gone.stamp, TCaseIdentity::Of(gone.record)).Done(); }))
                own.erase(own.begin());
        } else {
            Own& c = own[static_cast<size_t>(i) % own.size()];
            TRecordData next = c.record;
            next.remarkText += "，再记";
            if (timed([&] { return store.UpdateRecord(c.id, &next, c.stamp, TCaseIdentity::Of(c.record)).Done(); }))
                c.record = next;
        }
    }
    const long long result[2] = {longest, done};
    _exit(write(out, result, sizeof result) == sizeof result ? 0 : 4);
}

double aloneWritesPerSecond = 0;

void BM_InstancesWritingBackToBack(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    folder();
    long long longest = 0, done = 0;
    double seconds = 0;
    for (auto _ : state) {
        int go[2], out[2];
        if (pipe(go) != 0 || pipe(out) != 0) state.SkipWithError("pipe");
        std::vector<pid_t> pids;
        for (int k = 0; k < n; ++k) {
            const pid_t pid = fork();
            if (pid == 0) {
                close(go[1]);
                close(out[0]);
                instance(k, go[0], out[1]);
            }
            pids.push_back(pid);
        }
        close(go[0]);
        close(out[1]);
        const Clock::time_point start = Clock::now();
        const std::string bytes(static_cast<size_t>(n), 'g');
        if (write(go[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) state.SkipWithError("go");
        close(go[1]);
        long long result[2];
        while (read(out[0], result, sizeof result) == sizeof result) {
            longest = std::max(longest, result[0]);
            done += result[1];
        }
        for (pid_t pid : pids) waitpid(pid, nullptr, 0);
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        close(out[0]);
        seconds += elapsed;
        state.SetIterationTime(elapsed);
    }
    const double perSecond = static_cast<double>(done) / seconds;
    if (n == 1) aloneWritesPerSecond = perSecond;
    state.counters["writes"] = static_cast<double>(done);
    state.counters["writes_per_s"] = perSecond;
    state.counters["longest_ms"] = static_cast<double>(longest) / 1e6;
    if (aloneWritesPerSecond > 0) state.counters["vs_alone"] = perSecond / aloneWritesPerSecond;
    state.counters["load1"] = loadAverage();
}
BENCHMARK(BM_InstancesWritingBackToBack)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
