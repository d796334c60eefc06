#include "replay/replay_machine.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "mirabex/hal/catalog.h"
#include "mirabex/hal/profile_loader.h"
#include "mirabex/hal/utf8_path.h"

namespace mirabex::ui::replay {

using nlohmann::json;

namespace {

// --- Series ------------------------------------------------------------------------------

class Series {
public:
    // Accepts a number, a list, or an object with "values" and optionally "every_s" and "times".
    // Failures come back as text, and each caller puts its key in front, so the final message
    // reads as a path to the faulty value.
    static Result<Series, std::string> from_json(const json& value) {
        Series series;
        // A lone number is a constant: at() skips interpolation when there is a single value, so
        // the step is never used.
        if (value.is_number()) {
            series.values_ = {value.get<double>()};
            return series;
        }
        // A bare list is read directly and keeps the default step of one second; an object
        // redirects this pointer to its "values".
        const json* values = &value;
        if (value.is_object()) {
            if (!value.contains("values")) return fail(std::string("série sans « values »"));
            values = &value["values"];
            // at() divides by this step, so zero and negative values are refused here.
            if (value.contains("every_s")) {
                if (!value["every_s"].is_number() || value["every_s"].get<double>() <= 0) {
                    return fail(std::string("« every_s » doit être un nombre positif"));
                }
                series.every_s_ = value["every_s"].get<double>();
            }
            if (value.contains("times")) {
                // The factor is parsed by this same function, so it may be a constant, have its
                // own step, or carry a further "times".
                auto times = from_json(value["times"]);
                if (!times) return fail("« times » : " + times.error());
                series.times_ = std::make_shared<Series>(std::move(times).value());
            }
        }
        // at() relies on there being at least one value, for front() and for the modulo. Callers
        // also pass null for a missing required key, and this check is what turns it into an
        // error.
        if (!values->is_array() || values->empty()) return fail(std::string("une série est un nombre ou une liste non vide"));
        for (const json& v : *values) {
            if (!v.is_number()) return fail(std::string("valeur de série non numérique"));
            series.values_.push_back(v.get<double>());
        }
        return series;
    }

    // The value at `t` seconds, looping, with a straight line between two captured values.
    double at(double t) const {
        double value = values_.front();
        if (values_.size() > 1) {
            // With values 10, 20, 40 and a step of 2 s, t = 5 gives position 2.5, so i = 2 and
            // next wraps to 10; the result is 40 + (10 - 40) * 0.5 = 25. The loop lasts 6 s,
            // because the way back from the last value to the first takes a step too. Negative
            // times read as 0.
            const double position = std::max(0.0, t) / every_s_;
            const double whole = std::floor(position);
            const auto n = values_.size();
            // The modulo is taken on the double before the conversion, so the index stays below n
            // however long the replay runs.
            const auto i = static_cast<std::size_t>(std::fmod(whole, static_cast<double>(n)));
            const double next = values_[(i + 1) % n];
            value = values_[i] + (next - values_[i]) * (position - whole);
        }
        // The factor is read at the same t but loops on its own period, so two short series of
        // different lengths combine into a longer pattern.
        return times_ ? value * times_->at(t) : value;
    }

private:
    std::vector<double> values_;
    // Seconds between two neighbouring values.
    double every_s_ = 1.0;
    // Held by pointer because a Series cannot contain itself; copies of a Series share the factor,
    // which at() only reads.
    std::shared_ptr<Series> times_;
};

// --- What machine.json holds -------------------------------------------------------------

template <typename T>
using OrError = std::variant<T, hal::HalError>;

// The load is required. Without mhz, the counters and the report keep whatever frequency they
// already hold.
struct CoreSeries {
    Series load_percent;
    std::optional<Series> mhz;
};

// The total is fixed; the available part is limited to 0..total when it is read, not when it is
// loaded.
struct MemorySeries {
    std::uint64_t total_bytes = 0;
    Series available_bytes;
};

// Only the discharge is required. Charging is a numeric series like the others, turned into a yes
// or no by flag().
struct BatterySeries {
    Series discharge_watts;
    std::optional<Series> percent;
    std::optional<Series> minutes_left;
    std::optional<Series> charging;
};

// An absent series leaves its field of hal::PowerStatus at the default, which differs from a
// series that reads as false.
struct PowerStatusSeries {
    std::optional<Series> ac_online;
    std::optional<Series> battery_present;
    std::optional<Series> percent;
};

}  // namespace

// Each OrError field starts as a default value, not as an error, so the data means something only
// once load_replay_folder has filled every one of them.
struct ReplayData {
    std::string name;
    std::vector<std::uint8_t> smbios;
    hal::SystemReport report;
    OrError<MemorySeries> memory;
    OrError<std::vector<CoreSeries>> cores;
    OrError<Series> gpu_percent;
    OrError<BatterySeries> battery;
    OrError<PowerStatusSeries> power_status;
    OrError<hal::KeyboardStatus> keyboard;
    OrError<Series> package_celsius;
    OrError<hal::PowerPlanGuid> power_plan;
    // Not an OrError: it never answers a reading itself, it only shifts the report's temperature
    // zones. The package temperature reading comes from package_celsius.
    std::optional<Series> processor_celsius;
};

namespace {

// Binary mode keeps the SMBIOS bytes untranslated. Only a file that cannot be opened gives
// nullopt; an empty one gives an empty string.
std::optional<std::string> read_whole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Any object with an "error" key counts as a captured failure. A kind that is not a string, or is
// neither "denied" nor "invalid", becomes unavailable.
std::optional<hal::HalError> error_value(const json& value) {
    if (!value.is_object() || !value.contains("error")) return std::nullopt;
    const std::string kind = value["error"].is_string() ? value["error"].get<std::string>() : "";
    // A "message" that is present but not a string throws, and load_replay_folder catches it.
    const std::string message = value.value("message", std::string());
    if (kind == "denied") return hal::HalError::denied(message);
    if (kind == "invalid") return hal::HalError::invalid(message);
    return hal::HalError::unavailable(message);
}

// Reads one key: its error, or its value through `read`; a missing key is unavailable.
template <typename T, typename Read>
Result<OrError<T>, std::string> entry(const json& machine, const char* key, Read read) {
    // Two levels of failure: a HalError inside the result is something to replay, as here, while a
    // failed outer Result means the capture is malformed and stops the loading.
    if (!machine.contains(key)) return OrError<T>(hal::HalError::unavailable(std::string(key) + " absent de la capture"));
    const json& value = machine[key];
    if (auto error = error_value(value)) return OrError<T>(*error);
    Result<T, std::string> made = read(value);
    if (!made) return fail(std::string("« ") + key + " » : " + made.error());
    return OrError<T>(std::move(made).value());
}

// Absent is fine and gives an empty optional; present but unreadable is an error, and that
// includes an explicit null.
Result<std::optional<Series>, std::string> optional_series(const json& object, const char* key) {
    if (!object.contains(key)) return std::optional<Series>();
    auto series = Series::from_json(object[key]);
    if (!series) return fail(std::string(key) + " : " + series.error());
    return std::optional<Series>(std::move(series).value());
}

Result<Series, std::string> read_series(const json& value) { return Series::from_json(value); }

Result<MemorySeries, std::string> read_memory(const json& value) {
    // Only a non-negative integer passes: 16000000000 is accepted, 1.6e10 is refused because JSON
    // reads it as a floating-point number.
    if (!value.contains("total_bytes") || !value["total_bytes"].is_number_unsigned()) {
        return fail(std::string("« total_bytes » manque"));
    }
    // A missing key becomes null, which from_json refuses, so this series is required.
    auto available = Series::from_json(value.value("available_bytes", json()));
    if (!available) return fail("available_bytes : " + available.error());
    return MemorySeries{value["total_bytes"].get<std::uint64_t>(), std::move(available).value()};
}

// The position in the list is the core's index; report_at matches it with the report's logical
// processors in the same order.
Result<std::vector<CoreSeries>, std::string> read_cores(const json& value) {
    if (!value.is_array() || value.empty()) return fail(std::string("une liste d'au moins un cœur est attendue"));
    std::vector<CoreSeries> cores;
    for (const json& core : value) {
        auto load = Series::from_json(core.value("load_percent", json()));
        if (!load) return fail("load_percent : " + load.error());
        auto mhz = optional_series(core, "mhz");
        if (!mhz) return fail(mhz.error());
        cores.push_back({std::move(load).value(), std::move(mhz).value()});
    }
    return cores;
}

Result<BatterySeries, std::string> read_battery(const json& value) {
    auto watts = Series::from_json(value.value("discharge_watts", json()));
    if (!watts) return fail("discharge_watts : " + watts.error());
    BatterySeries battery{std::move(watts).value(), {}, {}, {}};
    // The pairs point into the local battery, so each pass fills one optional field, and the first
    // bad series ends the reading.
    for (auto [key, field] : {std::pair{"percent", &battery.percent}, std::pair{"minutes_left", &battery.minutes_left},
                              std::pair{"charging", &battery.charging}}) {
        auto series = optional_series(value, key);
        if (!series) return fail(series.error());
        *field = std::move(series).value();
    }
    return battery;
}

// Every key is optional, so an empty object is a valid status that reports nothing.
Result<PowerStatusSeries, std::string> read_power_status(const json& value) {
    PowerStatusSeries status;
    for (auto [key, field] : {std::pair{"ac_online", &status.ac_online},
                              std::pair{"battery_present", &status.battery_present},
                              std::pair{"percent", &status.percent}}) {
        auto series = optional_series(value, key);
        if (!series) return fail(series.error());
        *field = std::move(series).value();
    }
    return status;
}

Result<hal::KeyboardStatus, std::string> read_keyboard(const json& value) {
    const auto source = hal::keyboard_source_from_wire(value.value("source", std::string()));
    if (!source) return fail(std::string("« source » inconnue"));
    hal::KeyboardStatus status;
    status.known = value.value("known", false);
    status.source = *source;
    // Clamped as an int before narrowing: 300 becomes 255, where a direct cast would wrap to 44.
    status.level = static_cast<std::uint8_t>(std::clamp(value.value("level", 0), 0, 255));
    status.max_level = static_cast<std::uint8_t>(std::clamp(value.value("max_level", 1), 0, 255));
    return status;
}

Result<hal::PowerPlanGuid, std::string> read_plan(const json& value) {
    // The length is the whole check; the characters are kept as captured.
    if (!value.is_string() || value.get<std::string>().size() != 36) return fail(std::string("un GUID de 36 caractères est attendu"));
    return value.get<std::string>();
}

// --- The machine's moving parts ----------------------------------------------------------

constexpr double kTicksPerSecond = 1e7;  // the counters' 100-ns units

// An absent series is false. Since values are interpolated, a change takes effect halfway: 0, 1
// with a step of 10 s is true from t = 5 to t = 15, then again 20 s later.
bool flag(const std::optional<Series>& series, double t) { return series && series->at(t) >= 0.5; }

// Processor times since boot, advanced by each core's load of the moment.
class CoreClocks {
public:
    explicit CoreClocks(std::size_t cores) : cores_(cores) {
        // As if the machine had been up for three hours, mostly idle.
        for (Core& core : cores_) {
            // The three shares add up to 1, so each core starts with 10,800 s of time: 10,044
            // idle, 216 busy in the kernel and 540 in user code.
            core.idle = 3 * 3600 * 0.93 * kTicksPerSecond;
            core.kernel_busy = 3 * 3600 * 0.02 * kTicksPerSecond;
            core.user = 3 * 3600 * 0.05 * kTicksPerSecond;
        }
    }

    // Adds the time since the previous call to every core. `series` must have at least as many
    // entries as there are cores, and calls must not overlap, since the totals are changed in
    // place.
    std::vector<hal::CoreCounters> advance(const std::vector<CoreSeries>& series, double t) {
        // A time earlier than the last one seen adds nothing, so the counters never go backwards.
        const double dt = std::max(0.0, t - last_t_) * kTicksPerSecond;
        last_t_ = std::max(last_t_, t);
        std::vector<hal::CoreCounters> counters;
        for (std::size_t i = 0; i < cores_.size(); ++i) {
            Core& core = cores_[i];
            // The whole interval is charged at the load of its end. One second at 40 % gives dt =
            // 10,000,000 and busy = 4,000,000: idle gains 6,000,000, kernel_busy 1,200,000 and
            // user 2,800,000.
            const double busy = dt * std::clamp(series[i].load_percent.at(t), 0.0, 100.0) / 100.0;
            core.idle += dt - busy;
            core.kernel_busy += busy * 0.3;
            core.user += busy * 0.7;
            hal::CoreCounters c;
            c.idle = static_cast<std::uint64_t>(core.idle);
            // Kernel time includes idle time, as in the Windows counters, so a reader gets the
            // busy part as kernel + user - idle. In the example above that is 7,200,000 +
            // 2,800,000 - 6,000,000 = 4,000,000, the 40 % again.
            c.kernel = static_cast<std::uint64_t>(core.idle + core.kernel_busy);
            c.user = static_cast<std::uint64_t>(core.user);
            if (series[i].mhz) c.current_mhz = static_cast<std::uint32_t>(std::max(0.0, std::round(series[i].mhz->at(t))));
            counters.push_back(c);
        }
        return counters;
    }

private:
    // Kept as doubles so that fractions of a tick carry over between calls; only the copies handed
    // out are truncated.
    struct Core {
        double idle = 0;
        double kernel_busy = 0;
        double user = 0;
    };
    std::vector<Core> cores_;
    double last_t_ = 0;
};

// The capture and the clock are shared, but the core counters and the backlight level belong to
// each instance.
class ReplayProvider final : public hal::HardwareProvider {
public:
    ReplayProvider(std::shared_ptr<const ReplayData> data, std::shared_ptr<const ReplayClock> clock)
        : data_(std::move(data)), clock_(std::move(clock)) {
        // clocks_ is set exactly when the capture holds a core list. read_per_core_counters
        // depends on this: it dereferences clocks_ after ruling out the error.
        if (const auto* cores = std::get_if<std::vector<CoreSeries>>(&data_->cores)) clocks_.emplace(cores->size());
        if (const auto* keyboard = std::get_if<hal::KeyboardStatus>(&data_->keyboard)) keyboard_ = *keyboard;
    }

    hal::HalResult<hal::MemoryStatus> read_memory_status() override {
        if (const auto* error = std::get_if<hal::HalError>(&data_->memory)) return fail(*error);
        const auto& memory = std::get<MemorySeries>(data_->memory);
        // The bounds keep the available amount from exceeding the total and from going negative
        // before the unsigned cast.
        const double available = std::clamp(memory.available_bytes.at(clock_->seconds()), 0.0,
                                            static_cast<double>(memory.total_bytes));
        return hal::MemoryStatus{memory.total_bytes, static_cast<std::uint64_t>(available)};
    }

    hal::HalResult<hal::SystemTimes> read_system_times() override {
        // Advances the same counters as a per-core read. The mutex is taken inside that call and
        // is not recursive, so it must not be held here. The sums grow by the elapsed time
        // multiplied by the number of cores.
        auto cores = read_per_core_counters();
        if (!cores) return fail(std::move(cores).error());
        hal::SystemTimes total;
        for (const hal::CoreCounters& core : *cores) {
            total.idle += core.idle;
            total.kernel += core.kernel;
            total.user += core.user;
        }
        return total;
    }

    hal::HalResult<std::vector<hal::CoreCounters>> read_per_core_counters() override {
        if (const auto* error = std::get_if<hal::HalError>(&data_->cores)) return fail(*error);
        std::lock_guard hold(mutex_);
        // The clock is read with the lock held, so concurrent callers advance the counters one
        // after the other.
        return clocks_->advance(std::get<std::vector<CoreSeries>>(data_->cores), clock_->seconds());
    }

    hal::HalResult<double> read_gpu_utilization() override {
        if (const auto* error = std::get_if<hal::HalError>(&data_->gpu_percent)) return fail(*error);
        return std::clamp(std::get<Series>(data_->gpu_percent).at(clock_->seconds()), 0.0, 100.0);
    }

    hal::HalResult<hal::BatteryState> read_battery_state() override {
        if (const auto* error = std::get_if<hal::HalError>(&data_->battery)) return fail(*error);
        const auto& battery = std::get<BatterySeries>(data_->battery);
        // Read once, so that all the fields describe the same instant even when the clock runs
        // fast.
        const double t = clock_->seconds();
        hal::BatteryState state;
        state.discharge_watts = std::max(0.0, battery.discharge_watts.at(t));
        // Rounded and limited to 0..100 first, so the value fits the 8-bit field.
        if (battery.percent) state.percent = static_cast<std::uint8_t>(std::clamp(std::round(battery.percent->at(t)), 0.0, 100.0));
        if (battery.minutes_left) {
            state.minutes_left = static_cast<std::uint32_t>(std::max(0.0, std::round(battery.minutes_left->at(t))));
        }
        state.charging = flag(battery.charging, t);
        return state;
    }

    hal::HalResult<hal::PowerStatus> read_power_status() override {
        if (const auto* error = std::get_if<hal::HalError>(&data_->power_status)) return fail(*error);
        const auto& status = std::get<PowerStatusSeries>(data_->power_status);
        const double t = clock_->seconds();
        hal::PowerStatus power;
        // flag() alone would turn an absent series into false; the test keeps "not captured"
        // distinct from "off".
        if (status.ac_online) power.ac_online = flag(status.ac_online, t);
        if (status.battery_present) power.battery_present = flag(status.battery_present, t);
        if (status.percent) power.percent = static_cast<std::uint8_t>(std::clamp(std::round(status.percent->at(t)), 0.0, 100.0));
        return power;
    }

    hal::HalResult<hal::SystemReport> collect_system_report() override { return report_at(clock_->seconds()); }

    hal::HalResult<hal::KeyboardStatus> read_keyboard_backlight() override {
        if (const auto* error = std::get_if<hal::HalError>(&data_->keyboard)) return fail(*error);
        std::lock_guard hold(mutex_);
        return keyboard_;
    }

    hal::HalResult<hal::KeyboardStatus> write_keyboard_backlight(std::uint8_t level) override {
        if (const auto* error = std::get_if<hal::HalError>(&data_->keyboard)) return fail(*error);
        std::lock_guard hold(mutex_);
        // Limited by the general range and then by this keyboard's own maximum. Only the level
        // changes, and only in this instance: the shared capture stays as loaded.
        keyboard_.level = std::min(hal::clamp_backlight_level(level), keyboard_.max_level);
        return keyboard_;
    }

private:
    // Copies the captured report and overlays the moving values. A section is updated only if both
    // the report and machine.json have it; the rest stays as captured.
    hal::SystemReport report_at(double t) const {
        hal::SystemReport report = data_->report;
        if (const auto* cores = std::get_if<std::vector<CoreSeries>>(&data_->cores); cores && report.logical_processors) {
            // Zero stands for an unknown maximum frequency; performance_percent then keeps its
            // captured value, which avoids a division by zero.
            const double nominal = report.cpu && report.cpu->max_mhz > 0 ? report.cpu->max_mhz : 0.0;
            auto& processors = *report.logical_processors;
            // Matched by index up to the shorter list; processors beyond it keep their captured
            // figures.
            for (std::size_t i = 0; i < processors.size() && i < cores->size(); ++i) {
                processors[i].utilization_percent = std::clamp((*cores)[i].load_percent.at(t), 0.0, 100.0);
                if (const auto& mhz = (*cores)[i].mhz) {
                    const double now_mhz = std::max(0.0, std::round(mhz->at(t)));
                    processors[i].frequency_mhz = static_cast<std::uint32_t>(now_mhz);
                    // With a maximum of 2400 MHz, a replayed 1800 MHz gives 75 %. A frequency
                    // above the maximum gives more than 100.
                    if (nominal > 0) processors[i].performance_percent = now_mhz / nominal * 100.0;
                }
            }
        }
        if (data_->processor_celsius && report.processor_temperatures && !report.processor_temperatures->empty()) {
            // The zones keep their spread around the replayed value of the first one.
            const double shift = data_->processor_celsius->at(t) - report.processor_temperatures->front().celsius;
            // With zones captured at 50 and 62 and a replayed value of 55, the shift is 5 and they
            // become 55 and 67. The shift has to be computed before this loop, which changes the
            // first zone.
            for (auto& zone : *report.processor_temperatures) {
                if (report.thermal_zones) {
                    for (auto& same : *report.thermal_zones) {
                        // The same zone may also be in the general list; moving it by name keeps
                        // the two lists in agreement.
                        if (same.name == zone.name) same.celsius += shift;
                    }
                }
                zone.celsius += shift;
            }
        }
        if (const auto* battery = std::get_if<BatterySeries>(&data_->battery); battery && report.battery_status) {
            const bool charging = flag(battery->charging, t);
            // Watts to milliwatts: 12.5 becomes 12500. Negative values count as 0 before the
            // unsigned cast.
            const auto milliwatts = static_cast<std::uint32_t>(std::max(0.0, battery->discharge_watts.at(t)) * 1000.0);
            report.battery_status->charging = charging;
            // The flags all come from the one charging series, so charging and discharging cannot
            // both be true. While charging, the discharge rate is left empty.
            report.battery_status->discharging = !charging;
            report.battery_status->power_online = charging;
            report.battery_status->discharge_rate_mw = charging ? std::optional<std::uint32_t>() : milliwatts;
        }
        return report;
    }

    std::shared_ptr<const ReplayData> data_;
    std::shared_ptr<const ReplayClock> clock_;
    std::mutex mutex_;  // the counters and the backlight: the compatibility probes read too
    std::optional<CoreClocks> clocks_;
    // Starts from the capture and follows the writes. If the capture holds an error, this stays at
    // its default and is never returned.
    hal::KeyboardStatus keyboard_;
};

class ReplayFirmware final : public hal::FirmwareTableSource {
public:
    explicit ReplayFirmware(std::shared_ptr<const ReplayData> data) : data_(std::move(data)) {}
    // Each call returns its own copy of the captured bytes.
    hal::HalResult<std::vector<std::uint8_t>> read_smbios_table() override { return data_->smbios; }

private:
    std::shared_ptr<const ReplayData> data_;
};

// The active plan of the replayed machine: switched in memory, from any thread.
struct PlanState {
    std::mutex mutex;
    // An error here makes both reading and switching the plan fail with that same error.
    OrError<hal::PowerPlanGuid> active;
};

// Forwards to the provider and functions it is given, so the probes see the same backlight,
// temperature and plan as the rest of the program, including later changes.
class ReplayProbes final : public CompatibilityProbes {
public:
    ReplayProbes(std::shared_ptr<hal::HardwareProvider> provider, std::function<hal::HalResult<double>()> temperature,
                 std::function<hal::HalResult<hal::PowerPlanGuid>()> plan)
        : provider_(std::move(provider)), temperature_(std::move(temperature)), plan_(std::move(plan)) {}
    hal::HalResult<hal::KeyboardStatus> read_keyboard_backlight() override { return provider_->read_keyboard_backlight(); }
    hal::HalResult<double> read_cpu_package_temperature() override { return temperature_(); }
    hal::HalResult<hal::PowerPlanGuid> active_power_plan() override { return plan_(); }
    bool clipboard_available() override { return true; }

private:
    std::shared_ptr<hal::HardwareProvider> provider_;
    std::function<hal::HalResult<double>()> temperature_;
    std::function<hal::HalResult<hal::PowerPlanGuid>()> plan_;
};

}  // namespace

double ReplayClock::seconds() const noexcept {
    // Real time since the start, multiplied by the speed: at speed 60, two real seconds are 120
    // replayed ones.
    return std::chrono::duration<double>(wall_() - started_).count() * speed_;
}

std::chrono::steady_clock::time_point ReplayClock::now() const noexcept {
    // The replayed seconds as a steady_clock time, for code that needs a time point: in the same
    // example, started_ plus 120 s.
    return started_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds()));
}

const std::string& replay_name(const ReplayData& data) { return data.name; }

// All or nothing: the three files must open and both JSON files must be accepted, otherwise the
// caller gets a message naming the file. The SMBIOS bytes are stored without being examined.
Result<std::shared_ptr<const ReplayData>, std::string> load_replay_folder(const std::filesystem::path& folder) {
    auto data = std::make_shared<ReplayData>();
    const auto file = [&folder](const char* name) { return path_to_utf8(folder / name); };

    const auto smbios = read_whole(folder / "smbios.bin");
    if (!smbios) return fail(file("smbios.bin") + " : illisible");
    data->smbios.assign(smbios->begin(), smbios->end());

    const auto report_text = read_whole(folder / "system-report.json");
    if (!report_text) return fail(file("system-report.json") + " : illisible");
    auto report = hal::SystemReport::from_json(*report_text);
    if (!report) return fail(file("system-report.json") + " : " + report.error());
    data->report = std::move(report).value();

    const auto machine_text = read_whole(folder / "machine.json");
    if (!machine_text) return fail(file("machine.json") + " : illisible");
    json machine;
    try {
        machine = json::parse(*machine_text);
    } catch (const json::exception& e) {
        return fail(file("machine.json") + " : " + e.what());
    }
    if (!machine.is_object()) return fail(file("machine.json") + " : un objet est attendu");

    try {
        const auto in_machine = [&file](const std::string& error) { return file("machine.json") + " : " + error; };
        data->name = machine.value("name", path_to_utf8(folder.filename()));
        std::string problem;
        // Fills one field, or records the first problem and turns the remaining calls into no-ops,
        // so one check after the list is enough.
        const auto take = [&](auto& field, const char* key, auto reader) {
            if (!problem.empty()) return;
            using Value = std::variant_alternative_t<0, std::decay_t<decltype(field)>>;
            // The value type is the variant's first alternative, for example MemorySeries for
            // data->memory, so OrError must keep T ahead of HalError.
            auto read = entry<Value>(machine, key, reader);
            if (read) {
                field = std::move(read).value();
            } else {
                problem = read.error();
            }
        };
        take(data->memory, "memory", read_memory);
        take(data->cores, "cores", read_cores);
        take(data->gpu_percent, "gpu_percent", read_series);
        take(data->battery, "battery", read_battery);
        take(data->power_status, "power_status", read_power_status);
        take(data->keyboard, "keyboard_backlight", read_keyboard);
        take(data->package_celsius, "package_celsius", read_series);
        take(data->power_plan, "power_plan", read_plan);
        if (!problem.empty()) return fail(in_machine(problem));
        // Read apart from the others because a missing key is normal here, not an unavailable
        // reading. The "error" form is not recognised for this key and fails as a malformed
        // series.
        auto celsius = optional_series(machine, "processor_celsius");
        if (!celsius) return fail(in_machine(celsius.error()));
        data->processor_celsius = std::move(celsius).value();
    } catch (const json::exception& e) {
        // A value of another type than the key takes.
        return fail(file("machine.json") + " : " + e.what());
    }
    // Const from here on, which is what lets several threads read it without a lock.
    return std::shared_ptr<const ReplayData>(std::move(data));
}

MachineAccess replay_machine_access(std::shared_ptr<const ReplayData> data, std::shared_ptr<const ReplayClock> clock) {
    MachineAccess access;
    access.provider = std::make_shared<ReplayProvider>(data, clock);
    // A second instance with its own counters: a read through one does not use up the interval the
    // other is measuring. A backlight level written through one is likewise not seen through the
    // other.
    access.sampling_provider = std::make_shared<ReplayProvider>(data, clock);
    access.firmware = std::make_shared<ReplayFirmware>(data);
    // Captures shared pointers by value, so the data and the clock live as long as the function
    // does.
    access.read_cpu_temperature = [data, clock]() -> hal::HalResult<double> {
        if (const auto* error = std::get_if<hal::HalError>(&data->package_celsius)) return fail(*error);
        return std::get<Series>(data->package_celsius).at(clock->seconds());
    };

    auto plans = std::make_shared<PlanState>();
    // A copy, because the shared data is const and a switch has to change something.
    plans->active = data->power_plan;
    // Given to both the access and the probes, so a plan set through set_active shows up in both.
    const auto read_plan = [plans]() -> hal::HalResult<hal::PowerPlanGuid> {
        std::lock_guard hold(plans->mutex);
        if (const auto* error = std::get_if<hal::HalError>(&plans->active)) return fail(*error);
        return std::get<hal::PowerPlanGuid>(plans->active);
    };
    access.power_plans.read_active = read_plan;
    access.power_plans.set_active = [plans](std::string_view guid) -> hal::HalResult<Unit> {
        std::lock_guard hold(plans->mutex);
        // A machine whose plans cannot be read cannot be switched either.
        if (const auto* error = std::get_if<hal::HalError>(&plans->active)) return fail(*error);
        // Stored as given, without comparing it to a list of plans; the next read returns it.
        plans->active = hal::PowerPlanGuid(guid);
        return Unit{};
    };

    // Profiles come from the folder the caller names and the catalogue from the one built into the
    // program, not from the capture.
    access.load_profiles = [](const std::filesystem::path& folder) { return hal::load_machine_profiles(path_to_utf8(folder)); };
    access.catalog_text = hal::embedded_bios_catalog();
    // Must come after the provider and read_cpu_temperature are set, because the probes take
    // copies of both as they are now.
    access.compatibility = std::make_shared<ReplayProbes>(access.provider, access.read_cpu_temperature, read_plan);
    return access;
}

}  // namespace mirabex::ui::replay
