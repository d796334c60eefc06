// GPU engine load from the "\GPU Engine(*)\Utilization Percentage" counter array.
#include "records/gpu_counter.h"

#include <cmath>
#include <exception>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "mirabex/hal/text.h"
#include "records/little_endian.h"

namespace mirabex::hal::records {

namespace {

// instance_name reads the first 8 bytes of an item as a pointer, which only fits a 64-bit process.
static_assert(sizeof(void*) == 8, "the PDH item layout read here is the 64-bit one");

Failure<HalError> pdh_failure(std::string_view context, std::uint32_t status) {
    return unavailable(std::string(context) + " (PDH " + text::format_status_hex(status) + ")");
}

// The address points at a NUL-terminated UTF-16 string that PDH places in the same buffer as the
// items, so that buffer must still be alive here. A null pointer gives an empty name.
std::string instance_name(std::span<const std::uint8_t> item) {
    const auto address = load_le<std::uint64_t>(item, 0);
    if (address == 0) return {};
    const auto* name = reinterpret_cast<const char16_t*>(static_cast<std::uintptr_t>(address));
    return text::utf16_to_utf8(std::u16string_view(name));
}

// "pid_40_phys_0_eng_3_engtype_3D" gives "3D". Names without the marker give an empty type and are
// all summed together under that key.
std::string_view engine_type(std::string_view name) {
    constexpr std::string_view marker = "engtype_";
    const auto at = name.rfind(marker);
    return at == std::string_view::npos ? std::string_view{} : name.substr(at + marker.size());
}

// Marks the counter poisoned when an exception leaves the call while the lock is held.
class PoisonOnUnwind {
public:
    // The count of exceptions in flight is taken on entry. Comparing against it, rather than
    // against zero, keeps the counter usable when read() is called from a destructor during some
    // other unwinding and returns normally.
    explicit PoisonOnUnwind(bool& poisoned) : poisoned_(poisoned), exceptions_(std::uncaught_exceptions()) {}
    ~PoisonOnUnwind() {
        if (std::uncaught_exceptions() > exceptions_) poisoned_ = true;
    }
    PoisonOnUnwind(const PoisonOnUnwind&) = delete;
    PoisonOnUnwind& operator=(const PoisonOnUnwind&) = delete;

private:
    bool& poisoned_;
    int exceptions_;
};

}  // namespace

HalResult<double> busiest_engine_load(std::span<const std::uint8_t> items, std::uint32_t item_count) {
    // PDH's count is limited to the whole items in the span, so subspan cannot run past its end.
    const std::size_t count = std::min<std::size_t>(item_count, items.size() / pdh_item_size);
    std::map<std::string, double, std::less<>> sums;
    bool used = false;
    for (std::size_t i = 0; i < count; ++i) {
        const auto item = items.subspan(i * pdh_item_size, pdh_item_size);
        // 0 is valid data, 1 new data; anything else is no reading.
        if (load_le<std::uint32_t>(item, 8) > 1) continue;
        const std::string name = instance_name(item);
        // Instances of one type add up across processes: 3D at 30 and 25 gives 55, which beats a
        // single video engine at 40.
        sums[std::string(engine_type(name))] += load_le<double>(item, 16);
        used = true;
    }
    if (!used) return unavailable("aucun moteur GPU actif");
    std::optional<double> busiest;
    for (const auto& [type, sum] : sums) {
        // A not-a-number sum taken as the first candidate would never be replaced, since comparing
        // with it is always false.
        if (std::isnan(sum)) continue;
        if (!busiest || sum > *busiest) busiest = sum;
    }
    // Only not-a-number sums: there is no load to report.
    if (!busiest) return unavailable("aucun moteur GPU actif");
    // Summing can pass 100, as with three 3D items at 50 each, so the result is clamped.
    return std::min(std::max(*busiest, 0.0), 100.0);
}

HalResult<double> GpuEngineCounter::read() {
    // The lock is declared before the guard and so destroyed after it: the poisoned flag is
    // written while the mutex is still held.
    std::lock_guard lock(mutex_);
    if (poisoned_) return denied("verrou du compteur GPU empoisonné");
    PoisonOnUnwind guard(poisoned_);
    if (!query_) return open_with_baseline();
    return read_values(*query_);
}

// The query is stored only once opening, adding the counter and collecting have all succeeded.
// Each failure after opening closes the handle, and the next read() starts again from scratch.
HalResult<double> GpuEngineCounter::open_with_baseline() {
    Query open;
    if (const auto status = port_.open_query(open.query); status != 0)
        return pdh_failure("ouverture de la requête GPU", status);
    if (const auto status = port_.add_english_counter(open.query, gpu_counter_path, open.counter); status != 0) {
        port_.close_query(open.query);
        return pdh_failure("compteur GPU indisponible", status);
    }
    if (const auto status = port_.collect_query_data(open.query); status != 0) {
        port_.close_query(open.query);
        return pdh_failure("relevé GPU de référence", status);
    }
    query_ = open;
    return unavailable("premier relevé GPU : valeur de référence en cours");
}

HalResult<double> GpuEngineCounter::read_values(const Query& open) {
    if (const auto status = port_.collect_query_data(open.query); status != 0) return pdh_failure("lecture GPU", status);
    std::uint32_t size = 0;
    std::uint32_t count = 0;
    // Sizing call: with a null buffer and zero size, PDH answers pdh_more_data and sets the bytes
    // needed, names included.
    if (const auto status = port_.get_formatted_counter_array(open.counter, pdh_fmt_double, size, count, nullptr);
        status != pdh_more_data)
        return pdh_failure("relevé GPU", status);
    // Rounded up to whole items, with at least one so the buffer is never empty: 100 bytes become
    // 5 items, or 120 bytes.
    const std::size_t n = std::max<std::size_t>(1, (static_cast<std::size_t>(size) + pdh_item_size - 1) / pdh_item_size);
    std::vector<std::uint8_t> items(n * pdh_item_size, 0);
    size = items.size() > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                                    : static_cast<std::uint32_t>(items.size());
    // Both size and count are passed by reference and were changed by the sizing call, so they are
    // set again before the filling call.
    count = 0;
    if (const auto status = port_.get_formatted_counter_array(open.counter, pdh_fmt_double, size, count, items.data());
        status != 0)
        return pdh_failure("relevé GPU", status);
    // Decoded while `items` is alive, because the item names point into it.
    return busiest_engine_load(items, count);
}

}  // namespace mirabex::hal::records
