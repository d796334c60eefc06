// Profile files that are not plain files: a device behind a link and a fifo. Neither is read,
// neither blocks, and the message names the file. As root, nothing read where another user led
// the way.
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "mirabex/hal/os_error.h"
#include "mirabex/hal/profile.h"
#include "mirabex/hal/profile_loader.h"
#include "support/file_text.h"
#include "support/linux/unprivileged.h"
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

// Root reads profiles from a folder of nobody's as the kernel would, except through a way that
// nobody could have chosen to a place nobody may not write, or to a file nobody could not read:
// nobody's link, or second name, of a file of root's alone would have the file's first line
// shown in the reading error. nobody's own files, nobody's link to one of them and a second name
// of a profile all may read are read; nobody's own run is refused root's file by the kernel.
TEST(LoadMachineProfiles, RootFollowsNoOneElsesWayToWhatTheyCouldNotWrite) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs files of root and of nobody";
    namespace fs = std::filesystem;
    constexpr uid_t kNobody = 65534;
    testing::TempDir base;
    ::chmod(base.path().c_str(), 0755);
    const fs::path secret = base.fs_path() / "secret.toml", roots = base.fs_path() / "roots";
    std::ofstream(secret) << "root:$6$hash:19000:0:99999:7:::\n";
    ::chmod(secret.c_str(), 0600);
    fs::create_directory(roots);
    fs::copy_file(secret, roots / "a.toml");
    ::chmod((roots / "a.toml").c_str(), 0600);
    const std::string profile = "schema_version = 1\nid = \"own\"\ndisplay_name = \"\"\nscope = \"model\"\n"
                                "matches = { mtm = [\"20F6\"] }\n";
    const fs::path public_profile = base.fs_path() / "public.toml";
    testing::write_whole_file(public_profile, profile);
    ::chmod(public_profile.c_str(), 0644);
    const fs::path folder = base.fs_path() / "nobody";
    const auto lay = [&](const fs::path& name, const std::string& target) {
        if (target.empty()) {
            testing::write_whole_file(folder / name, profile);
        } else {
            fs::create_symlink(target, folder / name);
        }
        ASSERT_EQ(::lchown((folder / name).c_str(), kNobody, kNobody), 0);
    };
    // Made by root, as nobody could where fs.protected_hardlinks is off: the same entry.
    const auto second_name = [&](const fs::path& name, const fs::path& file) { fs::create_hard_link(file, folder / name); };
    const std::string refused = " mène où l'utilisateur 65534 ne peut écrire : non suivi";
    const std::string unreadable = " mène où l'utilisateur 65534 ne peut lire : non suivi";
    struct Case {
        const char* name;
        std::function<void()> lay_out;
        std::string read;  // where the loading is pointed, below nobody's folder
        std::string outcome;
    };
    const Case cases[] = {
        {"nobody's profile", [&] { lay("a.toml", ""); }, "", "own"},
        {"nobody's link to it", [&] {
             lay("own", "");
             lay("a.toml", "own");
         }, "", "own"},
        {"nobody's link to root's file", [&] { lay("a.toml", secret.string()); }, "", (folder / "a.toml").string() + refused},
        {"nobody's link out of the folder", [&] { lay("a.toml", "../secret.toml"); }, "", (folder / "..").string() + refused},
        {"nobody's link to root's folder", [&] { lay("profiles", roots.string()); }, "/profiles",
         (folder / "profiles").string() + refused},
        {"nobody's second name of root's file", [&] { second_name("a.toml", secret); }, "",
         (folder / "a.toml").string() + unreadable},
        {"nobody's second name of root's profile all may read", [&] { second_name("a.toml", public_profile); }, "", "own"},
    };
    for (const Case& c : cases) {
        fs::remove_all(folder);
        fs::create_directory(folder);
        ::chmod(folder.c_str(), 0755);
        ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
        c.lay_out();
        const auto outcome = [&] {
            auto loaded = load_machine_profiles(folder.string() + c.read);
            if (!loaded) return loaded.error().message;
            return loaded->size() == 1 ? loaded->front().id : "(" + std::to_string(loaded->size()) + " profiles)";
        };
        EXPECT_EQ(outcome(), c.outcome) << c.name;
        if (c.outcome.find(refused) != std::string::npos || c.outcome.find(unreadable) != std::string::npos) {
            EXPECT_EQ(testing::run_as(kNobody, outcome), os_error_text(EACCES)) << c.name << " as nobody";
        }
    }
}

// A privileged run's reading fault says where it is and nothing of the file: the line, and the
// reader's message (a value, the character met), would show some of a file that whoever chose
// it may not be allowed to read. nobody's run of the same file shows both, as ever.
TEST(LoadMachineProfiles, APrivilegedRunsFaultShowsOnlyItsLineAndColumn) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs a privileged run and an unprivileged one";
    testing::TempDir base;
    ASSERT_EQ(::chmod(base.path().c_str(), 0755), 0);
    const std::string file = base.path() + "/a.toml";
    struct Case {
        const char* name;
        std::string text;
        std::string place;
    };
    const Case cases[] = {
        {"a line that is no TOML", "schema_version = 1\nROOT-ONLY secret=42\n", "ligne 2, colonne 11"},
        {"a value of the wrong kind", "schema_version = \"secret=42\"\n", "ligne 1, colonne 18"},
    };
    const auto fault = [&] {
        auto loaded = load_machine_profiles(base.path());
        return loaded ? std::string("(read)") : loaded.error().message;
    };
    for (const Case& c : cases) {
        testing::write_whole_file(file, c.text);
        ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
        EXPECT_EQ(fault(), file + " : TOML invalide : " + c.place) << c.name;
        const std::string unprivileged = file + " : " + parse_machine_profile(c.text).error().text();
        EXPECT_NE(unprivileged.find("secret=42"), std::string::npos) << c.name << ": " << unprivileged;
        EXPECT_EQ(testing::run_as(65534, fault), unprivileged) << c.name;
    }
}

}  // namespace
}  // namespace mirabex::hal
