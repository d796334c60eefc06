// --out on Linux: into a folder the user may not write to (the program is run as an ordinary
// user, nobody when the tests run as root, who may write anywhere), and onto what is not a plain
// new file: a device, a fifo, a symbolic link, a file with its own mode.
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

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

struct ProgramRun {
    int exit_code = -1;
    std::string standard_output, standard_error;
};

std::string drain(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return text;
}

ProgramRun run_unprivileged(const std::vector<std::string>& arguments) {
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(126);
        std::vector<char*> argv{const_cast<char*>(MIRABEX_PROGRAM)};
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(MIRABEX_PROGRAM, argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    ProgramRun run;
    run.standard_error = drain(err[0]);
    run.standard_output = drain(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

ProgramRun run_program(const std::vector<std::string>& arguments) {
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        std::vector<char*> argv{const_cast<char*>(MIRABEX_PROGRAM)};
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(MIRABEX_PROGRAM, argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    ProgramRun run;
    run.standard_error = drain(err[0]);
    run.standard_output = drain(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(OutputFileLinux, DevNullStaysADevice) {
    testing::TempDir profiles;
    const ProgramRun run = run_program({"profiles", "--profiles", profiles.path(), "--out", "/dev/null"});
    EXPECT_EQ(run.exit_code, 0) << run.standard_error;
    EXPECT_EQ(run.standard_error, "");
    struct stat info{};
    ASSERT_EQ(::lstat("/dev/null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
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

}  // namespace
}  // namespace mirabex::cli
