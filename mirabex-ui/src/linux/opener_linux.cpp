// Opening a file through xdg-open, left running on its own: a grandchild of ours, so that
// nothing is left for this process to reap, and no shell in between.
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "core/config/opener.h"
#include "mirabex/hal/process.h"
#include "mirabex/os/unique_fd.h"

extern char** environ;

namespace mirabex::ui {
namespace {

// Only async-signal-safe calls between fork and exec: the caller has threads.
[[noreturn]] void run_grandchild(const char* program, char* const argv[], int report) {
    int error = 0;
    const pid_t grandchild = ::fork();
    if (grandchild > 0) ::_exit(0);  // the child ends at once; the grandchild goes on alone
    if (grandchild < 0) {
        error = errno;
        (void)!::write(report, &error, sizeof error);
        ::_exit(1);
    }
    ::setsid();
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Whatever the program inherited without close-on-exec (it may outlive us) is not its own.
    ::syscall(SYS_close_range, 3u, ~0u, 4u /* CLOSE_RANGE_CLOEXEC */);
    ::execve(program, argv, environ);
    error = errno;
    (void)!::write(report, &error, sizeof error);
    ::_exit(127);
}

}  // namespace

IoStatus open_in_explorer(std::string_view path, const PlatformContext& context) {
    const auto program = context.program_folders.empty() ? hal::find_program("xdg-open")
                                                         : hal::find_program("xdg-open", context.program_folders);
    if (!program) return fail(IoError::system(ENOENT));

    std::string name = "xdg-open";
    std::string argument(path);
    char* argv[] = {name.data(), argument.data(), nullptr};

    // The exec's outcome comes back on a close-on-exec pipe: nothing means it started.
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return fail(IoError::system(errno));
    os::UniqueFd report(ends[0]), report_write(ends[1]);
    const pid_t child = ::fork();
    if (child < 0) return fail(IoError::system(errno));
    if (child == 0) {
        report.reset();
        run_grandchild(program->c_str(), argv, report_write.get());
    }
    report_write.reset();
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t n;
    while ((n = ::read(report.get(), &error, sizeof error)) < 0 && errno == EINTR) {
    }
    if (n == static_cast<ssize_t>(sizeof error)) return fail(IoError::system(error));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return fail(IoError::system(ECHILD));
    return Unit{};
}

}  // namespace mirabex::ui
