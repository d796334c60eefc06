// External programs on Linux: posix_spawn in its own process group, output drained with poll,
// the whole group killed at the time bound.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "mirabex/hal/os_error.h"
#include "mirabex/hal/process.h"

extern char** environ;

namespace mirabex::hal {
namespace {

using Clock = std::chrono::steady_clock;

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    ~Fd() { reset(); }
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

ProgramError launch_error(int code) { return {ProgramError::Kind::Launch, code, os_error_text(code)}; }

std::string executable_folder() {
    std::string path(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= path.size()) return {};
    path.resize(static_cast<std::size_t>(n));
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::uint32_t exit_code_of(int status) {
    if (WIFEXITED(status)) return static_cast<std::uint32_t>(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return 128u + static_cast<std::uint32_t>(WTERMSIG(status));
    return 255;
}

ProgramError output_too_large() {
    return {ProgramError::Kind::OutputTooLarge, 0, "sortie de plus de 16 Mio, arrêté"};
}

// Kills the program's whole group and reaps the program.
void end_group(pid_t pid) {
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// Waits for `pid` until `deadline`; kills its process group at the bound.
Result<std::uint32_t, ProgramError> wait_until(pid_t pid, Clock::time_point deadline) {
    auto pause = std::chrono::microseconds(200);
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) return exit_code_of(status);
        if (done < 0 && errno != EINTR) return fail(launch_error(errno));
        if (Clock::now() >= deadline) {
            end_group(pid);
            return fail(ProgramError{ProgramError::Kind::TimedOut, 0, {}});
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(20000));
    }
}

struct SpawnPlan {
    int stdin_fd = -1;  // -1: keep the caller's
    int stdout_fd = -1;
    int stderr_fd = -1;
};

Result<pid_t, ProgramError> spawn(std::string_view program, const std::vector<std::string>& arguments,
                                  const ProgramOptions& options, const SpawnPlan& plan) {
    const auto folders = options.folders.empty() ? program_search_folders() : options.folders;
    const auto path = find_program(program, folders);
    if (!path) return fail(launch_error(ENOENT));

    std::vector<std::string> argv_text;
    argv_text.reserve(arguments.size() + 1);
    argv_text.emplace_back(program);
    argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    if (plan.stdin_fd >= 0) posix_spawn_file_actions_adddup2(&actions, plan.stdin_fd, 0);
    if (plan.stdout_fd >= 0) posix_spawn_file_actions_adddup2(&actions, plan.stdout_fd, 1);
    if (plan.stderr_fd >= 0) posix_spawn_file_actions_adddup2(&actions, plan.stderr_fd, 2);
    // Its own group, so that the bound ends whatever the program started too.
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, path->c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0) return fail(launch_error(rc));
    return pid;
}

}  // namespace

std::vector<std::string> program_search_folders() {
    std::vector<std::string> folders;
    if (auto own = executable_folder(); !own.empty()) folders.push_back(std::move(own));
    for (const char* system : {"/usr/sbin", "/usr/bin", "/sbin", "/bin"}) folders.emplace_back(system);
    if (const char* path = std::getenv("PATH")) {
        std::string_view rest(path);
        while (!rest.empty()) {
            const auto colon = rest.find(':');
            const auto entry = rest.substr(0, colon);
            if (!entry.empty() && entry.front() == '/') folders.emplace_back(entry);
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    return folders;
}

std::optional<std::string> find_program(std::string_view program, const std::vector<std::string>& folders) {
    if (program.empty() || program.find('/') != std::string_view::npos) return std::nullopt;
    for (const auto& folder : folders) {
        if (folder.empty() || folder.front() != '/') continue;
        std::string candidate = folder;
        if (candidate.back() != '/') candidate.push_back('/');
        candidate.append(program);
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return std::nullopt;
}

Result<ProgramOutput, ProgramError> run_program_captured(std::string_view program,
                                                         const std::vector<std::string>& arguments,
                                                         const ProgramOptions& options) {
    const auto deadline = Clock::now() + options.timeout;
    Fd null_input(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (null_input.get() < 0) return fail(launch_error(errno));
    int out_pipe[2];
    int err_pipe[2];
    if (::pipe2(out_pipe, O_CLOEXEC) != 0) return fail(launch_error(errno));
    Fd out_read(out_pipe[0]), out_write(out_pipe[1]);
    if (::pipe2(err_pipe, O_CLOEXEC) != 0) return fail(launch_error(errno));
    Fd err_read(err_pipe[0]), err_write(err_pipe[1]);

    auto pid = spawn(program, arguments, options, {null_input.get(), out_write.get(), err_write.get()});
    if (!pid) return fail(std::move(pid).error());
    out_write.reset();
    err_write.reset();

    ProgramOutput output;
    pollfd fds[2] = {{out_read.get(), POLLIN, 0}, {err_read.get(), POLLIN, 0}};
    std::string* sinks[2] = {&output.standard_output, &output.standard_error};
    int open_streams = 2;
    bool overflowed = false;
    char buffer[65536];
    while (open_streams > 0 && !overflowed) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        const int ready = ::poll(fds, 2, static_cast<int>(std::min<long long>(left, 1000)));
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                if (sinks[i]->size() + static_cast<std::size_t>(n) > kProgramOutputLimit) {
                    overflowed = true;
                    break;
                }
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                fds[i].fd = -1;
                --open_streams;
            }
        }
    }
    if (overflowed) {
        end_group(*pid);
        return fail(output_too_large());
    }
    // Streams still open at the bound leave the deadline passed, so the wait ends the group.
    auto code = wait_until(*pid, open_streams > 0 ? Clock::now() : deadline);
    if (!code) return fail(std::move(code).error());
    output.exit_code = *code;
    return output;
}

Result<std::uint32_t, ProgramError> run_program_status(std::string_view program,
                                                       const std::vector<std::string>& arguments,
                                                       const ProgramOptions& options) {
    const auto deadline = Clock::now() + options.timeout;
    auto pid = spawn(program, arguments, options, {});
    if (!pid) return fail(std::move(pid).error());
    return wait_until(*pid, deadline);
}

}  // namespace mirabex::hal
