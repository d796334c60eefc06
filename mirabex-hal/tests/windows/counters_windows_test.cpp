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
