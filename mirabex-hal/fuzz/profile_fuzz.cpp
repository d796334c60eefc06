// Random machine profile and catalog texts: the readers must never crash, and whatever reads
// must pass its own validation when parse says so.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "mirabex/hal/catalog.h"
#include "mirabex/hal/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = mirabex::hal::parse_machine_profile(text);
    if (parsed) {
        if (!mirabex::hal::validate_machine_profile(*parsed)) std::abort();
    } else if (parsed.error().text().empty()) {
        std::abort();
    }
    auto catalog = mirabex::hal::load_bios_catalog(text);
    if (!catalog && catalog.error().text().empty()) std::abort();
    return 0;
}
