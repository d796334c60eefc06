// One live sample as the one-second timer takes it (system times, per-core counters, memory,
// GPU load, battery state), and one collection of the system-report document on Linux.
#include <benchmark/benchmark.h>

#include "mirabex/hal/native.h"

#if __has_include("linux/system_report_linux.h")
#include "mirabex/hal/roots.h"
#include "linux/system_report_linux.h"
#define MIRABEX_LINUX_REPORT 1
#endif

namespace {

void BM_LiveSample(benchmark::State& state) {
    mirabex::hal::NativeHardwareProvider provider;
    mirabex::hal::HardwareProvider& sampler = provider;
    for (auto _ : state) {
        auto times = sampler.read_system_times();
        auto cores = sampler.read_per_core_counters();
        auto memory = sampler.read_memory_status();
        auto gpu = sampler.read_gpu_utilization();
        auto battery = sampler.read_battery_state();
        benchmark::DoNotOptimize(times);
        benchmark::DoNotOptimize(cores);
        benchmark::DoNotOptimize(memory);
        benchmark::DoNotOptimize(gpu);
        benchmark::DoNotOptimize(battery);
    }
}
BENCHMARK(BM_LiveSample)->Unit(benchmark::kMicrosecond);

#ifdef MIRABEX_LINUX_REPORT
void BM_LinuxSystemReportDocument(benchmark::State& state) {
    const auto roots = mirabex::hal::linux_backend::system_roots();
    for (auto _ : state) {
        auto json = mirabex::hal::linux_backend::collect_system_report_json(roots);
        benchmark::DoNotOptimize(json);
    }
}
BENCHMARK(BM_LinuxSystemReportDocument)->Unit(benchmark::kMicrosecond);

// The whole collection: the document, then the strict reader.
void BM_LinuxSystemReportCollection(benchmark::State& state) {
    mirabex::hal::NativeHardwareProvider provider;
    for (auto _ : state) {
        auto report = provider.collect_system_report();
        benchmark::DoNotOptimize(report);
    }
}
BENCHMARK(BM_LinuxSystemReportCollection)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
