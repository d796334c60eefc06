// A machine for start-up tests: a scripted provider for each thread, a firmware table built
// by the test (or its failure), a profiles loader that counts its calls, a fixed CPU
// temperature, recorded power plan switches and fixed compatibility probes.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/actions/machine_access.h"
#include "mirabex/hal/catalog.h"
#include "mirabex/hal/profile_loader.h"
#include "support/controller_fixture.h"
#include "support/scripted_provider.h"
#include "support/smbios_builder.h"

namespace mirabex::ui::fakes {

class FakeFirmware final : public hal::FirmwareTableSource {
public:
    hal::HalResult<std::vector<std::uint8_t>> table{std::vector<std::uint8_t>{}};
    hal::HalResult<std::vector<std::uint8_t>> read_smbios_table() override { return table; }
};

// A recent ThinkPad: BIOS, system and end-of-table structures.
inline std::vector<std::uint8_t> thinkpad_table() {
    return mirabex::testing::SmbiosBuilder()
        .structure(0, mirabex::testing::bios_fields(), {"LENOVO", "N3HET82W (1.54 )", "10/10/2023"})
        .structure(1, mirabex::testing::system_fields(),
                   {"LENOVO", "21HDCTO1WW", "ThinkPad X1 Carbon Gen 11", "PF4ABCDE", "ThinkPad X1 Carbon Gen 11"})
        .end_of_table()
        .bytes();
}

struct FakeMachine {
    std::shared_ptr<ScriptedProvider> provider = std::make_shared<ScriptedProvider>();
    std::shared_ptr<ScriptedProvider> sampling = std::make_shared<ScriptedProvider>();
    std::shared_ptr<FakeFirmware> firmware = std::make_shared<FakeFirmware>();
    std::shared_ptr<FixedProbes> probes = std::make_shared<FixedProbes>();
    std::optional<hal::HalError> profiles_error;
    std::vector<std::filesystem::path> profile_reads;
    // The CPU package temperature is asked from both threads.
    std::shared_ptr<std::atomic<int>> temperature_reads = std::make_shared<std::atomic<int>>(0);
    std::vector<std::string> plan_switches;
    std::string catalog_text{hal::embedded_bios_catalog()};

    FakeMachine() { firmware->table = thinkpad_table(); }

    MachineAccess access() {
        // A machine whose report runs, unless the test scripted the start-up one.
        if (provider->reports.empty()) provider->reports.emplace_back(hal::SystemReport{});
        MachineAccess machine;
        machine.provider = provider;
        machine.sampling_provider = sampling;
        machine.firmware = firmware;
        machine.read_cpu_temperature = [reads = temperature_reads] {
            ++*reads;
            return hal::HalResult<double>(hal::unavailable("pilote PawnIO absent"));
        };
        machine.power_plans.read_active = [] { return hal::HalResult<hal::PowerPlanGuid>(hal::PowerPlanGuid(hal::kBalancedPlan)); };
        machine.power_plans.set_active = [this](std::string_view guid) -> hal::HalResult<Unit> {
            plan_switches.emplace_back(guid);
            return Unit{};
        };
        machine.load_profiles = [this](const std::filesystem::path& folder) -> hal::HalResult<std::vector<hal::MachineProfile>> {
            profile_reads.push_back(folder);
            if (profiles_error) return fail(*profiles_error);
            return hal::load_machine_profiles(MIRABEX_SOURCE_ROOT "/profiles");
        };
        machine.catalog_text = catalog_text;
        machine.compatibility = probes;
        return machine;
    }
};

}  // namespace mirabex::ui::fakes
