// Decoders of the per-processor records that the Windows counter queries fill in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "mirabex/hal/counters.h"
#include "mirabex/hal/error.h"

namespace mirabex::hal::records {

// SYSTEM_PROCESSOR_PERFORMANCE_INFORMATION and PROCESSOR_POWER_INFORMATION sizes.
inline constexpr std::size_t performance_record_size = 48;
inline constexpr std::size_t power_record_size = 24;
inline constexpr std::size_t max_logical_processors = 256;
inline constexpr std::size_t performance_buffer_size = performance_record_size * max_logical_processors;

// Number of whole performance records in `returned_length` bytes, at most 256.
HalResult<std::size_t> performance_record_count(std::uint64_t returned_length);

// Joins performance record i with power record i, by position. `power` is empty when the
// power query failed: every frequency is then absent.
std::vector<CoreCounters> decode_core_counters(std::span<const std::uint8_t> performance, std::size_t count,
                                               std::span<const std::uint8_t> power);

// "compteurs par cœur indisponibles (NTSTATUS 0x........)".
HalError per_core_query_failed(std::int32_t status);

}  // namespace mirabex::hal::records
