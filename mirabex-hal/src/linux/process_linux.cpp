// External programs on Linux: posix_spawn in its own process group, output drained with poll,
// the whole group ended when the program ends, at the time bound or on the caller's stop.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "mirabex/hal/os_error.h"
#include "mirabex/hal/process.h"
#include "mirabex/hal/program_trust.h"
#include "mirabex/os/unique_fd.h"

extern char** environ;

namespace mirabex::hal {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::array<const char*, 4> kSystemFolders = {"/usr/sbin", "/usr/bin", "/sbin", "/bin"};
constexpr const char* kSystemPath = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";

// Once the program has ended, what is still in its pipes is read for this long at most: a
// process that escaped its group could otherwise hold them open for ever.
constexpr milliseconds kAfterExitGrace{250};
// Without a process descriptor (kernels before 5.3) the end of the program is looked for this often.
constexpr milliseconds kExitCheckInterval{20};

using os::UniqueFd;

ProgramError launch_error(int code) { return {ProgramError::Kind::Launch, code, os_error_text(code)}; }

}  // namespace

std::string executable_folder() {
    std::string path(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= path.size()) return {};
    path.resize(static_cast<std::size_t>(n));
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

namespace {

std::uint32_t exit_code_of(int status) {
    if (WIFEXITED(status)) return static_cast<std::uint32_t>(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return 128u + static_cast<std::uint32_t>(WTERMSIG(status));
    return 255;
}

ProgramError output_too_large() {
    return {ProgramError::Kind::OutputTooLarge, 0, "sortie de plus de 16 Mio, arrêté"};
}

// A descriptor that turns readable when the program ends; -1 before Linux 5.3. (glibc 2.36
// declares pidfd_open without C linkage, hence the system call.)
int open_exit_descriptor(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

// True once the program has ended; it stays a zombie (not reaped), so that its process id, and
// with it the group id, cannot be given to anyone else before the group is killed.
bool has_ended(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// Reaps the ended (or killed) program.
Result<std::uint32_t, ProgramError> reap(pid_t pid) {
    int status = 0;
    for (;;) {
        if (::waitpid(pid, &status, 0) == pid) return exit_code_of(status);
        if (errno != EINTR) return fail(launch_error(errno));
    }
}

// Kills the program's whole group and reaps the program.
void end_group(pid_t pid) {
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    (void)reap(pid);
}

// The program's captured streams, while they are open.
struct Streams {
    std::array<int, 2> fds{-1, -1};
    std::array<std::string*, 2> sinks{nullptr, nullptr};
    int open = 0;
    bool overflowed = false;

    void read_ready(const pollfd* entries) {
        char buffer[65536];
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i] < 0 || entries[i].revents == 0) continue;
            const ssize_t n = ::read(fds[i], buffer, sizeof buffer);
            if (n > 0) {
                if (sinks[i]->size() + static_cast<std::size_t>(n) > kProgramOutputLimit) {
                    overflowed = true;
                    return;
                }
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                fds[i] = -1;
                --open;
            }
        }
    }
};

// Waits for the program, reading its streams when there are any, until it ends, the bound
// passes or the stop signal fires. When it ends, its group goes with it, then what is left in
// the pipes is read for a short grace time.
Result<std::uint32_t, ProgramError> supervise(pid_t pid, Clock::time_point deadline, std::optional<StopSignal> stop,
                                              Streams* streams) {
    UniqueFd exit_fd(open_exit_descriptor(pid));
    bool ended = false;
    for (;;) {
        if (!ended && has_ended(pid)) {
            ended = true;
            ::kill(-pid, SIGKILL);
            deadline = std::min(deadline, Clock::now() + kAfterExitGrace);
        }
        const bool reading = streams != nullptr && streams->open > 0;
        if (ended && !reading) break;
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            if (ended) break;  // the grace is over: what did not come is left
            end_group(pid);
            return fail(ProgramError{ProgramError::Kind::TimedOut, 0, {}});
        }

        // Entries: the two streams, the program's end, the caller's stop.
        std::array<pollfd, 4> entries{};
        for (std::size_t i = 0; i < 2; ++i) {
            entries[i] = {reading ? streams->fds[i] : -1, POLLIN, 0};
        }
        entries[2] = {ended ? -1 : exit_fd.get(), POLLIN, 0};
        entries[3] = {ended || !stop ? -1 : static_cast<int>(*stop), POLLIN, 0};
        milliseconds wait = std::min(left, milliseconds(60000));
        if (!ended && exit_fd.get() < 0) wait = std::min(wait, kExitCheckInterval);
        const int ready = ::poll(entries.data(), entries.size(), static_cast<int>(wait.count()) + 1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            end_group(pid);
            return fail(launch_error(errno));
        }
        if (entries[3].revents != 0) {
            end_group(pid);
            return fail(ProgramError{ProgramError::Kind::Cancelled, 0, {}});
        }
        if (reading) {
            streams->read_ready(entries.data());
            if (streams->overflowed) {
                end_group(pid);
                return fail(output_too_large());
            }
        }
    }
    return reap(pid);
}

struct SpawnPlan {
    int stdin_fd = -1;  // -1: keep the caller's
    int stdout_fd = -1;
    int stderr_fd = -1;
};

// The caller's environment with `options.environment` set on top, and the system PATH when the
// program comes from the privileged lookup.
std::vector<std::string> child_environment(const ProgramOptions& options, bool system_path) {
    std::vector<std::string> settings;
    for (const auto& [name, value] : options.environment) settings.push_back(name + "=" + value);
    if (system_path && std::none_of(options.environment.begin(), options.environment.end(),
                                    [](const auto& setting) { return setting.first == "PATH"; })) {
        settings.emplace_back(kSystemPath);
    }
    std::vector<std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const std::string_view name = text.substr(0, text.find('='));
        const bool replaced = std::any_of(settings.begin(), settings.end(), [&](const std::string& setting) {
            return setting.size() > name.size() && setting.compare(0, name.size(), name) == 0 &&
                   setting[name.size()] == '=';
        });
        if (!replaced) entries.emplace_back(text);
    }
    entries.insert(entries.end(), settings.begin(), settings.end());
    return entries;
}

Result<pid_t, ProgramError> spawn(std::string_view program, const std::vector<std::string>& arguments,
                                  const ProgramOptions& options, const SpawnPlan& plan) {
    const bool privileged = options.folders.empty() && process_program_lookup() == ProgramLookup::Privileged;
    const auto path = options.folders.empty() ? find_program(program) : find_program(program, options.folders);
    if (!path) return fail(launch_error(ENOENT));

    std::vector<std::string> argv_text;
    argv_text.reserve(arguments.size() + 1);
    argv_text.emplace_back(program);
    argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);

    const bool own_environment = privileged || !options.environment.empty();
    std::vector<std::string> environment_text;
    std::vector<char*> environment;
    if (own_environment) {
        environment_text = child_environment(options, privileged);
        for (auto& e : environment_text) environment.push_back(e.data());
        environment.push_back(nullptr);
    }

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    if (plan.stdin_fd >= 0) posix_spawn_file_actions_adddup2(&actions, plan.stdin_fd, 0);
    if (plan.stdout_fd >= 0) posix_spawn_file_actions_adddup2(&actions, plan.stdout_fd, 1);
    if (plan.stderr_fd >= 0) posix_spawn_file_actions_adddup2(&actions, plan.stderr_fd, 2);
    // Its own group, so that ending it ends whatever the program started too.
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, path->c_str(), &actions, &attributes, argv.data(),
                                 own_environment ? environment.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0) return fail(launch_error(rc));
    return pid;
}

}  // namespace

bool running_privileged() { return ::geteuid() == 0 || ::geteuid() != ::getuid(); }

std::vector<std::string> program_search_folders(ProgramLookup lookup) {
    std::vector<std::string> folders;
    if (lookup == ProgramLookup::Privileged) {
        folders.assign(kSystemFolders.begin(), kSystemFolders.end());
        return folders;
    }
    // A program beside the executable comes first, unless someone other than the folder's owner
    // and root could have put it there: a program run from a shared folder must not run what
    // others left beside it.
    if (auto own = executable_folder();
        !own.empty() && !program_place_fault(own, ProgramPlace::Folder, PlaceTrust::SystemAndOwner)) {
        folders.push_back(std::move(own));
    }
    folders.insert(folders.end(), kSystemFolders.begin(), kSystemFolders.end());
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
    UniqueFd null_input(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (null_input.get() < 0) return fail(launch_error(errno));
    int out_pipe[2];
    int err_pipe[2];
    if (::pipe2(out_pipe, O_CLOEXEC) != 0) return fail(launch_error(errno));
    UniqueFd out_read(out_pipe[0]), out_write(out_pipe[1]);
    if (::pipe2(err_pipe, O_CLOEXEC) != 0) return fail(launch_error(errno));
    UniqueFd err_read(err_pipe[0]), err_write(err_pipe[1]);

    auto pid = spawn(program, arguments, options, {null_input.get(), out_write.get(), err_write.get()});
    if (!pid) return fail(std::move(pid).error());
    out_write.reset();
    err_write.reset();

    ProgramOutput output;
    Streams streams;
    streams.fds = {out_read.get(), err_read.get()};
    streams.sinks = {&output.standard_output, &output.standard_error};
    streams.open = 2;
    auto code = supervise(*pid, deadline, options.stop, &streams);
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
    return supervise(*pid, deadline, options.stop, nullptr);
}

}  // namespace mirabex::hal
