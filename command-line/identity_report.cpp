// Prints this machine's SMBIOS identity as JSON, or the error that prevents reading it.
#include <cstdio>
#include <nlohmann/json.hpp>

#include "mirabex/hal/identity.h"
#include "mirabex/hal/native.h"

namespace {

// An absent value becomes JSON null rather than a missing key, so the six keys are printed
// whatever the machine leaves out.
nlohmann::ordered_json optional_text(const std::optional<std::string>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

}  // namespace

int main() {
    mirabex::hal::NativeFirmwareTableSource source;
    auto identity = mirabex::hal::read_machine_identity(source);
    // On failure only stderr is written, so stdout holds a whole document or nothing.
    if (!identity) {
        std::fprintf(stderr, "erreur : %s\n", mirabex::hal::hal_error_display(identity.error()).c_str());
        return 1;
    }
    nlohmann::ordered_json out;
    out["manufacturer"] = optional_text(identity->manufacturer);
    out["mtm"] = optional_text(identity->mtm);
    out["display_name"] = optional_text(identity->display_name);
    out["bios_vendor"] = optional_text(identity->smbios.bios_vendor);
    out["bios_version"] = optional_text(identity->smbios.bios_version);
    out["bios_release_date"] = optional_text(identity->smbios.bios_release_date);
    // Invalid UTF-8 comes out as U+FFFD; the default handler would throw, and nothing here catches
    // it. puts adds the final line feed.
    std::puts(out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    return 0;
}
