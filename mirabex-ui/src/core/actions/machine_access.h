// Everything through which start-up and the handlers read or change the machine, bundled so
// that a replayed machine can stand in for the real one. native_machine_access() is the real
// machine of this build's platform.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "core/actions/auto_quiet_timer.h"
#include "core/system/environment.h"
#include "health/compatibility_probes.h"
#include "mirabex/hal/error.h"
#include "mirabex/hal/firmware.h"
#include "mirabex/hal/profile.h"
#include "mirabex/hal/provider.h"

namespace mirabex::ui {

struct MachineAccess {
    // The interface thread's provider: the live metrics, the power status, the backlight.
    std::shared_ptr<hal::HardwareProvider> provider;
    // The sampling thread's own provider: only its system report is asked, from that thread.
    std::shared_ptr<hal::HardwareProvider> sampling_provider;
    // The raw SMBIOS table of the identity.
    std::shared_ptr<hal::FirmwareTableSource> firmware;
    // The CPU package temperature; asked from the interface thread and from the sampling
    // thread, so it must be safe to call from both.
    std::function<hal::HalResult<double>()> read_cpu_temperature;
    // Reading and switching the active power plan (tray, power saver, reset everything).
    PowerPlanControl power_plans;
    // Every machine profile of a folder (start-up reads the folder twice).
    std::function<hal::HalResult<std::vector<hal::MachineProfile>>(const std::filesystem::path& folder)> load_profiles;
    // The BIOS release catalog's TOML text; it must outlive the run.
    std::string_view catalog_text;
    // The probes of the compatibility matrix.
    std::shared_ptr<CompatibilityProbes> compatibility;
};

// The machine this program runs on: the platform's provider (one for each thread), the
// firmware table, the MSR temperature, the system's power plan tool, the profiles loader, the
// embedded catalog and the compatibility probes over the interface thread's provider.
MachineAccess native_machine_access(const Environment& environment = process_environment());

}  // namespace mirabex::ui
