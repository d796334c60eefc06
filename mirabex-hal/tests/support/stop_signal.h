// A stop signal for the program runner that a test fires: a pipe (Linux) or an event (Windows).
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "mirabex/hal/process.h"

namespace mirabex::testing {

class TestStopSignal {
public:
#ifdef _WIN32
    TestStopSignal() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~TestStopSignal() { CloseHandle(event_); }
    void fire() { SetEvent(event_); }
    hal::StopSignal signal() const { return reinterpret_cast<hal::StopSignal>(event_); }
#else
    TestStopSignal() { (void)!::pipe(fds_); }
    ~TestStopSignal() {
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    void fire() { (void)!::write(fds_[1], "x", 1); }
    hal::StopSignal signal() const { return fds_[0]; }
#endif
    TestStopSignal(const TestStopSignal&) = delete;
    TestStopSignal& operator=(const TestStopSignal&) = delete;

private:
#ifdef _WIN32
    HANDLE event_;
#else
    int fds_[2] = {-1, -1};
#endif
};

}  // namespace mirabex::testing
