// Windows has no fixture tree: the backend always reads this machine.
#include "platform.h"

namespace mirabex::cli {

std::optional<RefusedFixtureRoot> refused_fixture_root() { return std::nullopt; }

}  // namespace mirabex::cli
