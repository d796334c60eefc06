// --out on Linux: into a folder the user may not write to (the program is run as an ordinary
// user, nobody when the tests run as root, who may write anywhere), and onto what is not a plain
// new file: a device, a fifo, a symbolic link, a file with its own mode; as root, onto what
// other users planted or keep renaming in shared folders.
#include <fcntl.h>
#include <stdio.h>
#include <grp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

#include "support/linux/bounded_wait.h"
#include "support/linux/host_setting.h"
#include "support/linux/program_run.h"
#include "support/linux/scoped_umask.h"
#include "mirabex/hal/os_error.h"
#include "platform.h"
#include "support/file_text.h"
#include "support/linux/unprivileged.h"
#include "support/temp_dir.h"

namespace mirabex::cli {
namespace {

namespace fs = std::filesystem;

using testing::read_whole_file;

using testing::ProgramRun;

ProgramRun run_unprivileged(const std::vector<std::string>& arguments) {
    const std::optional<uid_t> nobody = ::geteuid() == 0 ? std::optional<uid_t>(65534) : std::nullopt;
    return testing::run_build_program_as(nobody, MIRABEX_PROGRAM, arguments);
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

// In a folder of the caller's own, but for its group's writing, which no new file is lent.
TEST(OutputFileLinux, ReplacedFileKeepsItsMode) {
    testing::TempDir dir;
    const struct {
        mode_t before, after;
    } cases[] = {{0600, 0600}, {0640, 0640}, {0664, 0644}};
    for (const auto& c : cases) {
        const fs::path target = dir.fs_path() / "rapport.json";
        std::ofstream(target, std::ios::binary) << "ancien";
        ASSERT_EQ(::chmod(target.c_str(), c.before), 0);
        ASSERT_TRUE(write_file_replacing(target.string(), "nouveau"));
        struct stat info{};
        ASSERT_EQ(::stat(target.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.after) << c.before;
        EXPECT_EQ(read_whole_file(target), "nouveau");
    }
}

// A new report gives others reading at most, whatever umask the program was started with: under
// an open umask (0, as some services and containers run) it is still no one else's to change.
TEST(OutputFileLinux, ANewReportIsNeverOpenToOthersUnderAnOpenUmask) {
    testing::TempDir profiles, out;
    for (const fs::path& folder : {profiles.fs_path(), out.fs_path()}) ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    const fs::path reports = out.fs_path() / "reports";
    fs::create_directory(reports);
    // The ordinary user's own folder (nobody's when the tests run as root).
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(reports.c_str(), 65534, 65534), 0);
    }
    const struct {
        const char* who;
        fs::path target;
        ProgramRun (*run)(const std::vector<std::string>&);
    } cases[] = {
        {"the test's own user", out.fs_path() / "rapport.json", run_program},
        {"an ordinary user", reports / "rapport.json", run_unprivileged},
    };
    for (const auto& c : cases) {
        const mode_t saved = ::umask(0);
        const ProgramRun run = c.run({"profiles", "--profiles", profiles.path(), "--out", c.target.string()});
        ::umask(saved);
        EXPECT_EQ(run.exit_code, 0) << c.who << ": " << run.standard_error;
        struct stat info{};
        ASSERT_EQ(::lstat(c.target.c_str(), &info), 0) << c.who;
        EXPECT_EQ(info.st_mode & 07777, 0644u) << c.who;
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

// Folders side by side: one like /tmp (sticky, writable by all), one only root may write.
struct SharedAndOwnFolders {
    SharedAndOwnFolders() {
        fs::create_directory(shared);
        fs::create_directory(own);
        fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    }
    testing::TempDir dir;
    const fs::path shared = dir.fs_path() / "partage";
    const fs::path own = dir.fs_path() / "prive";
};

// Root follows a link only where the kernel would let it (fs.protected_symlinks): in a sticky
// folder writable by all, only a link of its own or of the folder's owner; and the folder's
// owner's link only to where that owner could write. Otherwise nothing is written and the
// link's target keeps what it held. Root's own link there is root's only where no one may link
// anyone's files (fs.protected_hardlinks), held so for the test.
TEST(OutputFileSysctlLinux, RootFollowsLinksInSharedFoldersOnlyAsTheKernelWould) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs links of other users";
    const testing::HostSettingOverride protection("fs/protected_symlinks", "1");
    ASSERT_TRUE(protection.active()) << protection.failure();
    const testing::HostSettingOverride linking("fs/protected_hardlinks", "1");
    ASSERT_TRUE(linking.active()) << linking.failure();
    const SharedAndOwnFolders folders;
    const fs::path &shared = folders.shared, &own = folders.own;
    const fs::path secret = folders.dir.fs_path() / "secret";
    testing::TempDir profiles;
    struct Case {
        const char* name;
        fs::path link;
        uid_t link_owner;
        uid_t folder_owner;
        bool kernel_follows;
        std::string refusal;  // empty: followed
    };
    const std::string in_shared = (shared / "rapport.json").string();
    const std::string planted = "lien symbolique " + in_shared + " de l'utilisateur 65534 dans un dossier partagé : non suivi";
    const Case cases[] = {
        {"another user's link in the shared folder", shared / "rapport.json", 65534, 0, false, planted},
        {"root's own link in the shared folder", shared / "rapport.json", 0, 0, true, ""},
        {"the link of the shared folder's owner", shared / "rapport.json", 1000, 1000, true,
         in_shared + " mène où l'utilisateur 1000 ne peut écrire : non suivi"},
        {"another user's link in root's folder", own / "rapport.json", 65534, 0, true, ""},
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
        EXPECT_EQ(fd >= 0, c.kernel_follows) << c.name << ": the kernel's rule";
        if (fd >= 0) ::close(fd);

        const ProgramRun run = run_program({"profiles", "--profiles", profiles.path(), "--out", c.link.string()});
        EXPECT_TRUE(fs::is_symlink(c.link)) << c.name;
        if (c.refusal.empty()) {
            EXPECT_EQ(run.exit_code, 0) << c.name << ": " << run.standard_error;
            EXPECT_EQ(read_whole_file(secret), report) << c.name;
        } else {
            EXPECT_EQ(run.exit_code, 1) << c.name;
            EXPECT_EQ(run.standard_error, "erreur : écriture de " + c.link.string() + " : " + c.refusal + "\n") << c.name;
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


// The path is walked name by name as the kernel walks it: links in the middle are followed,
// ".." goes to the parent of the folder actually reached, a final slash wants a folder. A link
// in the middle gets the same rule in a shared folder as a last one.
TEST(OutputFileLinux, PathsAreWalkedAsTheKernelWalksThem) {
    const SharedAndOwnFolders folders;
    const fs::path& base = folders.own;
    fs::create_directory(base / "reports");
    fs::create_directory_symlink("reports", base / "vers-reports");
    std::ofstream(base / "fichier.json") << "ancien";
    const struct {
        const char* path;
        std::optional<fs::path> lands_in;  // nullopt: refused with `error`
        int error;
    } cases[] = {
        {"vers-reports/rapport.json", base / "reports" / "rapport.json", 0},
        {"reports/../rapport.json", base / "rapport.json", 0},
        {"vers-reports/../parent.json", base / "parent.json", 0},  // the link's target's parent
        {"./reports//double.json", base / "reports" / "double.json", 0},
        {"fichier.json/", std::nullopt, ENOTDIR},
        {"nouveau/", std::nullopt, EISDIR},
        {"fichier.json/dedans", std::nullopt, ENOTDIR},
    };
    for (const auto& c : cases) {
        const std::string path = (base / c.path).string();
        auto written = write_file_replacing(path, c.path);
        if (c.lands_in) {
            ASSERT_TRUE(written) << c.path << ": " << written.error();
            EXPECT_EQ(read_whole_file(*c.lands_in), c.path) << c.path;
        } else {
            ASSERT_FALSE(written) << c.path;
            EXPECT_EQ(written.error(), hal::os_error_text(c.error)) << c.path;
        }
    }
    EXPECT_EQ(read_whole_file(base / "fichier.json"), "ancien");

    if (::geteuid() != 0) return;
    // Another user's link to a folder, planted in the shared folder, is not followed either.
    const fs::path planted = folders.shared / "dossier";
    fs::create_directory_symlink(base / "reports", planted);
    ASSERT_EQ(::lchown(planted.c_str(), 65534, 65534), 0);
    auto refused = write_file_replacing((planted / "rapport.json").string(), "x");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "lien symbolique " + planted.string() +
                                   " de l'utilisateur 65534 dans un dossier partagé : non suivi");
    EXPECT_EQ(read_whole_file(base / "reports" / "rapport.json"), "vers-reports/rapport.json");
}

// A fifo follows the kernel's rule for fifos (fs.protected_fifos), whatever the setting: in a
// sticky folder that all may write, only a fifo of the caller's own or of the folder's owner is
// opened, as anyone could plant one there to read root's report; and root opens none but its
// own, wherever it lies. A fifo no one reads is an error at once: waiting for a reader would
// hang the program until someone came to take it. Root's own fifo in the shared folder is root's
// only where no one may link anyone's files (fs.protected_hardlinks), held so for the test.
TEST(OutputFileSysctlLinux, FifosFollowTheKernelsRuleAndNeverWaitForAReader) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs fifos of other users";
    const testing::HostSettingOverride linking("fs/protected_hardlinks", "1");
    ASSERT_TRUE(linking.active()) << linking.failure();
    const SharedAndOwnFolders folders;
    const fs::path &shared = folders.shared, &own = folders.own;
    testing::TempDir profiles;
    struct Case {
        const char* name;
        fs::path fifo;
        uid_t fifo_owner;
        uid_t folder_owner;
        bool reader;
        std::string refusal;  // empty: written
    };
    const fs::path in_shared = shared / "rapport.fifo";
    const fs::path in_own = own / "rapport.fifo";
    const Case cases[] = {
        {"another user's fifo in the shared folder", in_shared, 65534, 0, true,
         "fifo " + in_shared.string() + " de l'utilisateur 65534 dans un dossier partagé : non ouverte"},
        {"root's own fifo in the shared folder", in_shared, 0, 0, true, ""},
        {"the fifo of the shared folder's owner", in_shared, 1000, 1000, true,
         "fifo " + in_shared.string() + " de l'utilisateur 1000 : non ouverte par un programme privilégié"},
        {"another user's fifo in root's folder", in_own, 65534, 0, true,
         "fifo " + in_own.string() + " de l'utilisateur 65534 : non ouverte par un programme privilégié"},
        {"a fifo no one reads", in_own, 0, 0, false, "fifo " + in_own.string() + " sans lecteur"},
    };
    const std::string report = run_program({"profiles", "--profiles", profiles.path()}).standard_output;
    ASSERT_NE(report, "");
    for (const Case& c : cases) {
        ASSERT_EQ(::chown(shared.c_str(), c.folder_owner, 0), 0);
        fs::remove(c.fifo);
        ASSERT_EQ(::mkfifo(c.fifo.c_str(), 0666), 0);
        ASSERT_EQ(::chown(c.fifo.c_str(), c.fifo_owner, c.fifo_owner), 0);
        const int reader = c.reader ? ::open(c.fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
        ASSERT_EQ(reader >= 0, c.reader) << c.name;

        // Should the program wait for a reader after all, one comes once it has waited far longer
        // than any run takes and leaves at once, so that a regression fails here instead of
        // hanging. The program's end sends the rescue away at once.
        std::mutex ending;
        std::condition_variable ended;
        bool finished = false;
        std::thread rescue([&] {
            std::unique_lock lock(ending);
            if (!ended.wait_for(lock, std::chrono::seconds(30), [&] { return finished; })) {
                ::close(::open(c.fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
            }
        });
        const ProgramRun run = run_program({"profiles", "--profiles", profiles.path(), "--out", c.fifo.string()});
        {
            const std::lock_guard lock(ending);
            finished = true;
        }
        ended.notify_one();
        rescue.join();

        std::string received;
        if (reader >= 0) {
            char buffer[65536];
            const ssize_t n = ::read(reader, buffer, sizeof buffer);
            if (n > 0) received.assign(buffer, static_cast<std::size_t>(n));
            ::close(reader);
        }
        struct stat info{};
        ASSERT_EQ(::lstat(c.fifo.c_str(), &info), 0);
        EXPECT_TRUE(S_ISFIFO(info.st_mode)) << c.name;
        if (c.refusal.empty()) {
            EXPECT_EQ(run.exit_code, 0) << c.name << ": " << run.standard_error;
            EXPECT_EQ(received, report) << c.name;
        } else {
            EXPECT_EQ(run.exit_code, 1) << c.name;
            EXPECT_EQ(run.standard_error, "erreur : écriture de " + c.fifo.string() + " : " + c.refusal + "\n") << c.name;
            EXPECT_EQ(received, "") << c.name;
        }
    }
}

// The replacement is root's file: it keeps the mode of a file the caller owned, but not the
// mode another user chose (a file of nobody's at 6777 would become a set-user-id file of
// root's), and never the set-user-id or set-group-id bits. Another user's file narrows the
// fresh mode all the same: what was private stays so.
TEST(OutputFileLinux, ReplacedFileKeepsOnlyTheCallersOwnModeAndNoSetIdBits) {
    testing::TempDir dir;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const mode_t fresh = 0644 & ~mask;
    struct Case {
        const char* name;
        bool other_owner;
        mode_t before, after;
    };
    const Case cases[] = {
        {"the caller's own file with set-id bits", false, 06755, 0755},
        {"the caller's own set-group-id file", false, 02640, 0640},
        {"another user's file open to all", true, 06777, fresh},
        {"another user's private file", true, 0600, fresh & 0600},
    };
    for (const Case& c : cases) {
        if (c.other_owner && ::geteuid() != 0) continue;
        const fs::path target = dir.fs_path() / "rapport.json";
        fs::remove(target);
        std::ofstream(target, std::ios::binary) << "ancien";
        if (c.other_owner) {
            ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
        }
        ASSERT_EQ(::chmod(target.c_str(), c.before), 0);
        ASSERT_TRUE(write_file_replacing(target.string(), "nouveau")) << c.name;
        struct stat info{};
        ASSERT_EQ(::lstat(target.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.after) << c.name;
        EXPECT_EQ(info.st_uid, ::geteuid()) << c.name;
        EXPECT_EQ(read_whole_file(target), "nouveau") << c.name;
    }
}

// Root's report over a name in a shared folder, at both settings of fs.protected_hardlinks:
// nobody's second name of root's file all may write (root's own name kept, or gone since), the
// one name left of root's program that nobody linked, and root's own private report; and in
// root's own folder, root's private report of which nobody made a second name in nobody's own
// folder, where the kernel lets it, or root itself a backup beside. The report takes no mode
// nobody could have chosen: never a write bit for group or others, so that nobody never appends
// to root's report, and where anyone may link any file, the fresh mode at most on every name of
// root's there; root's own private report stays private wherever its name is and whoever made
// a second one, so that nobody never reads it.
TEST(OutputFileSysctlLinux, RootsReportTakesNoModeFromANameNobodyCouldHaveMade) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root's files and nobody's second names of them";
    const testing::ScopedUmask umask(022);
    constexpr mode_t kFresh = 0644;
    testing::TempDir profiles;
    ASSERT_EQ(::chmod(profiles.path().c_str(), 0755), 0);
    // Which second name root's file has, and who made it.
    enum class Second : std::uint8_t {
        None,
        NobodysAsTheReport,  // nobody's, of root's file in root's folder, under the report's name
        NobodysInItsFolder,  // nobody's, of root's report, in nobody's own folder
        RootsBackup,         // root's own, of its report, beside it
    };
    struct Case {
        const char* name;
        mode_t mode;      // of root's file
        Second second;
        bool first_gone;  // root's own name of it removed
        bool shared;      // the report in the shared folder, else in root's own
        // The report's mode where others may link only what they may write (1) and where anyone
        // may link anything (0); nullopt: nobody could not make the name.
        std::optional<mode_t> protected_links, unprotected_links;
    };
    const Case cases[] = {
        {"nobody's second name of root's file all may write", 0666, Second::NobodysAsTheReport, false, true, kFresh,
         kFresh},
        {"the name nobody kept of root's file all may write", 0666, Second::NobodysAsTheReport, true, true, 0644, kFresh},
        {"the name nobody kept of root's program", 0755, Second::NobodysAsTheReport, true, true, std::nullopt, kFresh},
        {"root's own private report", 0600, Second::None, false, true, 0600, 0600},
        {"root's private report of which nobody made a name in its own folder", 0600, Second::NobodysInItsFolder, false,
         false, 0600, 0600},
        {"root's private report and root's backup of it", 0600, Second::RootsBackup, false, false, 0600, 0600},
    };
    for (const std::string_view setting : {"1", "0"}) {
        const testing::HostSettingOverride linking("fs/protected_hardlinks", std::string(setting));
        ASSERT_TRUE(linking.active()) << linking.failure();
        for (const Case& c : cases) {
            const std::string at = std::string(c.name) + " at " + std::string(setting);
            const std::optional<mode_t> expected = setting == "1" ? c.protected_links : c.unprotected_links;
            const SharedAndOwnFolders folders;
            ASSERT_EQ(::chmod(folders.own.c_str(), 0755), 0);
            const fs::path nobodys = folders.dir.fs_path() / "nobody";
            fs::create_directory(nobodys);
            ASSERT_EQ(::chown(nobodys.c_str(), 65534, 65534), 0);
            const fs::path first = folders.own / "fichier";
            const fs::path report = (c.shared ? folders.shared : folders.own) / "rapport.json";
            const auto nobody_links = [](const fs::path& from, const fs::path& to) {
                return testing::run_as(65534, [&] { return std::to_string(::link(from.c_str(), to.c_str())); });
            };
            if (c.second == Second::NobodysAsTheReport) {
                testing::write_whole_file(first, "ancien");
                ASSERT_EQ(::chmod(first.c_str(), c.mode), 0);
                const auto made = nobody_links(first, report);
                if (!expected) {
                    EXPECT_NE(made, std::string("0")) << at << ": the kernel let nobody link root's file";
                    continue;
                }
                ASSERT_EQ(made, std::string("0")) << at << ": nobody could not link root's file";
                if (c.first_gone) fs::remove(first);
            } else {
                testing::write_whole_file(report, "ancien");
                ASSERT_EQ(::chmod(report.c_str(), c.mode), 0);
            }
            if (c.second == Second::NobodysInItsFolder) {
                // Only what nobody may read and write at 1, anything at 0.
                EXPECT_EQ(nobody_links(report, nobodys / "copie") == std::string("0"), setting == "0")
                    << at << ": the kernel's rule for nobody's link";
            } else if (c.second == Second::RootsBackup) {
                fs::create_hard_link(report, report.string() + ".bak");
            }
            const ProgramRun run = run_program({"profiles", "--profiles", profiles.path(), "--out", report.string()});
            EXPECT_EQ(run.exit_code, 0) << at << ": " << run.standard_error;
            struct stat info{};
            ASSERT_EQ(::lstat(report.c_str(), &info), 0) << at;
            EXPECT_TRUE(S_ISREG(info.st_mode) && info.st_uid == 0 && info.st_nlink == 1) << at;
            EXPECT_EQ(info.st_mode & 07777, *expected) << at;
            const auto tried = testing::run_as(65534, [&] {
                const int appended = ::open(report.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
                if (appended >= 0) ::close(appended);
                std::string read = "may not read";
                if (const int fd = ::open(report.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
                    char byte;
                    read = ::read(fd, &byte, 1) == 1 ? "reads" : "reads nothing";
                    ::close(fd);
                }
                return std::string(appended >= 0 ? "appends" : "may not append") + ", " + read;
            });
            EXPECT_EQ(tried, std::string("may not append, ") + ((*expected & S_IROTH) != 0 ? "reads" : "may not read"))
                << at << ": what nobody may do with root's report";
        }
    }
}

// nobody's process that keeps exchanging `report` and `spare` (nobody's plain file and nobody's
// link to `secret`) in a shared folder, making again whichever root replaced or removed. It is
// stopped and reaped however the test ends, and dies with the test process.
class ExchangingUser {
public:
    ExchangingUser(const fs::path& report, const fs::path& spare, const fs::path& secret) {
        void* memory = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) return;
        state_ = new (memory) Shared;
        const pid_t test_process = ::getpid();
        pid_ = ::fork();
        if (pid_ != 0) return;
        testing::become_user(65534);
        // After the change of user, which clears it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != test_process) ::_exit(0);
        while (!state_->stop) {
            if (::renameat2(AT_FDCWD, report.c_str(), AT_FDCWD, spare.c_str(), RENAME_EXCHANGE) == 0) {
                ++state_->exchanges;
                continue;
            }
            ::close(::open(report.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
            (void)::symlink(secret.c_str(), spare.c_str());
        }
        ::_exit(0);
    }
    ~ExchangingUser() {
        stop();
        if (state_ != nullptr) ::munmap(state_, sizeof(Shared));
    }
    ExchangingUser(const ExchangingUser&) = delete;
    ExchangingUser& operator=(const ExchangingUser&) = delete;

    bool started() const { return pid_ > 0; }
    long exchanges() const { return state_ != nullptr ? state_->exchanges.load() : 0; }

    // Its wait status, nullopt when it had to be killed.
    std::optional<int> stop() {
        if (pid_ <= 0) return std::nullopt;
        state_->stop = true;
        return testing::wait_for_child(std::exchange(pid_, -1), std::chrono::seconds(10));
    }

private:
    struct Shared {
        std::atomic<bool> stop{false};
        std::atomic<long> exchanges{0};
    };
    Shared* state_ = nullptr;
    pid_t pid_ = -1;
};

// With fs.protected_symlinks at 0, the kernel would follow any link; the program's own rule
// must hold by itself. nobody keeps exchanging its plain file and its link to a root-only file
// under the report's name while root writes the report: whatever the moment of each exchange,
// root either replaces the name or refuses the link, and never writes the root-only file.
TEST(OutputFileSysctlLinux, ExchangedLinkNeverLeadsRootToAnotherFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs another user's links";
    const testing::HostSettingOverride unprotected("fs/protected_symlinks", "0");
    ASSERT_TRUE(unprotected.active()) << unprotected.failure();
    const SharedAndOwnFolders folders;
    const fs::path& shared = folders.shared;
    ASSERT_EQ(::chmod(folders.own.c_str(), 0700), 0);
    const fs::path secret = folders.own / "secret";
    testing::TempDir profiles;
    std::ofstream(secret, std::ios::binary) << "secret";
    ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
    const fs::path report = shared / "report.json";
    const fs::path spare = shared / "spare";

    ExchangingUser swapper(report, spare, secret);
    ASSERT_TRUE(swapper.started());

    // Rounds through the program, then many more through the same write called here, where a
    // round costs microseconds instead of a process start.
    constexpr int kProgramRounds = 20, kRounds = 1000;
    int wins = 0, refused = 0, replaced = 0;
    for (int round = 0; round < kRounds; ++round) {
        // A fresh pair for each round: once root's report holds the name, nobody may not
        // exchange it any more in the sticky folder.
        fs::remove(report);
        fs::remove(spare);
        // Until nobody has both again, which takes it microseconds.
        const auto present = [](const fs::path& p) { return fs::exists(fs::symlink_status(p)); };
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!(present(report) && present(spare)) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        ASSERT_TRUE(present(report) && present(spare)) << "round " << round << ": nobody never made its pair again";
        const bool written =
            round < kProgramRounds
                ? run_program({"profiles", "--profiles", profiles.path(), "--out", report.string()}).exit_code == 0
                : static_cast<bool>(write_file_replacing(report.string(), "rapport"));
        (written ? replaced : refused) += 1;
        if (read_whole_file(secret) != "secret") {
            ++wins;
            std::ofstream(secret, std::ios::binary) << "secret";
        }
    }
    const std::optional<int> status = swapper.stop();
    const long exchanges = swapper.exchanges();

    EXPECT_EQ(wins, 0) << replaced << " replaced, " << refused << " refused, " << exchanges << " exchanges";
    ASSERT_TRUE(status) << "nobody's process never stopped";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    EXPECT_GT(exchanges, 0);
    struct stat info{};
    ASSERT_EQ(::stat(secret.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

}  // namespace
}  // namespace mirabex::cli
