// Loading every machine profile of a folder, in the order resolution tries them.
#pragma once

#include <string>
#include <vector>

#include "mirabex/hal/error.h"
#include "mirabex/hal/profile.h"

namespace mirabex::hal {

// Every file of `folder` whose extension is exactly "toml", sorted by name, read and validated.
// Either all of them or the first failure: a system error as it comes (listing, opening or
// reading), an Invalid error for a file that is not UTF-8, or an Invalid error whose message is
// "<path> : <ProfileError text>".
HalResult<std::vector<MachineProfile>> load_machine_profiles(const std::string& folder);

}  // namespace mirabex::hal
