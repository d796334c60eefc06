// Feeds arbitrary bytes to the record readers. Whatever they accept must be JSON that an
// independent parser accepts too, and a report that reads must read the same a second time.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "mirabex/hal/keyboard_json.h"
#include "mirabex/hal/system_report.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto report = mirabex::hal::SystemReport::from_json(text);
    if (report.ok()) {
        if (!nlohmann::json::accept(text)) std::abort();
        const auto again = mirabex::hal::SystemReport::from_json(text);
        if (!again.ok() || !(*again == *report)) std::abort();
    }
    const auto keyboard = mirabex::hal::read_keyboard_json(text);
    if (keyboard.ok() && !nlohmann::json::accept(text)) std::abort();
    (void)mirabex::hal::interpret_keyboard_reply(text, "write");
    return 0;
}
