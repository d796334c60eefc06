// What one click on the System page's two buttons costs before anything touches the disk: the
// health report and the profile export built from a realistic machine, plus the start-up
// sections and the once-a-second health evaluation.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "health/bios_profile_sections.h"
#include "health/hardware_sections.h"
#include "health/health_evaluation.h"
#include "health/health_report.h"
#include "health/profile_export.h"
#include "mirabex/hal/text.h"

using namespace mirabex;
using namespace mirabex::ui;

namespace {

// Reads the whole file as raw bytes. A file that cannot be opened ends the process with code 1,
// since a benchmark over an empty text would still give a time, only a meaningless one.
std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << "missing " << path << "\n";
        std::exit(1);
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Parsed inside the static's initialiser, so the file is read at the first call and later calls
// hand back the same object.
const hal::SystemReport& realistic_report() {
    static const hal::SystemReport report = [] {
        auto parsed = hal::SystemReport::from_json(read(MIRABEX_HAL_TEST_FIXTURES "/system_report_realistic.json"));
        if (!parsed) std::exit(1);
        return std::move(parsed).value();
    }();
    return report;
}

// Only the capabilities, the id and the display name come from the profile fixture; the other
// texts are fixed here. Built once, like the report.
const MachineSummary& realistic_machine() {
    static const MachineSummary machine = [] {
        auto profile = hal::parse_machine_profile(read(MIRABEX_UI_TEST_FIXTURES "/profile_full.toml"));
        if (!profile) std::exit(1);
        MachineSummary m;
        m.capabilities = profile->capabilities;
        m.manufacturer = "LENOVO";
        m.mtm = "20W0";
        m.model = "ThinkPad T14 Gen 2i";
        m.bios_vendor = "LENOVO";
        m.bios_version = "N34ET59W (1.59 )";
        m.bios_release_date = "09/12/2023";
        m.profile_id = profile->id;
        m.profile_name = profile->display_name;
        m.resolution = "exact";
        m.scope = "model";
        return m;
    }();
    return machine;
}

void BM_HealthReport(benchmark::State& state) {
    // Built ahead of the loop, so that reading and parsing both fixtures stays out of the measured
    // time.
    const HealthReportInputs inputs{realistic_machine(), realistic_report(), "PF2XK4QZ", 1741305600, true};
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string html = build_health_report(inputs, false);
        bytes = html.size();
        benchmark::DoNotOptimize(html);
    }
    // The size of the last page built, not a sum over the iterations, so that a time can be read
    // against the amount of text made.
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_HealthReport)->Unit(benchmark::kMicrosecond);

// The fixtures are asked for inside the loop here: once they are parsed, that costs only the check
// of an initialised static.
void BM_ProfileExport(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto text = export_machine_profile(realistic_machine(), realistic_report(), {true, false, false});
        bytes = text->size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ProfileExport)->Unit(benchmark::kMicrosecond);

// Every section start-up builds from the report, in its order.
void BM_StartupSections(benchmark::State& state) {
    const UiTexts& texts = UiTexts::french();
    // An unavailable reading in place of a number, so the temperature section is timed without a
    // value. It and the power status are made up here rather than read from the machine.
    const hal::HalResult<double> temperature = hal::unavailable("pilote PawnIO absent (2)");
    const std::optional<hal::PowerStatus> power = hal::PowerStatus{false, true, 81};
    for (auto _ : state) {
        // Built anew at every pass and destroyed at its end, so the time includes freeing the
        // sections, the hardware rows and the summary as well as making them.
        std::array<DiagnosticSection, 6> sections = {
            build_performance_rows(texts, realistic_report()),
            build_cpu_temperature_rows(texts, realistic_report(), temperature),
            build_battery_rows(texts, power, realistic_report()),
            build_pnp_rows(texts, realistic_report()),
            build_system_event_rows(texts, realistic_report()),
            build_hardware_summary_rows(texts, realistic_report()),
        };
        auto hardware = build_system_hardware_rows(texts, realistic_report());
        auto summary = build_hardware_summary_texts(texts, realistic_report());
        benchmark::DoNotOptimize(sections);
        benchmark::DoNotOptimize(hardware);
        benchmark::DoNotOptimize(summary);
    }
}
BENCHMARK(BM_StartupSections)->Unit(benchmark::kMicrosecond);

void BM_EvaluateHealth(benchmark::State& state) {
    ThermalSample sample;
    sample.temperature_c = 71.5;
    sample.load_percent = 83.0;
    sample.performance_percent = 62.0;
    sample.discharge_rate_mw = 9874;
    sample.discharging = true;
    // Three equal samples, laid out before the loop; what is timed is putting the inputs together
    // and one evaluation of them.
    const std::array<ThermalSample, 3> readings = {sample, sample, sample};
    for (auto _ : state) {
        HealthEvaluation evaluation = evaluate_health(false, {12.6, readings, true, true});
        benchmark::DoNotOptimize(evaluation);
    }
}
BENCHMARK(BM_EvaluateHealth)->Unit(benchmark::kMicrosecond);

}  // namespace
