/*
 * Produces repeatable live readings, histories and verdicts for the monitoring pages and publishes
 * them to the window, and also times page switches. A scripted hardware provider advances one
 * second per tick and the metrics object samples it after that tick, so the curves pass through
 * the metrics code rather than being written by hand. The remaining sections are fixed texts,
 * merged into the list already published. The provider and the metrics live in one shared object,
 * which a timer keeps alive when the values are to go on changing. Page timing runs nested event
 * loops that wait for the window's next frame.
 */
#include "live_pages_fixture.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QQuickWindow>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#if defined(__linux__)
#include <sys/resource.h>
#endif

#include "core/live/live_metrics.h"
#include "core/live/thermal_chart.h"
#include "core/live/thermal_history.h"
#include "mirabex/hal/provider.h"
#include "qt/main_window.h"
#include "qt/record_list_model.h"
#include "qt/records_qt.h"
#include "texts/ui_texts.h"
#include "window/ui_records.h"

namespace mirabex::ui::qt {
namespace {

// A double, so that fractional sizes such as 6.8 GiB can be multiplied before the conversion to
// whole bytes.
constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;
constexpr std::uint64_t kSecond = 10'000'000;  // in the counters' 100-ns units

std::string text(const UiTexts& texts, std::size_t entry) { return std::string(texts[entry]); }

void set(MainWindow& window, const char* name, const std::string& value) {
    window.setProperty(name, QString::fromStdString(value));
}

// A repeatable jitter in -1..1 for a core at a second.
double jitter(int core, int second) {
    // The result depends only on the two arguments, so screenshots can be compared between runs.
    // The casts come first because unsigned multiplication wraps by definition, while signed
    // overflow would be undefined.
    std::uint32_t x = static_cast<std::uint32_t>(core) * 2654435761U ^ static_cast<std::uint32_t>(second) * 40503U;
    x ^= x >> 13;
    x *= 0x5bd1e995U;
    x ^= x >> 15;
    // The remainder runs from 0 to 2000: 0 gives -1.0, 1000 gives 0.0 and 1500 gives 0.5.
    return static_cast<double>(x % 2001U) / 1000.0 - 1.0;
}

// The load of a core at a second: each core has its own level and rhythm; core 0 runs a busy
// task at about 90 %, so that every colour of the per-core curves shows.
double core_load(int core, int second) {
    // Spreads the other cores between 8 and 72: core 1 gets 45, core 2 gets 18 (74 wraps to 10)
    // and core 3 gets 55.
    const double level = core == 0 ? 88.0 : 8.0 + std::fmod(core * 37.0, 64.0);
    // The divisor ranges from 5 to 8 with the core number, and the added core number shifts the
    // phase, so neighbouring curves do not move in step.
    const double wave = 14.0 * std::sin(second / (5.0 + core % 4) + core);
    // The clamp matters beyond drawing: core 0 can reach 88 + 14 + 5 = 107, and a load above 100
    // would make the unsigned idle time in tick() wrap around.
    return std::clamp(level + wave + 5.0 * jitter(core, second), 0.0, 100.0);
}

// A machine whose readings follow the curves above, one second per `tick`.
class ScriptedProvider final : public hal::HardwareProvider {
public:
    explicit ScriptedProvider(const LivePagesFixture& fixture)
        : fixture_(fixture), cores_(static_cast<std::size_t>(std::max(fixture.cores, 0))) {}

    // Counters only accumulate, so a load is the difference between two ticks. Call this before
    // each sample; two samples without a tick between them would see no time pass.
    void tick() {
        ++second_;
        // Without per-core counters the machine still counts its whole time.
        const int counted = std::max(fixture_.cores, 1);
        for (int i = 0; i < counted; ++i) {
            const double load = core_load(i, second_);
            const auto busy = static_cast<std::uint64_t>(load / 100.0 * kSecond);
            hal::CoreCounters step{};
            step.idle = kSecond - busy;
            step.user = busy * 7 / 10;
            // Kernel time includes idle time, so user plus kernel is exactly one second. At 50 %
            // load, busy and idle are 5,000,000 each, user is 3,500,000 and kernel is 6,500,000.
            // Taking the busy remainder by subtraction keeps the sum exact despite the integer
            // division.
            step.kernel = step.idle + (busy - step.user);
            // With zero cores the loop still runs once for the system totals, and this test keeps
            // that pass from indexing the empty vector.
            if (i < fixture_.cores) {
                hal::CoreCounters& core = cores_[static_cast<std::size_t>(i)];
                core.idle += step.idle;
                core.user += step.user;
                core.kernel += step.kernel;
                // Frequency follows load: 50 % gives 2500 MHz and 100 % gives 3800 MHz. Without
                // the frequencies setting the field keeps its initial value.
                if (fixture_.frequencies) core.current_mhz = static_cast<std::uint32_t>(1200.0 + load * 26.0);
            }
            system_.idle += step.idle;
            system_.user += step.user;
            system_.kernel += step.kernel;
        }
    }

    hal::HalResult<hal::MemoryStatus> read_memory_status() override {
        // Used memory swings between 8.8 and 9.6 GiB. The second value returned is what remains of
        // the 16 GiB: 9.2 used leaves 6.8.
        const double used = 9.2 + 0.4 * std::sin(second_ / 9.0);
        return hal::MemoryStatus{static_cast<std::uint64_t>(16 * kGiB),
                                 static_cast<std::uint64_t>((16.0 - used) * kGiB)};
    }
    hal::HalResult<hal::SystemTimes> read_system_times() override { return system_; }
    hal::HalResult<std::vector<hal::CoreCounters>> read_per_core_counters() override {
        // Zero cores is reported as an error rather than as an empty list, so the metrics meet a
        // failed reading.
        if (fixture_.cores == 0) return hal::unavailable("compteurs par processeur absents");
        return cores_;
    }
    hal::HalResult<double> read_gpu_utilization() override {
        // A few failed readings: the curve shows a gap.
        if (second_ >= 24 && second_ <= 26) return hal::unavailable("compteur GPU refusé");
        // The sum can dip to about zero; the absolute value keeps it from going negative, and the
        // peak is 24.
        return std::abs(12.0 + 9.0 * std::sin(second_ / 5.0) + 3.0 * jitter(99, second_));
    }
    hal::HalResult<hal::BatteryState> read_battery_state() override {
        switch (fixture_.battery) {
        case LivePagesFixture::Battery::absent:
            return hal::unavailable("aucune batterie");
        case LivePagesFixture::Battery::charging:
            // The 87 % here and the 64 % below are repeated as text in battery_section, so change
            // them in both places.
            return hal::BatteryState{0.0, std::uint8_t{87}, std::nullopt, true};
        case LivePagesFixture::Battery::discharging:
            break;
        }
        // The base curve runs from 5 to 10 W, with 6 W added every seventeenth second, so spikes
        // appear at seconds 17, 34 and 51.
        const double watts = 7.5 + 2.5 * std::sin(second_ / 7.0) + (second_ % 17 == 0 ? 6.0 : 0.0);
        // Rounds to one decimal: 7.46 becomes 74.6, then 75, then 7.5.
        return hal::BatteryState{std::round(watts * 10.0) / 10.0, std::uint8_t{64}, std::uint32_t{212}, false};
    }
    hal::HalResult<hal::PowerStatus> read_power_status() override { return hal::unavailable("non lu ici"); }
    hal::HalResult<hal::SystemReport> collect_system_report() override { return hal::unavailable("non lu ici"); }
    hal::HalResult<hal::KeyboardStatus> read_keyboard_backlight() override { return hal::unavailable("non lu ici"); }
    hal::HalResult<hal::KeyboardStatus> write_keyboard_backlight(std::uint8_t) override {
        return hal::unavailable("non lu ici");
    }

private:
    LivePagesFixture fixture_;
    int second_ = 0;
    hal::SystemTimes system_{};
    std::vector<hal::CoreCounters> cores_;
};

// Eight hours at one sample every 5 s: a quiet morning, a build around the fifth hour that
// heats the processor past 90 °C, and ten minutes of failed reports.
ThermalHistory thermal_history(bool filled) {
    // A fixed origin instead of the current time, so the samples carry the same timestamps in
    // every run.
    const auto started = ThermalHistory::Clock::time_point{};
    ThermalHistory history(started);
    if (!filled) return history;
    for (std::size_t k = 0; k < ThermalHistory::capacity; ++k) {
        // Sample 720 is at 1 hour and sample 3600 at 5 hours, inside the build.
        const double hours = static_cast<double>(k) * 5.0 / 3600.0;
        const auto now = started + std::chrono::seconds(5 * k);
        if (hours > 2.0 && hours < 2.17) {
            // A failed report is pushed as an empty sample instead of being skipped, so the
            // history is told about the gap. The condition covers samples 1441 to 1562, about ten
            // minutes.
            history.push(std::nullopt, now);
            continue;
        }
        const bool build = hours > 4.8 && hours < 5.6;
        // Stays within ±8, which gives 44 to 60 °C when quiet and 78 to 94 °C during the build.
        // The same wave, times 60, shifts the frequency by up to 480 MHz, so both curves rise and
        // fall together.
        const double wave = std::sin(hours * 3.1) * 6.0 + jitter(7, static_cast<int>(k)) * 2.0;
        ThermalSample sample;
        sample.temperature_c = (build ? 86.0 : 52.0) + wave;
        sample.frequency_mhz = (build ? 3600.0 : 1900.0) + wave * 60.0;
        sample.load_percent = build ? 95.0 : 20.0;
        history.push(sample, now);
    }
    return history;
}

// The last field of an alert is its level and must agree with the text before it: 0 with OK, 1
// with an alert, 2 when the check cannot be judged or does not apply. The wear figure is worked
// out by hand: (57000 - 50160) / 57000 = 12.0 %.
std::vector<ui::HealthAlertItem> health_alerts(bool english, LivePagesFixture::Battery battery) {
    const bool absent = battery == LivePagesFixture::Battery::absent;
    std::vector<ui::HealthAlertItem> alerts;
    if (absent) {
        alerts.push_back({english ? "Battery heavily worn" : "Batterie très usée",
                          english ? "no battery detected" : "aucune batterie détectée",
                          english ? "Not applicable" : "Non applicable", 2});
    } else {
        alerts.push_back({english ? "Battery heavily worn" : "Batterie très usée",
                          english ? "wear 12.0 % (50160 of 57000 mWh)" : "usure 12.0 % (50160 sur 57000 mWh)", "OK", 0});
    }
    alerts.push_back({english ? "High temperature" : "Température élevée",
                      english ? "CPU zone at 91.0 °C (threshold 90 °C)" : "zone CPU à 91.0 °C (seuil 90 °C)",
                      english ? "Alert" : "Alerte", 1});
    alerts.push_back({english ? "Insufficient charger" : "Chargeur insuffisant",
                      english ? "on battery: the charger cannot be judged" : "sur batterie : le chargeur ne peut pas être jugé",
                      english ? "Not evaluable" : "Non évaluable", 2});
    return alerts;
}

void publish_verdict(MainWindow& window, bool english, LivePagesFixture::Verdict verdict) {
    set(window, "throttle_title", english ? "THROTTLING DETECTION" : "DÉTECTION DU THROTTLING");
    set(window, "throttle_rule_text",
        english ? "Verdict from the latest 3 readings (15 s). Load ≥ 50 % and performance < 80 % of nominal "
                  "frequency: sustained slowdown; cause named only if temperature ≥ 90 °C or battery discharging on AC."
                : "Verdict sur les 3 derniers relevés (15 s). Charge ≥ 50 % et performance < 80 % de la fréquence "
                  "nominale : ralentissement soutenu ; cause nommée seulement si température ≥ 90 °C ou batterie en "
                  "décharge sur secteur.");
    // The cases all write the verdict, detail, cause and level, clearing the cause where there is
    // none, so no text from an earlier verdict remains. A new case must do the same.
    switch (verdict) {
    case LivePagesFixture::Verdict::none:
        set(window, "throttle_verdict", english ? "No throttling detected" : "Aucun throttling détecté");
        set(window, "throttle_detail", english ? "average load 34 %, performance 96 % of nominal, temperature 58.0 °C"
                                               : "charge moyenne 34 %, performance 96 % de la nominale, température 58.0 °C");
        set(window, "throttle_cause", "");
        window.setProperty("throttle_verdict_level", 0);
        break;
    // The figures satisfy the rule text above: load 93 is at least 50, performance 61 is below 80,
    // and 95.5 °C passes the 90 °C needed to name a thermal cause.
    case LivePagesFixture::Verdict::slowdown:
        set(window, "throttle_verdict", english ? "Sustained slowdown detected" : "Ralentissement soutenu détecté");
        set(window, "throttle_detail", english ? "average load 93 %, performance 61 % of nominal, temperature 95.5 °C"
                                               : "charge moyenne 93 %, performance 61 % de la nominale, température 95.5 °C");
        set(window, "throttle_cause", english ? "Probable cause: thermal — 95.5 °C (threshold 90 °C)"
                                              : "Cause probable : thermique — 95.5 °C (seuil 90 °C)");
        window.setProperty("throttle_verdict_level", 1);
        break;
    case LivePagesFixture::Verdict::pending:
        set(window, "throttle_verdict", english ? "not enough readings: 1/3 (one reading every 5 s)"
                                                : "relevés insuffisants : 1/3 (un relevé toutes les 5 s)");
        set(window, "throttle_detail", english ? "load cannot be judged yet" : "la charge ne peut pas encore être jugée");
        set(window, "throttle_cause", "");
        window.setProperty("throttle_verdict_level", 2);
        break;
    }
}

ui::PageSection performance_section(const UiTexts& texts, const LivePagesFixture& fixture) {
    const std::string threads = std::to_string(fixture.cores);
    // Assumes two threads per core: 8 threads show as "4 / 8". The floor of 1 keeps a single
    // thread from showing zero cores, and with zero threads the row shows entry 81 instead of this
    // pair.
    const std::string physical = std::to_string(std::max(fixture.cores / 2, 1));
    return ui::PageSection{
        text(texts, 100),
        {
            {text(texts, 94), "Win32_Processor", "11th Gen Intel(R) Core(TM) i7-1180G7 @ 1.30GHz"},
            {text(texts, 95), "Win32_Processor", fixture.cores == 0 ? text(texts, 81) : physical + " / " + threads},
            {text(texts, 96), "Win32_Processor", "2208 MHz"},
            {text(texts, 97), "Win32_PowerPlan", texts.is_english() ? "Balanced" : "Utilisation normale"},
            {text(texts, 98), "Registre du pilote (HardwareInformation)", "Intel(R) Iris(R) Xe Graphics · 2 Go"},
            {text(texts, 99), "MSAcpi_ThermalZoneTemperature", "58.0 °C"},
        }};
}

// The 58.0 °C zone repeats the value in performance_section; keep the two equal so the pages
// agree.
ui::PageSection thermal_section(const UiTexts& texts) {
    return ui::PageSection{
        text(texts, 161),
        {
            {text(texts, 162), "MSR 0x1A2 / 0x19C · PawnIO (lecture seule)", "57.5 °C"},
            {"ACPI\\ThermalZone\\THM0_0", "MSAcpi_ThermalZoneTemperature", "58.0 °C"},
            {"ACPI\\ThermalZone\\THM1_0", "MSAcpi_ThermalZoneTemperature", "47.0 °C"},
        }};
}

ui::PageSection battery_section(const UiTexts& texts, LivePagesFixture::Battery battery) {
    const std::string status_source = "GetSystemPowerStatus";
    const std::string wmi_source = "BatteryStaticData, BatteryFullChargedCapacity, BatteryCycleCount";
    // An absent battery shares the power source text of a charging one, entry 84, and only
    // discharging uses 85. All seven rows remain in each state, so the table keeps its shape.
    const bool absent = battery == LivePagesFixture::Battery::absent;
    const bool charging = battery == LivePagesFixture::Battery::charging;
    // Replaces the measured values when there is no battery. The capacities and the wear otherwise
    // match those quoted in health_alerts.
    const std::string unknown = text(texts, 81);
    return ui::PageSection{
        "",
        {
            {text(texts, 83), status_source, text(texts, absent || charging ? 84 : 85)},
            {text(texts, 86), status_source, text(texts, absent ? 89 : 88)},
            {text(texts, 87), status_source, absent ? unknown : charging ? "87 %" : "64 %"},
            {text(texts, 153), wmi_source, absent ? unknown : "57000 mWh"},
            {text(texts, 154), wmi_source, absent ? unknown : "50160 mWh"},
            {text(texts, 155), wmi_source, absent ? unknown : "12.0 %"},
            {text(texts, 156), wmi_source, absent ? unknown : "143"},
        }};
}

// The sections as published so far, so that the other pages' entries stay as they are.
std::vector<ui::PageSection> published_sections(MainWindow& window) {
    // Twelve slots exist even when the model is missing or short, so the caller can assign indexes
    // 3 to 5 without checking. Index 11, the diagnostics section, also fits and survives the round
    // trip.
    std::vector<ui::PageSection> sections(12);
    auto* model = dynamic_cast<PageSectionListModel*>(window.page_sections());
    for (int i = 0; model != nullptr && i < model->rowCount() && i < 12; ++i) {
        const QVariantMap entry = model->get(i);
        sections[static_cast<std::size_t>(i)].note = entry.value(QStringLiteral("note")).toString().toStdString();
        const auto* rows = dynamic_cast<RecordListModel<DiagnosticRowItem>*>(
            entry.value(QStringLiteral("rows")).value<QObject*>());
        // The note has already been copied, so a section with an unexpected rows type keeps it and
        // has no rows.
        if (rows == nullptr) continue;
        for (const DiagnosticRowItem& row : rows->rows()) {
            sections[static_cast<std::size_t>(i)].rows.push_back(
                {row.label.toStdString(), row.source.toStdString(), row.value.toStdString()});
        }
    }
    return sections;
}

// Changes f only when both key and value are recognised; a known key with an unknown value falls
// through to the final refusal.
bool parse_setting(std::string_view key, std::string_view value, LivePagesFixture& f) {
    if (key == "cores") {
        int cores = -1;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), cores);
        // Parsing must consume the whole value: "8x" yields 8 but stops early and is refused.
        // Empty text and "+8" fail in from_chars, while -1 and 257 fail the range test.
        if (error != std::errc{} || end != value.data() + value.size() || cores < 0 || cores > 256) return false;
        f.cores = cores;
    } else if (key == "frequencies" && (value == "yes" || value == "no")) {
        f.frequencies = value == "yes";
    } else if (key == "battery" && value == "discharging") {
        f.battery = LivePagesFixture::Battery::discharging;
    } else if (key == "battery" && value == "charging") {
        f.battery = LivePagesFixture::Battery::charging;
    } else if (key == "battery" && value == "absent") {
        f.battery = LivePagesFixture::Battery::absent;
    } else if (key == "thermal" && (value == "history" || value == "empty")) {
        f.thermal_history = value == "history";
    } else if (key == "ticking" && (value == "yes" || value == "no")) {
        f.ticking = value == "yes";
    } else if (key == "verdict" && value == "none") {
        f.verdict = LivePagesFixture::Verdict::none;
    } else if (key == "verdict" && value == "slowdown") {
        f.verdict = LivePagesFixture::Verdict::slowdown;
    } else if (key == "verdict" && value == "pending") {
        f.verdict = LivePagesFixture::Verdict::pending;
    } else {
        return false;
    }
    return true;
}

}  // namespace

bool parse_live_pages_fixture(std::string_view spec, LivePagesFixture& out) {
    // Work happens on a copy, so a bad item leaves the caller's settings untouched even if earlier
    // items were valid. Starting from the current values keeps the settings not named in the list.
    LivePagesFixture parsed = out;
    while (!spec.empty()) {
        const std::size_t comma = spec.find(',');
        const std::string_view item = spec.substr(0, comma);
        // "cores=4,battery=absent" is taken as "cores=4", then "battery=absent", after which the
        // rest is empty and the loop ends. A trailing comma is accepted, but an empty item between
        // two commas has no equals sign and is refused. When a key is repeated, the last one wins.
        spec = comma == std::string_view::npos ? std::string_view{} : spec.substr(comma + 1);
        const std::size_t equals = item.find('=');
        if (equals == std::string_view::npos || !parse_setting(item.substr(0, equals), item.substr(equals + 1), parsed)) {
            return false;
        }
    }
    out = parsed;
    return true;
}

// What the live-metrics timer publishes every second.
void publish_live(MainWindow& window, const UiTexts& texts, const LiveMetrics& metrics) {
    // Fixed hardware descriptions that the metrics combine with their changing values.
    const MetricCardLines lines{"11th Gen Intel(R) Core(TM) i7-1180G7 @ 1.30GHz", "16 GiB · LPDDR4x 4267 MHz",
                                "Intel(R) Iris(R) Xe Graphics"};
    window.set_metric_curves(metrics.metric_cards(texts, lines));
    window.set_core_rows(metrics.core_rows(texts));
    window.setProperty("logical_core_count", static_cast<int>(metrics.cores().size()));
    set(window, "average_load_text", metrics.average_load_text());
    set(window, "busiest_core_text", metrics.busiest_core_text(texts));

    // Taken once, so the texts, percentage and charging flag written below come from the same
    // sample.
    const PowerValues power = metrics.power_values();
    window.setProperty("power_status_known", power.known);
    set(window, "power_source_text", power.source_text);
    set(window, "battery_percent_text", power.percent_text);
    set(window, "power_rate_text", power.rate_text);
    window.setProperty("battery_percent", static_cast<float>(power.percent));
    window.setProperty("battery_charging", power.charging);
    window.setProperty("power_card", QVariant::fromValue(to_qt(metrics.power_card(texts))));
}

void fill_live_pages_fixture(MainWindow& window, const UiTexts& texts, const LivePagesFixture& fixture) {
    const bool english = texts.is_english();

    // A minute and a second of readings: 60 one-second loads for every curve.
    struct Live {
        ScriptedProvider provider;
        LiveMetrics metrics;
    };
    // Shared ownership lets the timer's handler keep the provider and metrics after this function
    // returns. Without ticking, both are released at its end.
    auto live = std::make_shared<Live>(Live{ScriptedProvider(fixture), LiveMetrics(static_cast<std::size_t>(fixture.cores))});
    for (int second = 0; second <= 60; ++second) {
        // The tick comes first, so that sample() reads counters that have moved on by one second.
        live->provider.tick();
        live->metrics.sample(live->provider);
    }
    publish_live(window, texts, live->metrics);
    if (fixture.ticking) {
        // The window is both parent and connection context, so its destruction stops the timer and
        // drops the handler. The texts are held by reference and must last as long.
        auto* timer = new QTimer(&window);
        QObject::connect(timer, &QTimer::timeout, &window, [&window, &texts, live] {
            live->provider.tick();
            live->metrics.sample(live->provider);
            publish_live(window, texts, live->metrics);
        });
        // One interval matches the one second that a tick adds to the counters.
        timer->start(1000);
    }

    set(window, "health_alerts_title", english ? "ALERTS" : "ALERTES");
    window.set_health_alerts(health_alerts(english, fixture.battery));
    publish_verdict(window, english, fixture.verdict);

    const ThermalHistory history = thermal_history(fixture.thermal_history);
    // An empty history skips the chart builder and publishes no rows, the same state the reset
    // button produces.
    window.set_thermal_chart(fixture.thermal_history ? thermal_chart_rows(history, texts)
                                                     : std::vector<ui::MetricCardData>{});
    const std::string csv_saved = fill_template(texts[170], "C:\\Users\\demo\\AppData\\Roaming\\Mirabex\\exports\\thermique1793707200.csv");
    // The button writes no file: it only shows this message, which was built beforehand and is
    // held by value.
    window.on_export_thermal_csv([&window, csv_saved] { set(window, "thermal_status", csv_saved); });
    window.on_reset_thermal_history([&window, reset = text(texts, 168)] {
        window.set_thermal_chart({});
        set(window, "thermal_status", reset);
    });

    // The setter takes the whole list, so the published sections are read back first and only
    // indexes 3, 4 and 5 are replaced. Starting from a new list would blank the other pages.
    std::vector<ui::PageSection> sections = published_sections(window);
    sections[3] = performance_section(texts, fixture);
    sections[4] = thermal_section(texts);
    sections[5] = battery_section(texts, fixture.battery);
    window.set_page_sections(sections);
}

// Processor time of the whole process (every thread, the renderer's too), in ms; -1 where
// the launcher cannot read it.
double processor_ms() {
#if defined(__linux__)
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Seconds are multiplied and microseconds divided by a thousand: 1 s and 750,000 µs give 1750
    // ms.
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
#else
    return -1;
#endif
}

// Processor time can exceed wall time, because it adds up all threads.
struct SwitchTime {
    double wall_ms;
    double processor_ms;
};

// From setting page_index to the end of the frame that shows the new page: building the
// page, its first layout and its first rendering.
SwitchTime switch_to(QQuickWindow& native, MainWindow& window, int page) {
    QEventLoop loop;
    // Connected before the page changes, so the frame that follows cannot be missed.
    QObject::connect(&native, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    // Ends the wait if no frame arrives, for example when nothing needs redrawing; the wall time
    // is then about 5000 ms. With the loop as context, the pending timeout is dropped once the
    // loop is destroyed.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    const double processor_at_start = processor_ms();
    // Set after both clocks have been read, so work done directly in this call counts as well as
    // the rendering awaited below.
    window.setProperty("page_index", page);
    loop.exec();
    return {static_cast<double>(timer.nsecsElapsed()) / 1e6, processor_ms() - processor_at_start};
}

// Takes a copy, so sorting leaves the caller's order alone. The list must not be empty. For an
// even count this picks the upper middle value: with twenty rounds, the eleventh smallest.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void time_page_switch(QQuickWindow& native, MainWindow& window, int page, int rounds) {
    // The current page is the starting point, so page_index must be set before this call, and
    // rounds must be at least 1 for the statistics below.
    const int home = window.property("page_index").toInt();
    std::vector<double> wall;
    std::vector<double> processor;
    for (int i = 0; i < rounds; ++i) {
        const SwitchTime t = switch_to(native, window, page);
        wall.push_back(t.wall_ms);
        processor.push_back(t.processor_ms);
        // The return trip is not recorded; it puts the next round back on the same starting page.
        switch_to(native, window, home);
    }
    std::printf("switch from page %d to page %d, %d times:\n", home, page, rounds);
    std::printf("  wall: median %.1f ms, worst %.1f ms\n", median(wall), *std::max_element(wall.begin(), wall.end()));
    std::printf("  processor: median %.1f ms, worst %.1f ms\n", median(processor),
                *std::max_element(processor.begin(), processor.end()));
    std::fflush(stdout);
}

}  // namespace mirabex::ui::qt
