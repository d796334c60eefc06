#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "linux/roots_linux.h"
#include "mirabex/hal/native.h"
#include "mirabex/hal/smbios.h"
#include "support/smbios_builder.h"
#include "support/temp_dir.h"

namespace mirabex::hal::linux_backend {
HalResult<std::vector<std::uint8_t>> read_dmi_table(const LinuxRoots& roots);
}

namespace mirabex::hal {
namespace {

TEST(LinuxFirmwareTable, ReadsTheSysfsTableOrSaysItIsAbsent) {
    testing::TempDir root;
    linux_backend::LinuxRoots roots;
    roots.sys = root.path() + "/sys";
    EXPECT_EQ(linux_backend::read_dmi_table(roots).error(), HalError::unavailable("table RSMB absente"));

    testing::SmbiosBuilder b;
    b.structure(1, testing::system_fields(), {"LENOVO", "20XW00A1US"}).end_of_table();
    std::filesystem::create_directories(roots.sys + "/firmware/dmi/tables");
    std::ofstream(roots.sys + "/firmware/dmi/tables/DMI", std::ios::binary)
        .write(reinterpret_cast<const char*>(b.bytes().data()), static_cast<std::streamsize>(b.size()));
    auto table = linux_backend::read_dmi_table(roots);
    ASSERT_TRUE(table.ok());
    EXPECT_EQ(*table, b.bytes());
}

TEST(LinuxFirmwareTable, ThisMachine) {
    // This VM has no DMI table; a laptop has one that root can read.
    LinuxFirmwareTableSource source;
    auto table = source.read_smbios_table();
    if (!std::filesystem::exists("/sys/firmware/dmi/tables/DMI")) {
        EXPECT_EQ(table.error(), HalError::unavailable("table RSMB absente"));
    } else if (table.ok()) {
        EXPECT_TRUE(parse_smbios(*table).ok());
    }
}

}  // namespace
}  // namespace mirabex::hal
