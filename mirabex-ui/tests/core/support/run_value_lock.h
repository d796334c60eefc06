// Tests that change the prefix's real registry values (the Run value, the Downloads folder) take
// this lock first: they share those values, and a run of the test program outside ctest (which
// keeps them apart by a resource lock) may meet another.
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
