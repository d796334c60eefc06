// Random machine profile and catalog texts: the readers must never crash; a profile refused by a
// rule must read, and break that rule; and what a profile or the catalog declares must be found
// again by the lookups from a machine that shows it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "mirabex/hal/catalog.h"
#include "mirabex/hal/identity.h"
#include "mirabex/hal/profile.h"
#include "mirabex/hal/profile_resolution.h"
#include "mirabex/hal/text.h"

namespace {

using namespace mirabex::hal;

void check(bool holds) {
    if (!holds) std::abort();
}

// The machine that a profile describes, as its SMBIOS strings would show it.
void check_resolution(const MachineProfile& profile) {
    const std::span<const MachineProfile> profiles(&profile, 1);
    if (profile.scope == ProfileScope::model) {
        for (const std::string& mtm : profile.matches.mtm) {
            // Machine types begin with a digit; validation takes any four letters or digits.
            if (mtm.empty() || mtm[0] < '0' || mtm[0] > '9') continue;
            SmbiosRecord record;
            record.system_manufacturer = "LENOVO";
            record.system_product_name = mtm + "CTO1WW";
            const ProfileMatch match = resolve_machine_profile(build_machine_identity(record), profiles);
            check(match.resolution == ProfileResolution::exact && match.profile == &profile);
        }
    } else {
        for (const std::string& fragment : profile.matches.version_contains) {
            SmbiosRecord record;
            record.system_manufacturer = "LENOVO";
            record.system_version = "Lenovo " + fragment + " Gen 1";
            const ProfileMatch match = resolve_machine_profile(build_machine_identity(record), profiles);
            check(match.resolution == ProfileResolution::family && match.profile == &profile);
        }
    }
}

void check_catalog_lookup(const Catalog& catalog) {
    for (const CatalogEntry& entry : catalog.entries) {
        for (const std::string& mtm : entry.mtm) {
            if (mtm.empty() || mirabex::text::trim(mtm) != mtm) continue;
            const CatalogEntry* found = find_catalog_entry(catalog, mtm, std::nullopt);
            check(found != nullptr);
            bool lists_it = false;
            for (const std::string& candidate : found->mtm) lists_it = lists_it || mirabex::text::ascii_iequals(candidate, mtm);
            check(lists_it);
        }
        if (!entry.releases.empty()) {
            // The last release is the latest unless the same identifier also stands earlier.
            const std::string& latest = entry.releases.back().bios_id;
            const BiosReleaseStatus status = bios_release_status(entry, latest);
            check(status != BiosReleaseStatus::NotListed || mirabex::text::trim(latest) != latest);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = parse_machine_profile(text);
    if (parsed) {
        check_resolution(*parsed);
    } else if (!std::holds_alternative<ProfileError::Toml>(parsed.error().value)) {
        // Refused by a rule: the text reads, and validation gives that very fault.
        auto read = read_machine_profile(text);
        check(read.ok());
        auto valid = validate_machine_profile(*read);
        check(!valid.ok() && valid.error().text() == parsed.error().text());
    }
    if (!parsed) check(!parsed.error().text().empty());

    auto catalog = load_bios_catalog(text);
    if (catalog) check_catalog_lookup(*catalog);
    else check(!catalog.error().text().empty());
    return 0;
}
