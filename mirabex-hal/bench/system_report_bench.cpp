// Reading a realistic system report (8 logical processors, 40 devices in error, 15 events,
// 4 memory modules, 2 GPUs, 2 disks) into records, against nlohmann's parse of the same text
// into its document tree. Our reader also checks and builds every record, so it should not be
// slower than the bare parse.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "mirabex/hal/system_report.h"

namespace {

const std::string& report_text() {
    static const std::string text = [] {
        std::ifstream in(MIRABEX_TEST_FIXTURES "/system_report_realistic.json", std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        if (out.str().empty()) {
            std::cerr << "system_report_realistic.json is missing\n";
            std::exit(1);
        }
        return out.str();
    }();
    return text;
}

void BM_SystemReportFromJson(benchmark::State& state) {
    const std::string& text = report_text();
    if (!mirabex::hal::SystemReport::from_json(text).ok()) {
        state.SkipWithError("the fixture does not read");
        return;
    }
    for (auto _ : state) {
        auto report = mirabex::hal::SystemReport::from_json(text);
        benchmark::DoNotOptimize(report);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SystemReportFromJson);

void BM_NlohmannParse(benchmark::State& state) {
    const std::string& text = report_text();
    for (auto _ : state) {
        auto document = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_NlohmannParse);

}  // namespace
