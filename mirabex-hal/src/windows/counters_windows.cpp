// Processor times, per-core counters and physical memory.
#include <windows.h>
#include <winternl.h>
#include <powrprof.h>

#include <vector>

#include "mirabex/hal/native.h"
#include "records/counter_records.h"

namespace mirabex::hal {

namespace {

// Reads physical memory, total processor times and per-core counters from Windows. The per-core
// path makes two queries in order: the times give the core count, which then sizes the buffer for
// the frequencies.
std::uint64_t filetime_count(const FILETIME& time) {
    // Joins the two halves into one count of 100 ns units: high 1 and low 0 give 4294967296.
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

}  // namespace

HalResult<MemoryStatus> WindowsHardwareProvider::read_memory_status() {
    MEMORYSTATUSEX status{};
    // Must be set before the call, which fails without it.
    status.dwLength = sizeof status;
    if (GlobalMemoryStatusEx(&status) == 0) return denied("GlobalMemoryStatusEx a échoué");
    return MemoryStatus{status.ullTotalPhys, status.ullAvailPhys};
}

HalResult<SystemTimes> WindowsHardwareProvider::read_system_times() {
    FILETIME idle{}, kernel{}, user{};
    if (GetSystemTimes(&idle, &kernel, &user) == 0) return denied("GetSystemTimes a échoué");
    // Windows includes idle time in the kernel figure, so busy time is kernel plus user minus
    // idle.
    return SystemTimes{filetime_count(idle), filetime_count(kernel), filetime_count(user)};
}

HalResult<std::vector<CoreCounters>> WindowsHardwareProvider::read_per_core_counters() {
    constexpr auto system_processor_performance_information = static_cast<SYSTEM_INFORMATION_CLASS>(8);
    std::vector<std::uint8_t> performance(records::performance_buffer_size, 0);
    ULONG returned = 0;
    const NTSTATUS status = NtQuerySystemInformation(system_processor_performance_information, performance.data(),
                                                     static_cast<ULONG>(performance.size()), &returned);
    if (status < 0) return fail(records::per_core_query_failed(status));
    // The count comes from the bytes actually returned, not from the buffer's fixed size.
    auto count = records::performance_record_count(returned);
    if (!count) return fail(std::move(count).error());

    std::vector<std::uint8_t> power(*count * records::power_record_size, 0);
    const LONG power_status = CallNtPowerInformation(ProcessorInformation, nullptr, 0, power.data(),
                                                     static_cast<ULONG>(power.size()));
    // Without frequencies the times are still worth returning.
    if (power_status < 0) power.clear();
    // An empty `power` tells the decoder that there are no frequencies.
    return records::decode_core_counters(performance, *count, power);
}

}  // namespace mirabex::hal
