// The fixture tree a privileged run refuses on Linux: the backend's own check of MIRABEX_LINUX_ROOT.
#include <cstdlib>

#include "mirabex/hal/roots.h"
#include "platform.h"

namespace mirabex::cli {

std::optional<RefusedFixtureRoot> refused_fixture_root() {
    std::string reason;
    if (hal::linux_backend::fixture_root(&reason) || reason.empty()) return std::nullopt;
    const char* tree = std::getenv("MIRABEX_LINUX_ROOT");
    return RefusedFixtureRoot{"MIRABEX_LINUX_ROOT", tree != nullptr ? tree : "", std::move(reason)};
}

}  // namespace mirabex::cli
