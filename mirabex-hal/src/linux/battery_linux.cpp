// Battery state and power status from the kernel's power-supply class.
#include "linux/battery_linux.h"

#include <dirent.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "linux/file_linux.h"
#include "mirabex/hal/native.h"
#include "mirabex/hal/text.h"
#include "records/battery_records.h"

namespace mirabex::hal {

namespace linux_backend {

namespace {

// Turns the text attributes of the kernel's power supplies into one battery reading and one mains
// reading. read_power_supplies walks the class folder, parses each uevent file and sorts the
// result by name; aggregate then folds the system batteries into a single one, from which
// battery_state_from and power_status_from build their answers. Parsing and folding depend on
// their arguments alone, so fixture text can drive them. A number that is missing, out of range or
// followed by stray characters becomes an empty optional, and later steps fall back to another
// attribute or leave the value out.
std::optional<std::int64_t> to_integer(std::string_view value) {
    std::int64_t out = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), out);
    if (ec != std::errc{} || end != value.data() + value.size()) return std::nullopt;
    return out;
}

// Both factors become doubles before the multiplication, so large readings cannot overflow a
// signed integer. For example 3,000,000 µAh at 11,400,000 µV gives 34,200,000 µWh, or 34.2 Wh.
std::optional<double> product_uwh(std::optional<std::int64_t> microamp_hours, std::optional<std::int64_t> microvolts) {
    if (!microamp_hours || !microvolts) return std::nullopt;
    return static_cast<double>(*microamp_hours) * static_cast<double>(*microvolts) / 1e6;
}

// Several batteries (ThinkPads with BAT0 and BAT1) count as one, as Windows presents them.
struct Aggregate {
    int batteries = 0;
    double watts = 0.0;
    double energy_now = 0.0, energy_full = 0.0;
    // Turns false as soon as one battery lacks either energy; the two sums above are then partial
    // and must not be used.
    bool energies_known = true;
    // Percentage of the first battery that reports one, kept as the fallback for when the energies
    // are incomplete.
    std::optional<std::int64_t> capacity;
    bool charging = false, discharging = false;
    std::optional<std::int64_t> time_to_empty;
};

Aggregate aggregate(const std::vector<PowerSupply>& supplies) {
    Aggregate a;
    for (const PowerSupply& s : supplies) {
        if (!s.is_system_battery()) continue;
        ++a.batteries;
        // A battery without a power reading adds nothing, so the total stays 0.0 when none reports
        // one.
        if (auto w = s.watts()) a.watts += *w;
        const auto now = s.energy_now_uwh();
        const auto full = s.energy_full_uwh();
        // Both values are added together or not at all, which keeps the two sums covering the same
        // batteries.
        if (now && full) {
            a.energy_now += *now;
            a.energy_full += *full;
        } else {
            a.energies_known = false;
        }
        if (s.capacity && !a.capacity) a.capacity = s.capacity;
        if (s.status == "Charging") a.charging = true;
        if (s.status == "Discharging") a.discharging = true;
        // Zero and negative times are ignored, so the field stays empty unless a battery gives a
        // usable estimate.
        if (s.time_to_empty_now && *s.time_to_empty_now > 0)
            a.time_to_empty = a.time_to_empty.value_or(0) + *s.time_to_empty_now;
    }
    return a;
}

// Weighs batteries by energy: 10 of 20 Wh and 45 of 50 Wh give 55 of 70, so 79 percent, where a
// plain average of 50 and 90 would give 70. Empty when neither the energies nor a capacity is
// known.
std::optional<std::uint8_t> percent_of(const Aggregate& a) {
    if (a.energies_known && a.energy_full > 0) {
        double x = a.energy_now * 100.0 / a.energy_full;
        // Rounds half up after capping at 100, since a battery may report more energy than its
        // full value. 78.57 becomes 79.07, then 79.
        x = std::clamp(std::floor(std::min(x, 100.0) + 0.5), 0.0, 100.0);
        return static_cast<std::uint8_t>(x);
    }
    if (a.capacity) return static_cast<std::uint8_t>(std::clamp<std::int64_t>(*a.capacity, 0, 100));
    return std::nullopt;
}

}  // namespace

bool PowerSupply::is_system_battery() const {
    // A missing scope or PRESENT attribute counts in the battery's favour; only an explicit
    // "Device" or a zero excludes it.
    return type == "Battery" && scope != "Device" && present.value_or(1) != 0;
}

// Prefers the direct power reading and otherwise multiplies current by voltage: 1,500,000 µA at
// 12,000,000 µV is 1.8e13, divided by 1e12 for 18 W. The absolute value is taken because the sign
// of these readings can carry the direction of flow.
std::optional<double> PowerSupply::watts() const {
    if (power_now) return std::fabs(static_cast<double>(*power_now)) / 1e6;
    if (current_now && voltage_now)
        return std::fabs(static_cast<double>(*current_now)) * static_cast<double>(*voltage_now) / 1e12;
    return std::nullopt;
}

std::optional<double> PowerSupply::energy_now_uwh() const {
    if (energy_now) return static_cast<double>(*energy_now);
    // The design voltage is preferred because it does not move with load. The full energy picks
    // its voltage by the same rule, so for a battery that reports only charges the voltage cancels
    // out of the percentage.
    return product_uwh(charge_now, voltage_min_design ? voltage_min_design : voltage_now);
}

std::optional<double> PowerSupply::energy_full_uwh() const {
    if (energy_full) return static_cast<double>(*energy_full);
    return product_uwh(charge_full, voltage_min_design ? voltage_min_design : voltage_now);
}

std::optional<double> PowerSupply::energy_full_design_uwh() const {
    if (energy_full_design) return static_cast<double>(*energy_full_design);
    return product_uwh(charge_full_design, voltage_min_design ? voltage_min_design : voltage_now);
}

// Attributes that are absent leave their fields empty, unknown keys are ignored, and a repeated
// key overwrites the earlier value.
PowerSupply parse_power_supply_uevent(std::string_view text) {
    PowerSupply s;
    constexpr std::string_view prefix = "POWER_SUPPLY_";
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // When the last line has no newline the rest of the text is consumed, which is what ends
        // the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.substr(0, prefix.size()) != prefix) continue;
        line.remove_prefix(prefix.size());
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, eq);
        const std::string_view value = line.substr(eq + 1);
        struct Field {
            std::string_view key;
            std::optional<std::int64_t> PowerSupply::*member;
        };
        // Maps each numeric key to its member, so supporting another number takes one entry here
        // and one field in PowerSupply.
        static constexpr Field numbers[] = {
            {"PRESENT", &PowerSupply::present},
            {"ONLINE", &PowerSupply::online},
            {"CAPACITY", &PowerSupply::capacity},
            {"CYCLE_COUNT", &PowerSupply::cycle_count},
            {"POWER_NOW", &PowerSupply::power_now},
            {"CURRENT_NOW", &PowerSupply::current_now},
            {"VOLTAGE_NOW", &PowerSupply::voltage_now},
            {"VOLTAGE_MIN_DESIGN", &PowerSupply::voltage_min_design},
            {"ENERGY_NOW", &PowerSupply::energy_now},
            {"ENERGY_FULL", &PowerSupply::energy_full},
            {"ENERGY_FULL_DESIGN", &PowerSupply::energy_full_design},
            {"CHARGE_NOW", &PowerSupply::charge_now},
            {"CHARGE_FULL", &PowerSupply::charge_full},
            {"CHARGE_FULL_DESIGN", &PowerSupply::charge_full_design},
            {"TIME_TO_EMPTY_NOW", &PowerSupply::time_to_empty_now},
        };
        if (key == "NAME") s.name = text::decode_utf8_lossy(value);
        else if (key == "TYPE") s.type = std::string(value);
        else if (key == "SCOPE") s.scope = std::string(value);
        else if (key == "STATUS") s.status = std::string(value);
        else
            for (const Field& f : numbers)
                if (f.key == key) s.*f.member = to_integer(value);
    }
    return s;
}

// An unreadable folder gives an empty optional, while a readable folder without supplies gives an
// empty vector; power_status_from relies on the difference.
std::optional<std::vector<PowerSupply>> read_power_supplies(const LinuxRoots& roots) {
    const std::string base = roots.sys + "/class/power_supply";
    DIR* dir = ::opendir(base.c_str());
    if (dir == nullptr) return std::nullopt;
    std::vector<PowerSupply> supplies;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        auto uevent = read_file_text(base + "/" + name + "/uevent", 64 * 1024);
        // A supply whose uevent cannot be read is skipped and the others are still reported.
        if (!uevent) continue;
        PowerSupply supply = parse_power_supply_uevent(*uevent);
        if (supply.name.empty()) supply.name = name;
        // Kernels before 5.x leave TYPE out of uevent.
        if (supply.type.empty())
            if (auto type = read_file_text(base + "/" + name + "/type", 256))
                supply.type = std::string(text::trim(*type));
        supplies.push_back(std::move(supply));
    }
    ::closedir(dir);
    // readdir promises no order. Sorting by name makes the choice of the first battery's capacity
    // in aggregate repeatable.
    std::sort(supplies.begin(), supplies.end(), [](const PowerSupply& a, const PowerSupply& b) { return a.name < b.name; });
    return supplies;
}

HalError no_system_battery() {
    return HalError::unavailable("aucune batterie : la classe power_supply du noyau n'expose aucune batterie système");
}

HalError battery_flow_unmeasured() {
    return HalError::unavailable("batterie sur secteur : consommation non mesurée par la classe power_supply du noyau");
}

// Fails when there is no battery or no measured flow; an unknown percentage or remaining time does
// not fail and simply stays unset.
HalResult<BatteryState> battery_state_from(const std::vector<PowerSupply>& supplies) {
    const Aggregate a = aggregate(supplies);
    if (a.batteries == 0) return fail(no_system_battery());
    // Also keeps the division by a.watts below away from zero. Even a single microwatt is far
    // above epsilon, so real readings pass.
    if (a.watts <= std::numeric_limits<double>::epsilon()) return fail(battery_flow_unmeasured());
    BatteryState state;
    state.discharge_watts = a.watts;
    state.percent = percent_of(a);
    state.charging = a.charging;
    if (a.discharging) {
        std::optional<double> seconds;
        if (a.time_to_empty) seconds = static_cast<double>(*a.time_to_empty);
        else if (a.energies_known && a.energy_full > 0) seconds = a.energy_now / 1e6 / a.watts * 3600.0;
        // The upper bound keeps the conversion to 32 bits defined, since a tiny power reading can
        // yield an enormous time.
        if (seconds && *seconds >= 1.0 && *seconds < 4294967295.0)
            state.minutes_left = records::minutes_left(static_cast<std::uint32_t>(*seconds));
    }
    return state;
}

PowerStatus power_status_from(const std::optional<std::vector<PowerSupply>>& supplies) {
    PowerStatus status;
    // With no readable folder nothing is known, so the default status is returned instead of a
    // claim that no battery exists.
    if (!supplies) return status;
    bool any_external = false, any_online = false;
    for (const PowerSupply& s : *supplies) {
        // Skips peripheral batteries as well as system ones, because neither says anything about
        // external power.
        if (s.type == "Battery") continue;
        any_external = true;
        if (s.online.value_or(0) != 0) any_online = true;
    }
    // Left at its default when no external supply is listed; otherwise one supply online is
    // enough, and a missing ONLINE counts as offline.
    if (any_external) status.ac_online = any_online;
    const Aggregate a = aggregate(*supplies);
    status.battery_present = a.batteries > 0;
    if (a.batteries > 0) status.percent = percent_of(a);
    return status;
}

}  // namespace linux_backend

HalResult<BatteryState> LinuxHardwareProvider::read_battery_state() {
    auto supplies = linux_backend::read_power_supplies(linux_backend::system_roots());
    // An unreadable folder becomes an empty list here, so the caller receives the same "no
    // battery" error in both cases.
    return linux_backend::battery_state_from(supplies.value_or(std::vector<linux_backend::PowerSupply>{}));
}

HalResult<PowerStatus> LinuxHardwareProvider::read_power_status() {
    return linux_backend::power_status_from(linux_backend::read_power_supplies(linux_backend::system_roots()));
}

}  // namespace mirabex::hal
