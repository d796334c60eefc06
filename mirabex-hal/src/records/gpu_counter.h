// The GPU engine counter query: kept open for the whole process behind one lock, because the
// counter only has values from its second collection on. The PDH calls go through a port.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>

#include "mirabex/hal/error.h"

namespace mirabex::hal::records {

inline constexpr std::uint32_t pdh_more_data = 0x800007D2;
inline constexpr std::uint32_t pdh_fmt_double = 0x200;
// PDH_FMT_COUNTERVALUE_ITEM_W: name pointer, CStatus at 8, double at 16.
inline constexpr std::size_t pdh_item_size = 24;
inline constexpr std::u16string_view gpu_counter_path = u"\\GPU Engine(*)\\Utilization Percentage";

// The five PDH functions, with handles as integers. Every status is a PDH_STATUS.
class PdhPort {
public:
    virtual ~PdhPort() = default;
    virtual std::uint32_t open_query(std::uintptr_t& query) = 0;
    virtual std::uint32_t add_english_counter(std::uintptr_t query, std::u16string_view path,
                                              std::uintptr_t& counter) = 0;
    virtual std::uint32_t collect_query_data(std::uintptr_t query) = 0;
    virtual std::uint32_t get_formatted_counter_array(std::uintptr_t counter, std::uint32_t format,
                                                      std::uint32_t& buffer_size, std::uint32_t& item_count,
                                                      std::uint8_t* buffer) = 0;
    virtual void close_query(std::uintptr_t query) = 0;
};

// Sums the usable items per engine type (the text after the last "engtype_" of the instance
// name) and returns the busiest type's sum, within 0 to 100.
HalResult<double> busiest_engine_load(std::span<const std::uint8_t> items, std::uint32_t item_count);

class GpuEngineCounter {
public:
    explicit GpuEngineCounter(PdhPort& port) : port_(port) {}
    GpuEngineCounter(const GpuEngineCounter&) = delete;
    GpuEngineCounter& operator=(const GpuEngineCounter&) = delete;

    // First call: opens the query and takes the baseline (an Unavailable error); later calls
    // collect and read. A call that ends by an exception poisons every later one.
    HalResult<double> read();

private:
    struct Query {
        std::uintptr_t query = 0;
        std::uintptr_t counter = 0;
    };
    HalResult<double> open_with_baseline();
    HalResult<double> read_values(const Query& open);

    PdhPort& port_;
    std::mutex mutex_;
    bool poisoned_ = false;
    std::optional<Query> query_;
};

}  // namespace mirabex::hal::records
