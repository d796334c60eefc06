// This process's own program lookup, on the platform's folders and program places.
#include "mirabex/hal/process.h"
#include "mirabex/hal/program_trust.h"

namespace mirabex::hal {

std::optional<std::string> find_program(std::string_view program) {
    const std::string own = executable_folder();
    for (const std::string& folder : program_search_folders()) {
        auto found = find_program(program, {folder});
        if (!found) continue;
        if (folder == own && program_place_fault(*found, ProgramPlace::File, PlaceTrust::SystemAndOwner)) continue;
        return found;
    }
    return std::nullopt;
}

}  // namespace mirabex::hal
