// Finding this machine's catalog entry and where its BIOS stands among the published releases.
#include "mirabex/hal/catalog.h"
#include "mirabex/hal/text.h"

namespace mirabex::hal {

// Matches a machine to a catalog entry, by MTM first and by name fragment only when no MTM
// matches, then places a BIOS id among that entry's releases. The entry returned points into the
// caller's catalog, which must outlive it.
const CatalogEntry* find_catalog_entry(const Catalog& catalog, const std::optional<std::string>& mtm,
                                       const std::optional<std::string>& model_name) {
    if (mtm) {
        const std::string_view wanted = text::trim(*mtm);
        if (!wanted.empty()) {
            for (const CatalogEntry& entry : catalog.entries) {
                for (const std::string& candidate : entry.mtm) {
                    if (text::ascii_iequals(candidate, wanted)) return &entry;
                }
            }
        }
    }
    if (!model_name) return nullptr;
    const std::string name = text::ascii_uppercase(*model_name);
    for (const CatalogEntry& entry : catalog.entries) {
        for (const std::string& fragment : entry.model_contains) {
            if (name.find(text::ascii_uppercase(fragment)) != std::string::npos) return &entry;
        }
    }
    return nullptr;
}

BiosReleaseStatus bios_release_status(const CatalogEntry& entry, std::string_view bios_id) {
    const std::string_view wanted = text::trim(bios_id);
    for (std::size_t i = 0; i < entry.releases.size(); ++i) {
        if (text::ascii_iequals(entry.releases[i].bios_id, wanted)) {
            // Position alone decides, so the list must run from oldest to newest: of three
            // releases, index 2 is Latest, while 0 and 1 are Outdated.
            return i + 1 == entry.releases.size() ? BiosReleaseStatus::Latest : BiosReleaseStatus::Outdated;
        }
    }
    return BiosReleaseStatus::NotListed;
}

}  // namespace mirabex::hal
