// --out into a folder the user may not write to: the program is run as an ordinary user (nobody
// when the tests run as root, who may write anywhere).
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
