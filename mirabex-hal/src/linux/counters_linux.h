// /proc/meminfo and /proc/stat readers of the Linux backend, on a chosen root (tests use fixtures).
#pragma once

#include <string_view>
#include <vector>

#include "mirabex/hal/roots.h"
#include "mirabex/hal/counters.h"
#include "mirabex/hal/error.h"

namespace mirabex::hal::linux_backend {

// MemTotal and MemAvailable (MemFree on kernels without it), kB turned into bytes.
HalResult<MemoryStatus> parse_meminfo(std::string_view text);

// One /proc/stat line ("cpu" or "cpuN") in 100-ns units; kernel includes idle like on Windows.
struct StatTimes {
    SystemTimes times;
    int cpu = -1;  // -1 for the machine's "cpu" line
};
std::vector<StatTimes> parse_proc_stat(std::string_view text, long ticks_per_second);

HalResult<MemoryStatus> read_memory_status(const LinuxRoots& roots);
HalResult<SystemTimes> read_system_times(const LinuxRoots& roots);
HalResult<std::vector<CoreCounters>> read_per_core_counters(const LinuxRoots& roots);

}  // namespace mirabex::hal::linux_backend
