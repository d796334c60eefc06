#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "linux/msr_linux.h"
#include "mirabex/hal/msr.h"
#include "support/temp_dir.h"

namespace mirabex::hal::linux_backend {
namespace {

TEST(LinuxMsr, ReadsTheRegisterAtItsOffset) {
    testing::TempDir root;
    LinuxRoots roots;
    roots.dev = root.path() + "/dev";
    EXPECT_EQ(read_msr_device(roots, 0, 0x1A2).error().message,
              "PawnIO absent ou arrêté (erreur 2) : installez PawnIO puis démarrez son service");

    std::filesystem::create_directories(roots.dev + "/cpu/1");
    std::string bytes(0x1A2 + 8, '\0');
    const unsigned char value[8] = {0x00, 0x00, 0x64, 0x00, 0x01, 0x02, 0x03, 0x04};
    std::copy(value, value + 8, bytes.begin() + 0x1A2);
    std::ofstream(roots.dev + "/cpu/1/msr", std::ios::binary) << bytes;
    auto read = read_msr_device(roots, 1, 0x1A2);
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_EQ(*read, 0x0403020100640000u);
    // A register the device does not serve.
    EXPECT_EQ(read_msr_device(roots, 1, 0x2000).error().kind, HalErrorKind::Unavailable);
}

TEST(LinuxMsr, ThisMachine) {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line, vendor;
    while (std::getline(cpuinfo, line) && vendor.empty())
        if (line.rfind("vendor_id", 0) == 0) vendor = line.substr(line.find(':') + 2);
    if (vendor == "GenuineIntel") GTEST_SKIP() << "Intel processor: the reading depends on the msr device";
    // This VM: an AMD processor, refused before any device is opened.
    EXPECT_EQ(read_cpu_package_temperature().error(),
              HalError::unavailable("processeur non Intel (" + vendor +
                                    ") : les MSR 0x1A2 et 0x19C sont propres à Intel"));
}

}  // namespace
}  // namespace mirabex::hal::linux_backend
