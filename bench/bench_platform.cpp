/*
 * Micro-benchmarks of two text routines on one fixed Chinese string: its GBK length and its
 * conversion from UTF-8 to GBK.
 */
#include <benchmark/benchmark.h>

#include "platform/Text.h"

static void BM_GbkLength(benchmark::State& state) {
    const std::string s = "紫微天机太阳武曲天同廉贞天府太阴贪狼巨门天相天梁七杀破军";
    for (auto _ : state) benchmark::DoNotOptimize(text::gbkLength(s));
}
BENCHMARK(BM_GbkLength);

static void BM_Utf8ToGbk(benchmark::State& state) {
    const std::string s = "紫微天机太阳武曲天同廉贞天府太阴贪狼巨门天相天梁七杀破军";
    for (auto _ : state) benchmark::DoNotOptimize(text::utf8ToGbk(s));
}
BENCHMARK(BM_Utf8ToGbk);
