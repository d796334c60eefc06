// An ordinary run's lookup of the programs beside its own executable, as root with folders of
// root, of nobody and of login users: a program placed there is taken first only when no one
// but the folder's owner and root could have put it there, or could change it.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "mirabex/hal/process.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace mirabex::hal {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

// base/top/bin holds a copy of the probe and an `sh` of its own; the probe reports which `sh`
// its lookup takes, run as the case's user.
class OwnFolderLookup : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs folders of root, of nobody and of login users";
        fs::create_directories(bin_);
        fs::copy_file(fs::path(testing::test_programs_folder()) / "lookup_probe", bin_ / "lookup_probe");
        std::ofstream(bin_ / "sh") << "#!/bin/sh\necho planted\n";
        for (const fs::path& p : {top_, bin_, bin_ / "lookup_probe", bin_ / "sh"}) ::chmod(p.c_str(), 0755);
    }

    // The `sh` that the probe's lookup finds when it runs as `uid`.
    std::string found_by(uid_t uid) const {
        auto run = run_program_captured("lookup_probe", {std::to_string(uid), "sh"}, {.folders = {bin_.string()}});
        if (!run.ok() || run->exit_code != 0) return "(the probe failed)";
        return run->standard_output;
    }

    testing::TempDir base_;
    fs::path top_ = base_.fs_path() / "top";
    fs::path bin_ = top_ / "bin";
};

TEST_F(OwnFolderLookup, TakenFirstOnlyWhenNoOneElseCouldHavePutAProgramThere) {
    struct Place {
        uid_t owner;
        mode_t mode;
    };
    struct Case {
        const char* name;
        Place bin, top;
        uid_t planter;  // owner of the planted sh
        uid_t runner;
        bool beside;
        mode_t program_mode = 0755;
    };
    const Case cases[] = {
        {"a login user's own folder", {1001, 0755}, {0, 0755}, 1001, 1001, true},
        {"a folder above that is the same user's", {1001, 0755}, {1001, 0755}, 1001, 1001, true},
        {"a folder above that is sticky, as /tmp", {1001, 0755}, {0, 01777}, 1001, 1001, true},
        // Whoever owns the folder could replace the program itself: nothing is gained by skipping.
        {"another user's folder that only they may write", {kNobody, 0755}, {0, 0755}, kNobody, 1001, true},
        {"a sticky folder open to all, with nobody's sh", {0, 01777}, {0, 0755}, kNobody, 1001, false},
        {"a folder the group may write", {1001, 0775}, {0, 0755}, 1002, 1001, false},
        {"a folder anyone may write", {1001, 0777}, {0, 0755}, 1002, 1001, false},
        {"a folder above another user may rename things in", {1001, 0755}, {1002, 0755}, 1002, 1001, false},
        {"a folder above anyone may write", {1001, 0755}, {0, 0777}, 1002, 1001, false},
        {"a folder above the group may write", {1001, 0755}, {0, 0775}, 1002, 1001, false},
        // The folder is the user's alone, but what lies in it is not.
        {"a third user's program in the user's own folder", {1001, 0755}, {0, 0755}, 1002, 1001, false},
        {"nobody's program in the user's own folder", {1001, 0755}, {0, 0755}, kNobody, 1001, false},
        {"root's program in the user's own folder", {1001, 0755}, {0, 0755}, 0, 1001, true},
        {"the user's program anyone may write", {1001, 0755}, {0, 0755}, 1001, 1001, false, 0757},
        {"the user's program the group may write", {1001, 0755}, {0, 0755}, 1001, 1001, false, 0775},
        // Root never takes programs from there: only the system folders.
        {"root's own run", {0, 0755}, {0, 0755}, 0, 0, false},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(::chown(bin_.c_str(), c.bin.owner, c.bin.owner), 0);
        ASSERT_EQ(::chmod(bin_.c_str(), c.bin.mode), 0);
        ASSERT_EQ(::chown(top_.c_str(), c.top.owner, c.top.owner), 0);
        ASSERT_EQ(::chmod(top_.c_str(), c.top.mode), 0);
        ASSERT_EQ(::chown((bin_ / "sh").c_str(), c.planter, c.planter), 0);
        ASSERT_EQ(::chmod((bin_ / "sh").c_str(), c.program_mode), 0);
        const std::string found = found_by(c.runner);
        if (c.beside) {
            EXPECT_EQ(found, (bin_ / "sh").string()) << c.name;
        } else {
            EXPECT_TRUE(found.rfind('/', 0) == 0 && fs::path(found).parent_path() != bin_) << c.name << ": " << found;
        }
    }
}

}  // namespace
}  // namespace mirabex::hal
