// GPU engine load through the PDH counter query that lives as long as the process.
#include <windows.h>
#include <pdh.h>

#include <string>

#include "mirabex/hal/native.h"
#include "records/gpu_counter.h"

namespace mirabex::hal {

namespace {

// Puts the Win32 PDH calls behind the PdhPort interface, with handles carried as integers and
// statuses as plain 32-bit codes. The GPU reading goes through one GpuEngineCounter built on this
// port, and both are static, so successive reads share them.
class WindowsPdhPort final : public records::PdhPort {
public:
    std::uint32_t open_query(std::uintptr_t& query) override {
        PDH_HQUERY handle = nullptr;
        const PDH_STATUS status = PdhOpenQueryW(nullptr, 0, &handle);
        query = reinterpret_cast<std::uintptr_t>(handle);
        return static_cast<std::uint32_t>(status);
    }
    std::uint32_t add_english_counter(std::uintptr_t query, std::u16string_view path, std::uintptr_t& counter) override {
        // Copies unit by unit, which keeps surrogate pairs because wchar_t is 16 bits on Windows,
        // and supplies the terminator a string_view lacks.
        const std::wstring wide(path.begin(), path.end());
        PDH_HCOUNTER handle = nullptr;
        // The English variant accepts the same path whatever the display language of Windows.
        const PDH_STATUS status = PdhAddEnglishCounterW(reinterpret_cast<PDH_HQUERY>(query), wide.c_str(), 0, &handle);
        counter = reinterpret_cast<std::uintptr_t>(handle);
        return static_cast<std::uint32_t>(status);
    }
    std::uint32_t collect_query_data(std::uintptr_t query) override {
        return static_cast<std::uint32_t>(PdhCollectQueryData(reinterpret_cast<PDH_HQUERY>(query)));
    }
    std::uint32_t get_formatted_counter_array(std::uintptr_t counter, std::uint32_t format, std::uint32_t& buffer_size,
                                              std::uint32_t& item_count, std::uint8_t* buffer) override {
        DWORD size = buffer_size;
        DWORD count = item_count;
        const PDH_STATUS status = PdhGetFormattedCounterArrayW(reinterpret_cast<PDH_HCOUNTER>(counter), format, &size,
                                                               &count, reinterpret_cast<PDH_FMT_COUNTERVALUE_ITEM_W*>(buffer));
        // Written back even on failure: when the buffer is too small, PDH reports the needed size
        // here.
        buffer_size = size;
        item_count = count;
        return static_cast<std::uint32_t>(status);
    }
    void close_query(std::uintptr_t query) override { PdhCloseQuery(reinterpret_cast<PDH_HQUERY>(query)); }
};

// A pdh_item_size that differs from the real structure size stops the build.
static_assert(sizeof(PDH_FMT_COUNTERVALUE_ITEM_W) == records::pdh_item_size);

}  // namespace

HalResult<double> WindowsHardwareProvider::read_gpu_utilization() {
    // The one query of the process; never closed, it lives until the process ends.
    static WindowsPdhPort port;
    // Built on the first call, after the port it is given.
    static records::GpuEngineCounter counter(port);
    return counter.read();
}

}  // namespace mirabex::hal
