#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "mirabex/hal/roots.h"
#include "mirabex/hal/native.h"
#include "mirabex/hal/smbios.h"
#include "support/linux/unprivileged.h"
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
    EXPECT_EQ(linux_backend::read_dmi_table(roots).error(),
              HalError::unavailable("table SMBIOS absente : le noyau n'expose pas " + roots.sys + "/firmware/dmi/tables/DMI"));

    testing::SmbiosBuilder b;
    b.structure(1, testing::system_fields(), {"LENOVO", "20XW00A1US"}).end_of_table();
    std::filesystem::create_directories(roots.sys + "/firmware/dmi/tables");
    std::ofstream(roots.sys + "/firmware/dmi/tables/DMI", std::ios::binary)
        .write(reinterpret_cast<const char*>(b.bytes().data()), static_cast<std::streamsize>(b.size()));
    auto table = linux_backend::read_dmi_table(roots);
    ASSERT_TRUE(table.ok());
    EXPECT_EQ(*table, b.bytes());

    // The kernel keeps the table to root: an ordinary user is told so. No mode bit at all, so
    // that the test's own user is refused too when it is not root.
    const std::string path = roots.sys + "/firmware/dmi/tables/DMI";
    ::chmod(path.c_str(), 0);
    EXPECT_EQ(testing::run_unprivileged([&] { return hal_error_display(linux_backend::read_dmi_table(roots).error()); }),
              "accès refusé : lecture de la table SMBIOS refusée : " + path + " n'est lisible que par root");
}

}  // namespace
}  // namespace mirabex::hal
