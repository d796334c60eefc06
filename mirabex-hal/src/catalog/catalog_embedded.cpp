// The catalog text compiled into the library (kept apart so programs that never show it drop it).
#include "mirabex/hal/catalog.h"

namespace mirabex::embedded {
std::string_view bios_catalog_toml();
}

namespace mirabex::hal {

std::string_view embedded_bios_catalog() { return embedded::bios_catalog_toml(); }

}  // namespace mirabex::hal
