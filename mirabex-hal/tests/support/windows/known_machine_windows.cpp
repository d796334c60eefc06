// The system's own answers: no backend in between.
#include <windows.h>

#include "support/known_machine.h"

namespace mirabex::testing {

struct KnownMachine::Impl {};

KnownMachine::KnownMachine() {
    MEMORYSTATUSEX memory{};
    // GlobalMemoryStatusEx fails unless the size is set beforehand.
    memory.dwLength = sizeof memory;
    if (GlobalMemoryStatusEx(&memory)) facts_.total_memory_bytes = memory.ullTotalPhys;
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    facts_.logical_processors = info.dwNumberOfProcessors;
    SYSTEM_POWER_STATUS power{};
    // Flag 255 means unknown and leaves the fact untouched. Bit 0x80 means no battery: 128 gives
    // false, 1 gives true.
    if (GetSystemPowerStatus(&power) && power.BatteryFlag != 255) facts_.battery_present = (power.BatteryFlag & 0x80) == 0;
}

KnownMachine::~KnownMachine() = default;

}  // namespace mirabex::testing
