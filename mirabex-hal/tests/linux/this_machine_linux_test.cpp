// The backend on whole machines, held to what each machine's own /proc, /sys and /dev say: this
// one (or the root MIRABEX_LINUX_ROOT already names), and a laptop-like root with and without an
// msr device, read through the same override. Which branch runs is the machine's to decide, so
// every outcome is asserted, never assumed.
#include <gtest/gtest.h>

#include <cerrno>
#include <nlohmann/json.hpp>

#include "linux/battery_linux.h"
#include "linux/counters_linux.h"
#include "linux/file_linux.h"
#include "mirabex/hal/roots.h"
#include "linux/system_report_linux.h"
#include "mirabex/hal/identity.h"
#include "mirabex/hal/msr.h"
#include "mirabex/hal/native.h"
#include "mirabex/hal/smbios.h"
#include "records/pawnio.h"
#include "support/linux/machine_roots.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace mirabex::hal::linux_backend {
namespace {

// The two laptop roots are written by the tests themselves, so their figures are known in advance;
// This stands for whatever root is in force when the tests start.
enum class Machine { This, LaptopWithMsr, LaptopWithoutMsr };

const char* name_of(Machine machine) {
    switch (machine) {
        case Machine::This: return "this_machine";
        case Machine::LaptopWithMsr: return "laptop_with_msr";
        case Machine::LaptopWithoutMsr: return "laptop_without_msr";
    }
    return "unknown";
}

void PrintTo(Machine machine, std::ostream* out) { *out << name_of(machine); }

// Used as the suffix of each parameterised test's name in place of an index, so a failure names
// its machine. GoogleTest accepts only letters, digits and underscores here, and the names must
// differ.
std::string machine_name(const ::testing::TestParamInfo<Machine>& info) { return name_of(info.param); }

class OnMachine : public ::testing::TestWithParam<Machine> {
protected:
    // Order matters: the fixture root is written and the variable set before system_roots() is
    // called. Done later, the laptop cases would take their roots and facts from the host.
    void SetUp() override {
        if (GetParam() != Machine::This) {
            testing::write_laptop_root(root_.fs_path(), GetParam() == Machine::LaptopWithMsr);
            env_.set("MIRABEX_LINUX_ROOT", root_.path());
        }
        roots_ = system_roots();
        facts_ = testing::read_machine_facts(roots_);
    }
    bool laptop() const { return GetParam() != Machine::This; }

    // Members are destroyed in reverse order, so env_ goes before root_ and the variable's
    // override ends while the folder it names is still there.
    testing::TempDir root_;
    testing::ScopedEnv env_;
    LinuxRoots roots_;
    testing::MachineFacts facts_;
};

TEST_P(OnMachine, MemoryTimesAndCores) {
    LinuxHardwareProvider provider;
    const auto before = parse_meminfo(read_file_text(roots_.proc + "/meminfo").value_or(""));
    auto memory = provider.read_memory_status();
    const auto after = parse_meminfo(read_file_text(roots_.proc + "/meminfo").value_or(""));
    ASSERT_TRUE(memory.ok()) << hal_error_display(memory.error());
    ASSERT_TRUE(before.ok() && after.ok());
    EXPECT_EQ(memory->total_bytes, before->total_bytes);
    // Other programs allocate and free between the readings: the provider's value lies between
    // the two taken around it, give or take what a busy machine moves in that moment. A fixture
    // root does not move, so there it is exact.
    const auto [low, high] = std::minmax(before->available_bytes, after->available_bytes);
    // The slack is added to one side of each comparison and never subtracted: these are unsigned
    // numbers, and low - slack would wrap to a huge value when little memory is free.
    const std::uint64_t slack = laptop() ? 0 : before->total_bytes / 10;
    EXPECT_GE(memory->available_bytes + slack, low);
    EXPECT_LE(memory->available_bytes, high + slack);
    if (laptop()) {
        // The fixture gives KiB and the provider bytes: 4518920 * 1024 = 4627374080.
        EXPECT_EQ(memory->available_bytes, 4518920ull * 1024);
    }

    auto times = provider.read_system_times();
    ASSERT_TRUE(times.ok()) << hal_error_display(times.error());
    // Kernel time is held to be at least the idle time, which fits the Windows convention where
    // idle is counted inside kernel; kernel plus user is then the whole.
    EXPECT_GE(times->kernel, times->idle);
    EXPECT_GT(times->kernel + times->user, 0u);

    auto cores = provider.read_per_core_counters();
    ASSERT_TRUE(cores.ok()) << hal_error_display(cores.error());
    EXPECT_EQ(cores->size(), facts_.stat_cpus);
    EXPECT_GT(cores->size(), 0u);
}

TEST_P(OnMachine, BatteryAndMains) {
    LinuxHardwareProvider provider;
    auto status = provider.read_power_status();
    ASSERT_TRUE(status.ok());
    auto state = provider.read_battery_state();
    if (!facts_.power_supply_class) {
        EXPECT_EQ(*status, PowerStatus{});  // nothing known without the class
        EXPECT_EQ(state.error(), no_system_battery());
        return;
    }
    EXPECT_EQ(status->battery_present, facts_.system_battery);
    // Without an external supply the answer is nullopt, which is kept apart from false: unknown is
    // not the same as unplugged.
    EXPECT_EQ(status->ac_online, facts_.external_supply ? std::optional<bool>(facts_.external_online) : std::nullopt);
    if (!facts_.system_battery) {
        EXPECT_FALSE(status->percent.has_value());
        EXPECT_EQ(state.error(), no_system_battery());
    } else if (state.ok()) {
        // The flow is above zero whether the battery fills or drains; only the charging flag tells
        // the direction.
        EXPECT_GT(state->discharge_watts, 0.0);
        EXPECT_LE(state->percent.value_or(0), 100);
        EXPECT_EQ(state->charging, facts_.battery_status == "Charging");
        EXPECT_EQ(state->percent, status->percent);
    } else {
        // On mains with a full battery the kernel reports no flow.
        EXPECT_EQ(state.error(), battery_flow_unmeasured());
    }
    if (laptop()) {
        ASSERT_TRUE(state.ok()) << hal_error_display(state.error());
        EXPECT_DOUBLE_EQ(state->discharge_watts, testing::laptop::battery_watts);
        EXPECT_EQ(state->percent, testing::laptop::battery_percent);
        // 15.075 / 7.25 * 60 = 124.76, so the minutes are rounded; cutting the fraction off would
        // give 124.
        EXPECT_EQ(state->minutes_left, 125u);  // 15.075 Wh at 7.25 W
        EXPECT_EQ(*status, (PowerStatus{false, true, testing::laptop::battery_percent}));
    }
}

TEST_P(OnMachine, PackageTemperature) {
    const std::string device = roots_.dev + "/cpu/0/msr";
    // No root is passed in, so on the laptops this call reaches the fixture only through the
    // variable SetUp has set.
    const auto temperature = read_cpu_package_temperature();
    // The branches follow the order in which the read can stop: the vendor first, then opening the
    // device, then the registers. A machine with several obstacles must report the earliest.
    if (facts_.vendor != "GenuineIntel") {
        // Refused before any device is opened.
        EXPECT_EQ(temperature.error(), non_intel_processor(facts_.vendor));
    } else if (facts_.msr_error == ENOENT) {
        EXPECT_EQ(temperature.error(),
                  HalError::unavailable(device + " absent (erreur 2) : chargez le module msr (modprobe msr)"));
    } else if (facts_.msr_error == EACCES || facts_.msr_error == EPERM) {
        EXPECT_EQ(temperature.error(), HalError::denied(device + " exige les droits root (erreur " +
                                                        std::to_string(facts_.msr_error) + ")"));
    } else if (temperature.ok()) {
        // The value is a maximum of at most 120 °C less a distance that is not negative, so 120 is
        // the ceiling.
        EXPECT_GT(*temperature, 0.0);
        EXPECT_LE(*temperature, 120.0);
    } else {
        // A processor (or a hypervisor) may not serve the thermal registers, or give values
        // that do not decode: never a refusal of rights then.
        EXPECT_NE(temperature.error().kind, HalErrorKind::Denied) << temperature.error().message;
    }
    // The chain above accepts whichever outcome fits the facts. This switch fixes the outcome for
    // the two laptops, so a fixture that quietly lost its device or its processor cannot pass.
    switch (GetParam()) {
        case Machine::LaptopWithMsr:
            ASSERT_TRUE(temperature.ok()) << hal_error_display(temperature.error());
            EXPECT_DOUBLE_EQ(*temperature, testing::laptop::package_celsius);
            break;
        case Machine::LaptopWithoutMsr:
            EXPECT_EQ(temperature.error().kind, HalErrorKind::Unavailable);
            break;
        case Machine::This: break;
    }
}

TEST_P(OnMachine, FirmwareTable) {
    auto table = LinuxFirmwareTableSource{}.read_smbios_table();
    const std::string path = roots_.sys + "/firmware/dmi/tables/DMI";
    // The expected error comes from the errno noted in the facts, so the test holds both as root
    // and as an ordinary user.
    if (facts_.dmi_error == ENOENT) {
        EXPECT_EQ(table.error(), HalError::unavailable("table SMBIOS absente : le noyau n'expose pas " + path));
    } else if (facts_.dmi_error == EACCES || facts_.dmi_error == EPERM) {
        EXPECT_EQ(table.error(), HalError::denied("lecture de la table SMBIOS refusée : " + path + " n'est lisible que par root"));
    } else {
        ASSERT_TRUE(table.ok()) << hal_error_display(table.error());
        EXPECT_TRUE(parse_smbios(*table).ok());
        LinuxFirmwareTableSource source;
        auto identity = read_machine_identity(source);
        ASSERT_TRUE(identity.ok()) << hal_error_display(identity.error());
        if (laptop()) {
            EXPECT_EQ(identity->mtm, testing::laptop::mtm);
            EXPECT_EQ(identity->display_name, testing::laptop::display_name);
        }
    }
    // Without this, a laptop root whose table was missing or closed would pass through one of the
    // first two branches.
    if (laptop()) {
        EXPECT_TRUE(table.ok());
    }
}

TEST_P(OnMachine, SystemReport) {
    // ordered_json keeps the keys in the order they were written, so the dump() comparisons below
    // check key order as well as values.
    const auto report = nlohmann::ordered_json::parse(collect_system_report_json(roots_));
    ASSERT_TRUE(report.contains("cpu"));
    // When cpuinfo yields no processor entries, the thread count must equal the number of logical
    // processors in the report.
    EXPECT_EQ(report["cpu"]["threads"].get<std::size_t>(),
              facts_.cpuinfo_processors > 0 ? facts_.cpuinfo_processors : report["logical_processors"].size());
    // battery_status follows the presence of a system battery exactly, while battery may be
    // missing beside it; the implication below runs one way only.
    EXPECT_EQ(report.contains("battery_status"), facts_.system_battery);
    if (report.contains("battery")) {
        EXPECT_TRUE(report.contains("battery_status"));
    }
    // Same report through the provider, which is given no roots and has to find them itself.
    auto read = LinuxHardwareProvider{}.collect_system_report();
    ASSERT_TRUE(read.ok()) << hal_error_display(read.error());
    ASSERT_TRUE(read->cpu.has_value());
    if (laptop()) {
        EXPECT_EQ(report["cpu"]["name"], "Intel(R) Core(TM) i5-6300U CPU @ 2.40GHz");
        EXPECT_EQ(report["cpu"]["cores"], 2);
        // Comparing the whole text also fails on an extra key, which separate lookups would miss.
        EXPECT_EQ(report["battery"].dump(), R"({"design_mwh":23480,"full_mwh":20100,"cycles":312})");
        EXPECT_EQ(report["battery_status"]["discharge_rate_mw"], 7250);
        EXPECT_EQ(report["processor_temperatures"].dump(), R"([{"name":"x86_pkg_temp","celsius":58.0}])");
    }
}

INSTANTIATE_TEST_SUITE_P(ThisMachine, OnMachine,
                         ::testing::Values(Machine::This, Machine::LaptopWithMsr, Machine::LaptopWithoutMsr),
                         machine_name);

}  // namespace
}  // namespace mirabex::hal::linux_backend
