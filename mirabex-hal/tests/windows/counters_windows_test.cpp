#include <windows.h>

#include <gtest/gtest.h>

#include "mirabex/hal/native.h"

namespace mirabex::hal {
namespace {

TEST(WindowsCounters, ReadsMemoryTimesAndCoresForReal) {
    WindowsHardwareProvider provider;
    auto memory = provider.read_memory_status();
    ASSERT_TRUE(memory.ok()) << hal_error_display(memory.error());
    EXPECT_GT(memory->total_bytes, 0u);
    EXPECT_LE(memory->available_bytes, memory->total_bytes);

    auto times = provider.read_system_times();
    ASSERT_TRUE(times.ok()) << hal_error_display(times.error());
    EXPECT_GE(times->kernel, times->idle);
    EXPECT_GT(times->kernel + times->user, 0u);

    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    auto cores = provider.read_per_core_counters();
    ASSERT_TRUE(cores.ok()) << hal_error_display(cores.error());
    EXPECT_EQ(cores->size(), info.dwNumberOfProcessors);
    // A second, independent instance reads the same processors.
    auto again = WindowsHardwareProvider{}.read_per_core_counters();
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->size(), cores->size());
}

TEST(WindowsPower, ReadsThePowerStatus) {
    WindowsHardwareProvider provider;
    auto status = provider.read_power_status();
    ASSERT_TRUE(status.ok()) << hal_error_display(status.error());
    auto battery = provider.read_battery_state();
    if (status->battery_present == false) {
        ASSERT_FALSE(battery.ok());
        EXPECT_EQ(battery.error().kind, HalErrorKind::Unavailable);
    }
}

}  // namespace
}  // namespace mirabex::hal

namespace mirabex::hal {
namespace {

// Wine refuses the GPU engine counter, which walks the real error path; on Windows the first
// call is the baseline.
TEST(WindowsGpu, FirstCallIsTheBaselineOrAPdhError) {
    WindowsHardwareProvider provider;
    auto first = provider.read_gpu_utilization();
    ASSERT_FALSE(first.ok());
    EXPECT_EQ(first.error().kind, HalErrorKind::Unavailable);
    if (first.error().message.starts_with("compteur GPU indisponible (PDH 0x")) {
        EXPECT_EQ(provider.read_gpu_utilization().error(), first.error());
    } else {
        EXPECT_EQ(first.error().message, "premier relevé GPU : valeur de référence en cours");
    }
}

}  // namespace
}  // namespace mirabex::hal

#include "mirabex/hal/msr.h"

namespace mirabex::hal {
namespace {

// Wine has no PawnIO device (error 2), and this VM's processor is not an Intel one.
TEST(WindowsMsr, DriverAbsentAndVendorChecked) {
    auto value = pawnio_read_msr(0, 0x1A2);
    ASSERT_FALSE(value.ok());
    EXPECT_EQ(value.error(),
              HalError::unavailable("PawnIO absent ou arrêté (erreur 2) : installez PawnIO puis démarrez son service"));
    auto temperature = read_cpu_package_temperature();
    ASSERT_FALSE(temperature.ok());
    EXPECT_EQ(temperature.error().kind, HalErrorKind::Unavailable);
    EXPECT_EQ(write_msr(0, 0x150, 0).error().kind, HalErrorKind::Denied);
}

}  // namespace
}  // namespace mirabex::hal

#include "mirabex/hal/process.h"
#include "support/test_paths.h"

namespace mirabex::hal::windows_backend {
HalResult<std::string> run_system_report_script(const ProgramOptions& options);
}

namespace mirabex::hal {
namespace {

TEST(WindowsSystemReport, RunsTheScriptThroughPowerShell) {
    ProgramOptions options;
    options.folders = testing::test_programs_lookup();
    SetEnvironmentVariableW(L"MIRABEX_FAKE_REPLY", L"{\"gpus\":[]}\r\n");
    SetEnvironmentVariableW(L"MIRABEX_FAKE_EXIT", L"0");
    auto output = windows_backend::run_system_report_script(options);
    ASSERT_TRUE(output.ok()) << hal_error_display(output.error());
    EXPECT_EQ(*output, "{\"gpus\":[]}");
    SetEnvironmentVariableW(L"MIRABEX_FAKE_EXIT", L"3");
    EXPECT_EQ(windows_backend::run_system_report_script(options).error(),
              HalError::unavailable("requête système en échec"));
    SetEnvironmentVariableW(L"MIRABEX_FAKE_EXIT", nullptr);
    SetEnvironmentVariableW(L"MIRABEX_FAKE_REPLY", nullptr);
    options.folders = {testing::test_programs_folder() + "\\absent"};
    EXPECT_TRUE(windows_backend::run_system_report_script(options).error().message.starts_with("PowerShell indisponible : "));
}

}  // namespace
}  // namespace mirabex::hal
