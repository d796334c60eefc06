/*
 * Builds the bundle that gives the rest of the program its access to the real machine. Two
 * separate hardware providers are created, one for each thread, and the compatibility probes share
 * the first with the interface thread. The remaining entries forward to library functions or hold
 * data embedded in the program.
 */
#include "core/actions/machine_access.h"

#include "core/actions/native_compatibility_probes.h"
#include "mirabex/hal/catalog.h"
#include "mirabex/hal/msr.h"
#include "mirabex/hal/native.h"
#include "mirabex/hal/profile_loader.h"
#include "mirabex/hal/utf8_path.h"

namespace mirabex::ui {
namespace {

// The platform's probes over a provider they keep alive themselves.
class OwnedProviderProbes final : public CompatibilityProbes {
public:
    OwnedProviderProbes(std::shared_ptr<hal::HardwareProvider> provider, const Environment& environment)
        : provider_(std::move(provider)), probes_(*provider_, environment) {}

    hal::HalResult<hal::KeyboardStatus> read_keyboard_backlight() override { return probes_.read_keyboard_backlight(); }
    hal::HalResult<double> read_cpu_package_temperature() override { return probes_.read_cpu_package_temperature(); }
    hal::HalResult<hal::PowerPlanGuid> active_power_plan() override { return probes_.active_power_plan(); }
    bool clipboard_available() override { return probes_.clipboard_available(); }

private:
    // Must stay declared before `probes_`, which keeps a reference to the provider: members are
    // built in this order and destroyed in reverse.
    std::shared_ptr<hal::HardwareProvider> provider_;
    NativeCompatibilityProbes probes_;
};

}  // namespace

// The probes keep a reference to `environment`, so it must outlive the returned bundle.
MachineAccess native_machine_access(const Environment& environment) {
    MachineAccess machine;
    machine.provider = std::make_shared<hal::NativeHardwareProvider>();
    machine.sampling_provider = std::make_shared<hal::NativeHardwareProvider>();
    machine.firmware = std::make_shared<hal::NativeFirmwareTableSource>();
    machine.read_cpu_temperature = [] { return hal::read_cpu_package_temperature(); };
    machine.power_plans = PowerPlanControl::system();
    machine.load_profiles = [](const std::filesystem::path& folder) {
        return hal::load_machine_profiles(path_to_utf8(folder));
    };
    machine.catalog_text = hal::embedded_bios_catalog();
    // Comes after `provider` is set, because the probes dereference it at construction.
    machine.compatibility = std::make_shared<OwnedProviderProbes>(machine.provider, environment);
    return machine;
}

}  // namespace mirabex::ui
