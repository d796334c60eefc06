// The one bounded read of a regular file: what it refuses without opening it, and its bound.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "mirabex/os/file_io.h"
#include "support/linux/scoped_umask.h"
#include "support/temp_dir.h"

namespace mirabex::os {
namespace {

namespace fs = std::filesystem;

TEST(BoundedRead, OnlyARegularFileWithinItsBound) {
    testing::TempDir dir;
    const fs::path& d = dir.fs_path();
    std::ofstream(d / "four") << "1234";
    fs::create_symlink("four", d / "link");
    fs::create_directory(d / "folder");
    // No one ever writes to it: opening it for reading would wait for ever.
    ASSERT_EQ(::mkfifo((d / "fifo").c_str(), 0600), 0);
    struct Case {
        fs::path path;
        std::size_t limit;
        LastLink link;
        std::string content;  // read when `error` is 0
        int error;
    };
    const Case cases[] = {
        {d / "four", 4, LastLink::Follow, "1234", 0},
        {d / "four", 3, LastLink::Follow, "", EFBIG},
        {d / "link", 4, LastLink::Follow, "1234", 0},
        {d / "link", 4, LastLink::Refuse, "", ELOOP},
        {d / "folder", 4, LastLink::Follow, "", EISDIR},
        {d / "fifo", 4, LastLink::Follow, "", EINVAL},
        {"/dev/null", 4, LastLink::Follow, "", EINVAL},
        {d / "absent", 4, LastLink::Follow, "", ENOENT},
    };
    for (const Case& c : cases) {
        auto read = read_regular_at(AT_FDCWD, c.path.string(), c.limit, c.link);
        if (c.error == 0) {
            ASSERT_TRUE(read) << c.path << ": " << read.error();
            EXPECT_EQ(*read, c.content) << c.path;
        } else {
            ASSERT_FALSE(read) << c.path;
            EXPECT_EQ(read.error(), c.error) << c.path;
        }
    }
    // A file of the kernel's that says it holds nothing is read to its end all the same.
    auto status = read_regular_at(AT_FDCWD, "/proc/self/status", 1 << 20);
    ASSERT_TRUE(status);
    EXPECT_NE(status->find("Pid:"), std::string::npos);
}

// Any name the folder may hold is replaced, the longest one too: the temporary file beside it
// is named within the system's bound.
TEST(AtomicReplace, NamesUpToTheLongestAreWritten) {
    testing::TempDir dir;
    const UniqueFd folder(::open(dir.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder);
    for (const std::size_t length : {std::size_t{1}, std::size_t{234}, std::size_t{235}, std::size_t{NAME_MAX}}) {
        const std::string name(length, 'r');
        EXPECT_EQ(replace_at(folder.get(), name, "first", 0644), 0) << length;
        EXPECT_EQ(replace_at(folder.get(), name, "second", 0644), 0) << length << ", over the first";
        std::ifstream in(dir.fs_path() / name);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "second") << length;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.fs_path()), {}), 4) << "a temporary file left behind";
}

// The mode rule: a new file's mode less the umask, a file of the caller's own keeps its
// permission bits but none of the special ones, and nothing else lends its mode: not another
// user's file, nor a link of the caller's own, whose bits (0777) are no file's.
TEST(AtomicReplace, TheNewFileTakesOnlyTheModeOfTheCallersOwnFile) {
    testing::TempDir dir;
    const fs::path& d = dir.fs_path();
    const UniqueFd folder(::open(dir.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder);
    const testing::ScopedUmask umask(022);
    struct Case {
        const char* name;
        void (*make)(const fs::path&);
        mode_t mode;
        bool needs_root = false;
    };
    const Case cases[] = {
        {"a free name", [](const fs::path&) {}, 0644},
        {"the caller's private file", [](const fs::path& p) { std::ofstream(p) << "old"; ::chmod(p.c_str(), 0600); }, 0600},
        {"the caller's file all may write", [](const fs::path& p) { std::ofstream(p) << "old"; ::chmod(p.c_str(), 0666); }, 0666},
        {"the caller's set-user-id program", [](const fs::path& p) { std::ofstream(p) << "old"; ::chmod(p.c_str(), 04755); },
         0755},
        {"the caller's link", [](const fs::path& p) { fs::create_symlink("elsewhere", p); }, 0644},
        {"the caller's link to a file of its own", [](const fs::path& p) {
             std::ofstream(p.string() + ".target") << "old";
             ::chmod((p.string() + ".target").c_str(), 0600);
             fs::create_symlink(p.filename().string() + ".target", p);
         }, 0644},
        {"another user's file all may write", [](const fs::path& p) {
             std::ofstream(p) << "old";
             ::chmod(p.c_str(), 0666);
             ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
         }, 0644, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        if (c.needs_root && ::geteuid() != 0) continue;
        const std::string name = "report-" + std::to_string(n++);
        c.make(d / name);
        EXPECT_EQ(replace_at(folder.get(), name, "new", 0644), 0) << c.name;
        struct stat info {};
        ASSERT_EQ(::lstat((d / name).c_str(), &info), 0) << c.name;
        EXPECT_TRUE(S_ISREG(info.st_mode)) << c.name;
        EXPECT_EQ(info.st_mode & 07777, c.mode) << c.name;
        EXPECT_EQ(info.st_uid, ::geteuid()) << c.name;
    }
}

}  // namespace
}  // namespace mirabex::os
