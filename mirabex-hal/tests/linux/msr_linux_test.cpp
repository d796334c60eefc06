#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "linux/msr_linux.h"
#include "mirabex/hal/msr.h"
#include "records/pawnio.h"
#include "support/linux/unprivileged.h"
#include "support/temp_dir.h"

namespace mirabex::hal::linux_backend {
namespace {

class MsrTree : public ::testing::Test {
protected:
    std::string device(std::uint32_t core) const { return roots.dev + "/cpu/" + std::to_string(core) + "/msr"; }
    // A device file that answers register N at offset N.
    void registers(std::uint32_t core, std::initializer_list<std::pair<std::uint32_t, std::uint64_t>> values) {
        std::filesystem::create_directories(roots.dev + "/cpu/" + std::to_string(core));
        std::string bytes(0x1A2 + 8, '\0');
        for (const auto& [at, value] : values)
            for (int i = 0; i < 8; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
        std::ofstream(device(core), std::ios::binary) << bytes;
    }

    testing::TempDir root;
    LinuxRoots roots{root.path() + "/sys", root.path() + "/proc", root.path() + "/dev", root.path() + "/run"};
};

TEST_F(MsrTree, ReadsTheRegisterAtItsOffset) {
    registers(1, {{0x1A2, 0x0403020100640000}});
    auto read = read_msr_device(roots, 1, 0x1A2);
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_EQ(*read, 0x0403020100640000u);
}

// Each failure names what a Linux user can act on: the kernel's msr module, root's rights, or
// the register the processor does not serve.
TEST_F(MsrTree, FailuresNameTheDeviceAndWhatToDo) {
    EXPECT_EQ(read_msr_device(roots, 0, 0x1A2).error(),
              HalError::unavailable(device(0) + " absent (erreur 2) : chargez le module msr (modprobe msr)"));

    registers(0, {});
    EXPECT_EQ(read_msr_device(roots, 0, 0x2000).error(),
              HalError::unavailable("lecture du MSR 0x2000 refusée par " + device(0) + " (erreur 5)"));

    ::chmod(device(0).c_str(), 0);  // refused to the test's own user too, root aside
    const auto refused = testing::run_unprivileged([&] { return hal_error_display(read_msr_device(roots, 0, 0x1A2).error()); });
    EXPECT_EQ(refused, "accès refusé : " + device(0) + " exige les droits root (erreur 13)");
}

// The Intel path through the root seam: the vendor comes from the kernel's cpuinfo, and the two
// thermal registers from the device, on whatever processor runs the test.
TEST_F(MsrTree, IntelTemperatureFromTheDevice) {
    std::filesystem::create_directories(roots.proc);
    std::ofstream(roots.proc + "/cpuinfo") << "processor\t: 0\nvendor_id\t: GenuineIntel\ncpu family\t: 6\n\n"
                                              "processor\t: 1\nvendor_id\t: GenuineIntel\n\n";
    ASSERT_EQ(processor_vendor(roots), "GenuineIntel");
    const auto read = [this] {
        return records::read_package_temperature(processor_vendor(roots), [this](std::uint32_t core, std::uint32_t reg) {
            return read_msr_device(roots, core, reg);
        });
    };
    EXPECT_EQ(read().error().message, device(0) + " absent (erreur 2) : chargez le module msr (modprobe msr)");

    registers(0, {{0x1A2, 0x00640000}, {0x19C, 0x882A0000}});
    auto celsius = read();
    ASSERT_TRUE(celsius.ok()) << celsius.error().message;
    EXPECT_DOUBLE_EQ(*celsius, 58.0);

    std::ofstream(roots.proc + "/cpuinfo") << "processor\t: 0\nvendor_id\t: AuthenticAMD\n";
    EXPECT_EQ(read().error(), non_intel_processor("AuthenticAMD"));
}

TEST_F(MsrTree, VendorOfTheFirstProcessor) {
    EXPECT_EQ(processor_vendor(roots), "");
    std::filesystem::create_directories(roots.proc);
    std::ofstream(roots.proc + "/cpuinfo") << "processor : 0\nvendor_id:AuthenticAMD\n\nprocessor : 1\nvendor_id : X\n";
    EXPECT_EQ(processor_vendor(roots), "AuthenticAMD");
    std::ofstream(roots.proc + "/cpuinfo") << "processor\t: 0\nCPU implementer\t: 0x41\n";
    EXPECT_EQ(processor_vendor(roots), "");
}

}  // namespace
}  // namespace mirabex::hal::linux_backend
