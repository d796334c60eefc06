// Per-processor times and frequencies from the raw Windows records.
#include "records/counter_records.h"

#include <algorithm>

#include "mirabex/hal/text.h"
#include "records/little_endian.h"

namespace mirabex::hal::records {

namespace {

// Windows keeps these signed; a value below 1 is treated as no time at all.
std::uint64_t non_negative(std::int64_t value) { return value > 0 ? static_cast<std::uint64_t>(value) : 0; }

}  // namespace

// A partial record at the end is dropped: 100 bytes hold two records of 48. Less than one record
// is an error, so a successful count is at least 1.
HalResult<std::size_t> performance_record_count(std::uint64_t returned_length) {
    if (returned_length < performance_record_size) return unavailable("aucun cœur logique rapporté");
    return std::min<std::uint64_t>(returned_length / performance_record_size, max_logical_processors);
}

std::vector<CoreCounters> decode_core_counters(std::span<const std::uint8_t> performance, std::size_t count,
                                               std::span<const std::uint8_t> power) {
    // `count` is limited to the whole records the span holds, which keeps each load_le below
    // within bounds.
    count = std::min(count, performance.size() / performance_record_size);
    const std::size_t power_count = power.size() / power_record_size;
    std::vector<CoreCounters> cores;
    cores.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = i * performance_record_size;
        CoreCounters core;
        // Idle, kernel and user times are consecutive 8-byte fields at offsets 0, 8 and 16 of the
        // record; record 2 therefore starts at byte 96 and its user time is at 112.
        core.idle = non_negative(load_le<std::int64_t>(performance, at));
        core.kernel = non_negative(load_le<std::int64_t>(performance, at + 8));
        core.user = non_negative(load_le<std::int64_t>(performance, at + 16));
        // Fewer power records than performance records is accepted: the remaining cores keep their
        // times and simply have no frequency.
        if (i < power_count) {
            const auto mhz = load_le<std::uint32_t>(power, i * power_record_size + 8);
            // A reported 0 MHz is left absent rather than passed on as a real frequency.
            if (mhz != 0) core.current_mhz = mhz;
        }
        cores.push_back(core);
    }
    return cores;
}

HalError per_core_query_failed(std::int32_t status) {
    return HalError::unavailable("compteurs par cœur indisponibles (NTSTATUS " +
                                 text::format_status_hex(static_cast<std::uint32_t>(status)) + ")");
}

}  // namespace mirabex::hal::records
