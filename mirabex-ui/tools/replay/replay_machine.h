// Test-only: a machine replayed from a folder of captured data, standing in for the real one
// behind every port the program reads the machine through, so that the pages can be seen as
// they look on a laptop or a desktop that this computer is not.
//
// The folder holds three files:
//   smbios.bin          the SMBIOS structure table, as /sys/firmware/dmi/tables/DMI holds it
//   system-report.json  the system report, as the collector prints it
//   machine.json        the rest, and how it moves over time:
//     "memory":             {"total_bytes": N, "available_bytes": SERIES}
//     "cores":              [{"load_percent": SERIES, "mhz": SERIES}, ...]   one per logical processor
//     "gpu_percent":        SERIES
//     "battery":            {"discharge_watts": SERIES, "percent": SERIES, "minutes_left": SERIES,
//                            "charging": SERIES}                               (0 false, 1 true)
//     "power_status":       {"ac_online": SERIES, "battery_present": SERIES, "percent": SERIES}
//     "keyboard_backlight": {"known": B, "source": "thinkpad-pm", "level": N, "max_level": N}
//     "package_celsius":    SERIES                     the registers' package temperature
//     "power_plan":         "GUID"                     the active plan at the start
//     "processor_celsius":  SERIES                     optional: moves the report's processor zones
//   Any of them may be an error instead: {"error": "unavailable|denied|invalid", "message": "..."}.
//   A SERIES is a number, a list of values one second apart, or {"every_s": S, "values": [...]},
//   replayed in a loop with straight lines between the values; {"times": SERIES} beside them
//   multiplies by a second, slower series (a day's activity over a pattern of seconds).
//
// The report of each sampling takes the cores' loads and frequencies, the processor zones and
// the battery flow of that moment; everything else in it stays as captured.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/actions/machine_access.h"
#include "mirabex/hal/result.h"

namespace mirabex::ui::replay {

// The replay's time: seconds since it started, `speed` times faster than the wall clock, so
// that hours of a machine's life pass in minutes.
class ReplayClock {
public:
    using WallClock = std::function<std::chrono::steady_clock::time_point()>;
    explicit ReplayClock(double speed = 1.0, WallClock wall = [] { return std::chrono::steady_clock::now(); })
        : speed_(speed), wall_(std::move(wall)), started_(wall_()) {}
    double speed() const noexcept { return speed_; }
    // Seconds of the machine's time since the start.
    double seconds() const noexcept;
    // The machine's time on the steady clock's scale, for what stamps samples with it.
    std::chrono::steady_clock::time_point now() const noexcept;

private:
    double speed_;
    WallClock wall_;
    std::chrono::steady_clock::time_point started_;
};

struct ReplayData;

// Reads a machine folder; the error names the file and what is wrong in it.
Result<std::shared_ptr<const ReplayData>, std::string> load_replay_folder(const std::filesystem::path& folder);

// The machine's name, as machine.json gives it.
const std::string& replay_name(const ReplayData& data);

// Every port of the machine access over the replayed data: a provider for each thread, the
// firmware table, the package temperature, the power plans (switched in memory), the
// compatibility probes. Profiles and the BIOS catalog are the program's own, as on a real
// machine: the profiles folder the options name, the embedded catalog.
MachineAccess replay_machine_access(std::shared_ptr<const ReplayData> data, std::shared_ptr<const ReplayClock> clock);

}  // namespace mirabex::ui::replay
