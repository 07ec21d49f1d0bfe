// Benchmark output with each path set against a partner from the same run: a benchmark "X_Today"
// measures the path X replaced, a benchmark "X_Floor" the least X can cost (the same work without what X
// adds, or the one statement X stands for). After the table every X is printed as a ratio of its
// partner, beside the goal set with Goal(); Limit() sets an absolute goal where no floor can be measured.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench_ratio {

struct Goals {
    std::map<std::string, double> ratio;    // X at most this many times its floor
    std::map<std::string, double> seconds;  // X at most this long
};
inline Goals& goals() {
    static Goals g;
    return g;
}
inline void Goal(const std::string& name, double ratioToFloor) { goals().ratio[name] = ratioToFloor; }
inline void Limit(const std::string& name, double seconds) { goals().seconds[name] = seconds; }

class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // A single run's time, or the median of repetitions; a fixed iteration count is no part of the
        // name a partner is found by. Kept in seconds, so partners may print in different units.
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            benchmark::BenchmarkName name = r.run_name;
            name.iterations.clear();
            const std::string key = name.str();
            const double s = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
            if (r.run_type == Run::RT_Iteration && !times_.count(key)) times_[key] = s;
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") times_[key] = s;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [name, partner] : times_) {
            for (const char* suffix : {"_Today", "_Floor"}) {
                const size_t at = name.find(suffix);
                if (at == std::string::npos) continue;
                const std::string now = name.substr(0, at) + name.substr(at + 6);
                auto it = times_.find(now);
                if (it == times_.end() || it->second <= 0 || partner <= 0) continue;
                if (suffix[1] == 'T') {
                    std::printf("%-40s %.3f of today's path (%.1fx faster)\n", now.c_str(), it->second / partner,
                                partner / it->second);
                    continue;
                }
                std::printf("%-40s %.2fx its floor (%s)", now.c_str(), it->second / partner, Figure(partner).c_str());
                auto goal = goals().ratio.find(baseName(now));
                if (goal != goals().ratio.end()) std::printf(", goal at most %.2fx", goal->second);
                std::printf("\n");
            }
        }
        for (const auto& [name, limit] : goals().seconds)
            for (const auto& [run, s] : times_)
                if (baseName(run) == name)
                    std::printf("%-40s %s, goal at most %s (%.2f of it)\n", run.c_str(), Figure(s).c_str(),
                                Figure(limit).c_str(), s / limit);
        std::fflush(stdout);
    }

private:
    static std::string baseName(const std::string& run) { return run.substr(0, run.find('/')); }
    static std::string Figure(double s) {
        char buf[32];
        if (s < 1e-3) std::snprintf(buf, sizeof buf, "%.1f us", s * 1e6);
        else std::snprintf(buf, sizeof buf, "%.1f ms", s * 1e3);
        return buf;
    }
    std::map<std::string, double> times_;
};

inline int Run(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench_ratio
