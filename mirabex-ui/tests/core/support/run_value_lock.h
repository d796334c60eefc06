// Tests that change the prefix's real Run value take this lock first: ctest runs them in
// separate processes at the same time, and they share the one value.
#pragma once

#include <windows.h>

namespace mirabex::ui::testing_programs {

class RunValueLock {
public:
    RunValueLock() : mutex_(CreateMutexW(nullptr, FALSE, L"Local\\Mirabex.Test.RunValue")) {
        if (mutex_ != nullptr) WaitForSingleObject(mutex_, 60000);
    }
    ~RunValueLock() {
        if (mutex_ == nullptr) return;
        ReleaseMutex(mutex_);
        CloseHandle(mutex_);
    }
    RunValueLock(const RunValueLock&) = delete;
    RunValueLock& operator=(const RunValueLock&) = delete;

private:
    HANDLE mutex_;
};

}  // namespace mirabex::ui::testing_programs
