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

#include <cpuid.h>

#include "mirabex/hal/msr.h"

namespace mirabex::hal {
namespace {

// The processor's vendor, read here with CPUID itself rather than through the library.
std::string cpuid_vendor() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    __cpuid(0, eax, ebx, ecx, edx);
    std::string vendor;
    for (const unsigned word : {ebx, edx, ecx})
        for (int i = 0; i < 4; ++i) vendor += static_cast<char>(word >> (8 * i));
    return vendor;
}

// Wine has no PawnIO device (error 2). The temperature is refused on the vendor before the
// driver is asked on any processor but Intel's; on Intel's, the driver's absence is the answer.
TEST(WindowsMsr, DriverAbsentAndVendorChecked) {
    const HalError no_driver =
        HalError::unavailable("PawnIO absent ou arrêté (erreur 2) : installez PawnIO puis démarrez son service");
    auto value = pawnio_read_msr(0, 0x1A2);
    ASSERT_FALSE(value.ok());
    EXPECT_EQ(value.error(), no_driver);

    const std::string vendor = cpuid_vendor();
    auto temperature = read_cpu_package_temperature();
    ASSERT_FALSE(temperature.ok());
    if (vendor == "GenuineIntel") {
        EXPECT_EQ(temperature.error(), no_driver);
    } else {
        EXPECT_EQ(temperature.error(), HalError::unavailable("processeur non Intel (" + vendor +
                                                             ") : les MSR 0x1A2 et 0x19C sont propres à Intel"));
    }
    EXPECT_EQ(write_msr(0, 0x150, 0).error().kind, HalErrorKind::Denied);
}

}  // namespace
}  // namespace mirabex::hal
