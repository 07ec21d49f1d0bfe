// Benchmark output with each new path set against today's: a benchmark "X_Today" measures the path it
// replaces, and after the table every "X" is printed as a ratio of its "X_Today" from the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench_ratio {

class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // A single run's time, or the median of repetitions; a fixed iteration count is no part of the
        // name a partner is found by.
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            benchmark::BenchmarkName name = r.run_name;
            name.iterations.clear();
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
