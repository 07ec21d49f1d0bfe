// The birthplace search walks every list of the shipped dat/AddrFull.ini (about 46 000 names).
#include <benchmark/benchmark.h>

#include "entry/PlaceFiles.h"

namespace {

const std::string kAddrFull = PLACE_DATA_DIR "AddrFull.ini";

// Opening the window and reading the file the first time.
void BM_AddrFullFirstRead(benchmark::State& state) {
    for (auto _ : state) {
        places::AddrFullFile f(kAddrFull);
        benchmark::DoNotOptimize(f.Cities(0));
    }
}
BENCHMARK(BM_AddrFullFirstRead)->Unit(benchmark::kMillisecond);

// Enter in the search box with a name that is nowhere: both passes (slack 0, then 2) over all lists.
void BM_SearchNoMatch(benchmark::State& state) {
    places::AddrFullFile f(kAddrFull);
    int index[4];
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.Search("火星", 0, index));
        benchmark::DoNotOptimize(f.Search("火星", 2, index));
    }
}
BENCHMARK(BM_SearchNoMatch)->Unit(benchmark::kMillisecond);

// A town of Beijing, found on the first pass: the walk stops below province level after it.
void BM_SearchTown(benchmark::State& state) {
    places::AddrFullFile f(kAddrFull);
    int index[4];
    for (auto _ : state) benchmark::DoNotOptimize(f.Search("东华门街道", 0, index));
}
BENCHMARK(BM_SearchTown)->Unit(benchmark::kMillisecond);

}  // namespace
