// --out on Linux: into a folder the user may not write to (the program is run as an ordinary
// user, nobody when the tests run as root, who may write anywhere), and onto what is not a plain
// new file: a device, a fifo, a symbolic link, a file with its own mode.
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "linux/host_setting.h"
#include "linux/program_run.h"
#include "mirabex/hal/os_error.h"
#include "platform.h"
#include "support/temp_dir.h"

namespace mirabex::cli {
namespace {

namespace fs = std::filesystem;

std::string read_whole_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

using testing::ProgramRun;

ProgramRun run_unprivileged(const std::vector<std::string>& arguments) {
    const std::optional<uid_t> nobody = ::geteuid() == 0 ? std::optional<uid_t>(65534) : std::nullopt;
    return testing::run_program_as(nobody, MIRABEX_PROGRAM, arguments);
}

ProgramRun run_program(const std::vector<std::string>& arguments) {
    return testing::run_program_as(std::nullopt, MIRABEX_PROGRAM, arguments);
}

// As root the device is a node of the test's own with /dev/null's numbers: a regression that
// replaced the device by a file would replace that node, never the machine's /dev/null. An
// ordinary user cannot replace /dev/null, so it is safe to use there.
TEST(OutputFileLinux, DevNullStaysADevice) {
    testing::TempDir dir;
    const dev_t null_device = ::makedev(1, 3);
    fs::path device = "/dev/null";
    if (::geteuid() == 0) {
        device = dir.fs_path() / "null";
        ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0666, null_device), 0) << std::strerror(errno);
    }
    testing::TempDir profiles;
    const ProgramRun run = run_program({"profiles", "--profiles", profiles.path(), "--out", device.string()});
    EXPECT_EQ(run.exit_code, 0) << run.standard_error;
    EXPECT_EQ(run.standard_error, "");
    struct stat info{};
    ASSERT_EQ(::lstat(device.c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    EXPECT_EQ(info.st_rdev, null_device);
}

TEST(OutputFileLinux, FifoIsWrittenInPlace) {
    testing::TempDir dir;
    const fs::path fifo = dir.fs_path() / "rapport.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A reader that is already there lets the writer open without blocking.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_TRUE(write_file_replacing(fifo.string(), "rapport"));
    char buffer[64];
    const ssize_t n = ::read(reader, buffer, sizeof buffer);
    ::close(reader);
    EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0), "rapport");
    struct stat info{};
    ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.fs_path()), fs::directory_iterator{}), 1);
}

TEST(OutputFileLinux, SymbolicLinksAreWrittenThrough) {
    testing::TempDir dir;
    fs::create_directory(dir.fs_path() / "reports");
    const fs::path target = dir.fs_path() / "reports" / "rapport.json";
    std::ofstream(target, std::ios::binary) << "ancien";
    // Relative and absolute links, a chain of two, and one to a file not yet there.
    const struct {
        const char* link;
        fs::path points_to;
        fs::path lands_in;
    } cases[] = {
        {"relatif.json", "reports/rapport.json", target},
        {"absolu.json", target, target},
        {"chaine.json", "relatif.json", target},
        {"pendant.json", "reports/nouveau.json", dir.fs_path() / "reports" / "nouveau.json"},
    };
    for (const auto& c : cases) {
        const fs::path link = dir.fs_path() / c.link;
        fs::create_symlink(c.points_to, link);
        const std::string report = std::string("rapport par ") + c.link;
        ASSERT_TRUE(write_file_replacing(link.string(), report)) << c.link;
        EXPECT_TRUE(fs::is_symlink(link)) << c.link;
        EXPECT_EQ(fs::read_symlink(link), c.points_to) << c.link;
        EXPECT_EQ(read_whole_file(c.lands_in), report) << c.link;
    }
}

TEST(OutputFileLinux, ReplacedFileKeepsItsMode) {
    testing::TempDir dir;
    for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0664}}) {
        const fs::path target = dir.fs_path() / "rapport.json";
        std::ofstream(target, std::ios::binary) << "ancien";
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        ASSERT_TRUE(write_file_replacing(target.string(), "nouveau"));
        struct stat info{};
        ASSERT_EQ(::stat(target.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode);
        EXPECT_EQ(read_whole_file(target), "nouveau");
    }
}

TEST(OutputFileLinux, ReadOnlyFolderKeepsTheOldReport) {
    testing::TempDir profiles, out;
    fs::permissions(profiles.fs_path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                           fs::perms::others_read | fs::perms::others_exec);
    const fs::path target = out.fs_path() / "rapport.json";
    std::ofstream(target, std::ios::binary) << "ancien";
    fs::permissions(out.fs_path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);

    const ProgramRun run = run_unprivileged({"profiles", "--profiles", profiles.path(), "--out", target.string()});
    fs::permissions(out.fs_path(), fs::perms::owner_all);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.standard_output, "");
    EXPECT_EQ(run.standard_error, "erreur : écriture de " + target.string() + " : " + hal::os_error_text(EACCES) + "\n");
    EXPECT_EQ(read_whole_file(target), "ancien");
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(out.fs_path())) ++entries;
    EXPECT_EQ(entries, 1u);
}

// Root follows a link only where the kernel would let it (fs.protected_symlinks): in a sticky
// folder writable by all, only a link of its own or of the folder's owner. Otherwise nothing is
// written and the link's target keeps what it held.
TEST(OutputFileSysctlLinux, RootFollowsLinksInSharedFoldersOnlyAsTheKernelWould) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs links of other users";
    const testing::HostSettingOverride protection("fs/protected_symlinks", "1");
    ASSERT_TRUE(protection.active());
    testing::TempDir dir, profiles;
    const fs::path secret = dir.fs_path() / "secret";
    const fs::path shared = dir.fs_path() / "partage";  // like /tmp
    const fs::path own = dir.fs_path() / "prive";       // a folder only root may write
    fs::create_directory(shared);
    fs::create_directory(own);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    struct Case {
        const char* name;
        fs::path link;
        uid_t link_owner;
        uid_t folder_owner;
        bool followed;
    };
    const Case cases[] = {
        {"another user's link in the shared folder", shared / "rapport.json", 65534, 0, false},
        {"root's own link in the shared folder", shared / "rapport.json", 0, 0, true},
        {"the link of the shared folder's owner", shared / "rapport.json", 1000, 1000, true},
        {"another user's link in root's folder", own / "rapport.json", 65534, 0, true},
    };
    const std::string report = run_program({"profiles", "--profiles", profiles.path()}).standard_output;
    ASSERT_NE(report, "");
    for (const Case& c : cases) {
        std::ofstream(secret, std::ios::binary) << "secret";
        ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
        ASSERT_EQ(::chown(shared.c_str(), c.folder_owner, 0), 0);
        fs::remove(c.link);
        fs::create_symlink(secret, c.link);
        ASSERT_EQ(::lchown(c.link.c_str(), c.link_owner, c.link_owner), 0);

        // The kernel's own answer to a plain write, for the record.
        const int fd = ::open(c.link.c_str(), O_WRONLY | O_CLOEXEC);
        EXPECT_EQ(fd >= 0, c.followed) << c.name << ": the kernel's rule";
        if (fd >= 0) ::close(fd);

        const ProgramRun run = run_program({"profiles", "--profiles", profiles.path(), "--out", c.link.string()});
        EXPECT_TRUE(fs::is_symlink(c.link)) << c.name;
        if (c.followed) {
            EXPECT_EQ(run.exit_code, 0) << c.name << ": " << run.standard_error;
            EXPECT_EQ(read_whole_file(secret), report) << c.name;
        } else {
            EXPECT_EQ(run.exit_code, 1) << c.name;
            EXPECT_EQ(run.standard_error, "erreur : écriture de " + c.link.string() + " : lien symbolique " +
                                              c.link.string() +
                                              " de l'utilisateur 65534 dans un dossier partagé : non suivi\n")
                << c.name;
            EXPECT_EQ(read_whole_file(secret), "secret") << c.name;
        }
    }
    // A chain is checked link by link: root's link elsewhere leading to the planted one.
    std::ofstream(secret, std::ios::binary) << "secret";
    fs::create_symlink(shared / "rapport.json", own / "chaine.json");
    ASSERT_EQ(::chown(shared.c_str(), 0, 0), 0);
    ASSERT_EQ(::lchown((shared / "rapport.json").c_str(), 65534, 65534), 0);
    const ProgramRun chained = run_program({"profiles", "--profiles", profiles.path(), "--out", (own / "chaine.json").string()});
    EXPECT_EQ(chained.exit_code, 1);
    EXPECT_EQ(read_whole_file(secret), "secret");
}

}  // namespace
}  // namespace mirabex::cli
