// Benchmark output with each new path set against today's: a benchmark "X_Today" measures the path it
// replaces, and after the table every "X" is printed as a ratio of its "X_Today" from the same run.
// A benchmark can also be set against a floor, the least any way of doing its work costs (one SQL
// statement over the same rows): AddFloor before Run, and the ratio is printed too.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench_ratio {

// Pairs of (benchmark, its floor) by name.
inline std::vector<std::pair<std::string, std::string>>& floors() {
    static std::vector<std::pair<std::string, std::string>> f;
    return f;
}

inline void AddFloor(const std::string& name, const std::string& floor) { floors().emplace_back(name, floor); }

class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // A single run's time, or the median of repetitions; a fixed iteration or repetition count is no
        // part of the name a partner is found by.
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            benchmark::BenchmarkName name = r.run_name;
            name.iterations.clear();
            name.repetitions.clear();
            const std::string key = name.str();
            if (r.run_type == Run::RT_Iteration && !times_.count(key)) times_[key] = r.GetAdjustedRealTime();
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") times_[key] = r.GetAdjustedRealTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [name, today] : times_) {
            const size_t at = name.find("_Today");
            if (at == std::string::npos) continue;
            const std::string now = name.substr(0, at) + name.substr(at + 6);
            auto it = times_.find(now);
            if (it == times_.end() || it->second <= 0) continue;
            std::printf("%-40s %.3f of today's path (%.1fx faster)\n", now.c_str(), it->second / today,
                        today / it->second);
        }
        for (const auto& [name, floor] : floors()) {
            auto it = times_.find(name), f = times_.find(floor);
            if (it == times_.end() || f == times_.end() || f->second <= 0) continue;
            std::printf("%-40s %.2fx its floor %s\n", name.c_str(), it->second / f->second, floor.c_str());
        }
        std::fflush(stdout);
    }

private:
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
