// A kernel setting under /proc/sys changed for one test and put back however the test ends.
// The setting is the whole host's: other test runs on this machine (other build folders, other
// checkouts) change it too, so every change is made under one lock file that they all take.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace mirabex::testing {

class HostSettingOverride {
public:
    // `name` as under /proc/sys, such as "fs/protected_symlinks". Blocks while another test,
    // of this run or of another, holds the setting.
    HostSettingOverride(const std::string& name, const std::string& value) : file_("/proc/sys/" + name) {
        std::string lock_name = name;
        for (char& c : lock_name)
            if (c == '/') c = '.';
        lock_ = ::open(("/run/lock/mirabex-test-" + lock_name + ".lock").c_str(),
                       O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (lock_ < 0) return;
        while (::flock(lock_, LOCK_EX) != 0)
            if (errno != EINTR) return;
        if (!read_value(saved_) || !start_guardian()) return;
        active_ = write_value(value);
    }

    ~HostSettingOverride() {
        if (guardian_ >= 0) {
            // The guardian puts the value back when its pipe closes, then says it is done.
            ::close(guardian_);
            char done = 0;
            while (::read(guardian_done_, &done, 1) < 0 && errno == EINTR) {
            }
            ::close(guardian_done_);
        }
        if (lock_ >= 0) ::close(lock_);
    }

    HostSettingOverride(const HostSettingOverride&) = delete;
    HostSettingOverride& operator=(const HostSettingOverride&) = delete;

    // Whether the new value is in force.
    bool active() const { return active_; }

private:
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
    // test and restores the saved value once the test's end of a pipe closes: at the end of the
    // test, or when the test process is killed (a timeout, a crash) before any destructor runs.
    bool start_guardian() {
        int request[2], done[2];
        if (::pipe2(request, O_CLOEXEC) != 0) return false;
        if (::pipe2(done, O_CLOEXEC) != 0) {
            ::close(request[0]);
            ::close(request[1]);
            return false;
        }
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
                if (fd != lock_ && fd != request[0] && fd != done[1]) ::close(fd);
            // Nothing is ever written: the read ends when the test's end closes.
            for (char ignored;;) {
                const ssize_t n = ::read(request[0], &ignored, 1);
                if (n == 0 || (n < 0 && errno != EINTR)) break;
            }
            write_value(saved_);
            (void)!::write(done[1], "1", 1);
            ::_exit(0);
        }
        ::close(request[0]);
        ::close(done[1]);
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
    int lock_ = -1;
    int guardian_ = -1;
    int guardian_done_ = -1;
    bool active_ = false;
};

}  // namespace mirabex::testing
