// Profile files that are not plain files: a device behind a link and a fifo. Neither is read,
// neither blocks, and the message names the file.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "mirabex/hal/profile_loader.h"
#include "support/temp_dir.h"

namespace mirabex::hal {
namespace {

TEST(LoadMachineProfiles, OnlyPlainFilesAreRead) {
    struct Case {
        const char* name;
        void (*make)(const std::filesystem::path&);
    };
    const Case cases[] = {
        {"link to /dev/zero", [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); }},
        {"fifo no one writes", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"link to /dev/null", [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/null", p); }},
    };
    for (const Case& c : cases) {
        testing::TempDir dir;
        const std::filesystem::path file = dir.fs_path() / "a.toml";
        c.make(file);
        auto loaded = load_machine_profiles(dir.path());
        ASSERT_FALSE(loaded) << c.name;
        EXPECT_EQ(loaded.error().kind, HalErrorKind::Invalid) << c.name;
        EXPECT_EQ(loaded.error().message, file.string() + " : pas un fichier ordinaire, non lu") << c.name;
    }
}

}  // namespace
}  // namespace mirabex::hal
