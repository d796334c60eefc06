// A kernel setting under /proc/sys changed for one test and put back however the test ends.
// The setting is the whole host's: other test runs on this machine (other build folders, other
// checkouts) change it too, so every change is made under one lock file that they all take. In
// this run, ctest runs such a test with nothing beside it (it is named *SysctlLinux for that),
// since any neighbour that opens files as root in shared folders would see the machine change.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

namespace mirabex::testing {

class HostSettingOverride {
public:
    // How long a test waits for another run on the host to give the setting back: several runs
    // may be waiting for it, each holding it for up to half a minute on a loaded machine.
    static constexpr std::chrono::seconds kLockBound{300};

    // `name` as under /proc/sys, such as "fs/protected_symlinks". Waits, up to its bound, while
    // another test, of this run or of another, holds the setting.
    HostSettingOverride(const std::string& name, const std::string& value) : file_("/proc/sys/" + name) {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        if (test != nullptr && !std::string_view(test->test_suite_name()).ends_with("SysctlLinux")) {
            ADD_FAILURE() << "a test that changes " << name << " must be in a *SysctlLinux suite, which ctest runs alone";
        }
        std::string lock_name = name;
        for (char& c : lock_name)
            if (c == '/') c = '.';
        const std::string lock_path = "/run/lock/mirabex-test-" + lock_name + ".lock";
        lock_ = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (lock_ < 0) {
            failure_ = lock_path + ": " + std::strerror(errno);
            return;
        }
        if (!take_lock()) {
            failure_ = lock_path + " still held by another test after " + std::to_string(kLockBound.count()) + " s";
            return;
        }
        if (!read_value(saved_)) {
            failure_ = file_ + " unreadable";
        } else if (!start_guardian()) {
            failure_ = "no guardian process for " + file_;
        } else if (!(active_ = write_value(value))) {
            failure_ = file_ + " unwritable";
        }
    }

    ~HostSettingOverride() {
        if (guardian_ >= 0) {
            // A byte rather than the socket's end: a child the test forked without exec (a
            // process that switched to another user) may still hold this end open.
            (void)!::send(guardian_, "1", 1, MSG_NOSIGNAL);
            ::close(guardian_);
            // The guardian says it is done once the value is back.
            pollfd done{guardian_done_, POLLIN, 0};
            while (::poll(&done, 1, 10000) < 0 && errno == EINTR) {
            }
            ::close(guardian_done_);
        }
        if (lock_ >= 0) ::close(lock_);
    }

    HostSettingOverride(const HostSettingOverride&) = delete;
    HostSettingOverride& operator=(const HostSettingOverride&) = delete;

    // Whether the new value is in force, and why not when it is not.
    bool active() const { return active_; }
    const std::string& failure() const { return failure_; }

private:
    bool take_lock() const {
        for (const auto end = std::chrono::steady_clock::now() + kLockBound;;) {
            if (::flock(lock_, LOCK_EX | LOCK_NB) == 0) return true;
            if (errno != EWOULDBLOCK && errno != EINTR) return false;
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    bool read_value(std::string& value) const {
        const int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        char buffer[64];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        ::close(fd);
        if (n <= 0) return false;
        value.assign(buffer, static_cast<std::size_t>(n));
        return true;
    }

    bool write_value(const std::string& value) const {
        const int fd = ::open(file_.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return false;
        const bool written = ::write(fd, value.data(), value.size()) == static_cast<ssize_t>(value.size());
        return ::close(fd) == 0 && written;
    }

    // A process of its own, outside the test's process tree and group, holds the lock with the
    // test and restores the saved value once the test says it is done, or once the test process
    // has ended (a timeout, a crash) before any destructor ran.
    bool start_guardian() {
        int request[2], done[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, request) != 0) return false;
        if (::pipe2(done, O_CLOEXEC) != 0) {
            ::close(request[0]);
            ::close(request[1]);
            return false;
        }
        // The test process's end, which the guardian sees even while children the test left
        // behind keep the request socket open; on kernels without it, the socket's end alone.
        const int test_process = static_cast<int>(::syscall(SYS_pidfd_open, ::getpid(), 0));
        const pid_t middle = ::fork();
        if (middle == 0) {
            if (::fork() != 0) ::_exit(0);
            ::setsid();
            ::signal(SIGHUP, SIG_IGN);
            ::signal(SIGINT, SIG_IGN);
            ::signal(SIGTERM, SIG_IGN);
            ::signal(SIGPIPE, SIG_IGN);
            const int null = ::open("/dev/null", O_RDWR);
            for (int fd = 0; fd < 3; ++fd) ::dup2(null, fd);
            for (int fd = 3; fd < 4096; ++fd)
                if (fd != lock_ && fd != request[0] && fd != done[1] && fd != test_process) ::close(fd);
            pollfd ends[2] = {{request[0], POLLIN, 0}, {test_process, POLLIN, 0}};
            while (::poll(ends, 2, -1) < 0 && errno == EINTR) {
            }
            write_value(saved_);
            (void)!::write(done[1], "1", 1);
            ::_exit(0);
        }
        ::close(request[0]);
        ::close(done[1]);
        if (test_process >= 0) ::close(test_process);
        int status = 0;
        if (middle < 0 || ::waitpid(middle, &status, 0) != middle) {
            ::close(request[1]);
            ::close(done[0]);
            return false;
        }
        guardian_ = request[1];
        guardian_done_ = done[0];
        return true;
    }

    std::string file_;
    std::string saved_;
    std::string failure_;
    int lock_ = -1;
    int guardian_ = -1;
    int guardian_done_ = -1;
    bool active_ = false;
};

}  // namespace mirabex::testing
