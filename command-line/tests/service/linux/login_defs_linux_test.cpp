// login.defs as the service reads it, as root with files and links of root's and of nobody's:
// root's link is followed, anything someone else could have put on the way refused with its
// reason, and a file that is no regular one never waited for.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "service/login_range.h"
#include "support/temp_dir.h"

namespace mirabex::cli {
namespace {

namespace fs = std::filesystem;

// The expected refusals below spell this number out as text, so the two change together.
constexpr uid_t kNobody = 65534;

TEST(LoginDefsFile, OnlyWhatRootAloneCouldHavePutThere) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs files and links of root and of nobody";
    testing::TempDir base;
    const fs::path etc = base.fs_path() / "etc", shared = base.fs_path() / "usr-share";
    const fs::path defs = etc / "login.defs";
    // The same numbers real_file writes: a case that gets them back shows the file was parsed,
    // while one refused or absent must yield the default range.
    const LoginUidRange read{2000, 2999};
    const LoginUidRange defaults{};
    struct Case {
        const char* name;
        std::function<void()> lay_out;
        LoginUidRange range;
        // Empty when no reason is expected, which covers more than success: the missing file and
        // the fifo give the defaults without one.
        std::string refused;
    };
    const auto real_file = [](const fs::path& at, uid_t owner) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the mode and owner are set.
        std::ofstream(at) << "UID_MIN 2000\nUID_MAX 2999\n";
        ::chmod(at.c_str(), 0644);
        ASSERT_EQ(::chown(at.c_str(), owner, owner), 0);
    };
    const auto link = [&](const fs::path& target, uid_t owner) {
        fs::create_symlink(target, defs);
        // lchown changes the link itself; chown would follow it and give the target away, and the
        // case of nobody's link would then test nobody's file.
        ASSERT_EQ(::lchown(defs.c_str(), owner, owner), 0);
    };
    const Case cases[] = {
        {"root's file", [&] { real_file(defs, 0); }, read, ""},
        {"root's link to root's file",
         [&] {
             real_file(shared / "login.defs", 0);
             link(shared / "login.defs", 0);
         },
         read, ""},
        {"nobody's link to root's file",
         [&] {
             real_file(shared / "login.defs", 0);
             link(shared / "login.defs", kNobody);
         },
         defaults, defs.string() + " appartient à l'utilisateur 65534"},
        {"root's link to nobody's file",
         [&] {
             real_file(shared / "login.defs", kNobody);
             link(shared / "login.defs", 0);
         },
         defaults, (shared / "login.defs").string() + " appartient à l'utilisateur 65534"},
        {"root's link into a folder its group may write",
         [&] {
             // File and link are both root's here, so the folder's mode 0775 alone can cause the
             // refusal.
             real_file(shared / "login.defs", 0);
             ::chmod(shared.c_str(), 0775);
             link(shared / "login.defs", 0);
         },
         defaults, shared.string() + " est modifiable par le groupe 0"},
        {"root's file anyone may write",
         [&] {
             real_file(defs, 0);
             ::chmod(defs.c_str(), 0666);
         },
         defaults, defs.string() + " est modifiable par tous"},
        {"no file", [] {}, defaults, ""},
        {"root's link to a fifo no one writes", [&] {
             // Opening a fifo for reading normally blocks until a writer comes, so a reader that
             // waited would hang the test here instead of failing an expectation.
             ASSERT_EQ(::mkfifo((shared / "fifo").c_str(), 0644), 0);
             link(shared / "fifo", 0);
         },
         defaults, ""},
    };
    for (const Case& c : cases) {
        // Each case starts from two empty folders, since an earlier one may leave a link or a
        // group-writable folder behind. remove_all deletes a link without following it.
        fs::remove_all(etc);
        fs::remove_all(shared);
        fs::create_directory(etc);
        fs::create_directory(shared);
        ::chmod(etc.c_str(), 0755);
        ::chmod(shared.c_str(), 0755);
        c.lay_out();
        std::string refused;
        EXPECT_EQ(read_login_uid_range(defs.string(), &refused), c.range) << c.name;
        EXPECT_EQ(refused, c.refused) << c.name;
    }
}

}  // namespace
}  // namespace mirabex::cli
