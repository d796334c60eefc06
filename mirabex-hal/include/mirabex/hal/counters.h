// Processor times and physical memory, as the provider's first three operations read them.
#pragma once

#include <cstdint>
#include <optional>

namespace mirabex::hal {

struct MemoryStatus {
    std::uint64_t total_bytes = 0;
    std::uint64_t available_bytes = 0;
    friend bool operator==(const MemoryStatus&, const MemoryStatus&) = default;
};

// Cumulative since start, in 100-ns units; kernel includes idle.
struct SystemTimes {
    std::uint64_t idle = 0;
    std::uint64_t kernel = 0;
    std::uint64_t user = 0;
    friend bool operator==(const SystemTimes&, const SystemTimes&) = default;
};

struct CoreCounters {
    std::optional<std::uint32_t> current_mhz;
    std::uint64_t idle = 0;
    std::uint64_t kernel = 0;
    std::uint64_t user = 0;
    friend bool operator==(const CoreCounters&, const CoreCounters&) = default;
};

}  // namespace mirabex::hal
