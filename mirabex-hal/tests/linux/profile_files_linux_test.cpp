// Profile files that are not plain files: a device behind a link and a fifo. Neither is read,
// neither blocks, and the message names the file.
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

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

// Some devices act on being opened (a tape rewinds, a modem line drops), so the type is looked
// at before anything is opened. The node's own open events show whether it was opened: a fifo,
// and as root a device node of the test's own with /dev/zero's numbers, reached by name and
// through a link.
TEST(LoadMachineProfiles, WhatIsNoPlainFileIsNeverOpened) {
    testing::TempDir dir;
    std::vector<std::filesystem::path> nodes{dir.fs_path() / "tube"};
    ASSERT_EQ(::mkfifo(nodes.back().c_str(), 0600), 0);
    if (::geteuid() == 0) {
        nodes.push_back(dir.fs_path() / "zero");
        ASSERT_EQ(::mknod(nodes.back().c_str(), S_IFCHR | 0600, ::makedev(1, 5)), 0);
    }
    for (const auto& node : nodes) {
        for (const bool through_link : {false, true}) {
            testing::TempDir profiles;
            const std::filesystem::path file = profiles.fs_path() / "a.toml";
            if (through_link) {
                std::filesystem::create_symlink(node, file);
            } else {
                std::filesystem::rename(node, file);
            }
            const std::string what = node.filename().string() + (through_link ? " through a link" : "");

            const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            ASSERT_GE(watch, 0);
            ASSERT_GE(::inotify_add_watch(watch, file.c_str(), IN_OPEN), 0) << what;
            auto loaded = load_machine_profiles(profiles.path());
            char events[4096];
            const ssize_t n = ::read(watch, events, sizeof events);
            ::close(watch);
            EXPECT_LT(n, 0) << what << " was opened";
            ASSERT_FALSE(loaded) << what;
            EXPECT_EQ(loaded.error().message, file.string() + " : pas un fichier ordinaire, non lu") << what;
            if (!through_link) std::filesystem::rename(file, node);
        }
    }
}

}  // namespace
}  // namespace mirabex::hal
