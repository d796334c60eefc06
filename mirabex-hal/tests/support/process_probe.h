// Whether a process the test did not start (and cannot wait for) has ended, within a bound.
#pragma once

#include <chrono>
#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#else
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cerrno>
#endif

namespace mirabex::testing {

// True once the process has ended (gone, or a zombie nobody reaped yet), false when it still
// runs at the bound. Woken by the process's end, not by polling.
inline bool process_ends_within(std::uint32_t pid, std::chrono::milliseconds bound) {
#ifdef _WIN32
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (process == nullptr) return true;
    const bool ended = WaitForSingleObject(process, static_cast<DWORD>(bound.count())) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
#else
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
    if (fd < 0) return errno == ESRCH;
    pollfd entry{fd, POLLIN, 0};
    const bool ended = ::poll(&entry, 1, static_cast<int>(bound.count())) == 1;
    ::close(fd);
    return ended;
#endif
}

}  // namespace mirabex::testing
