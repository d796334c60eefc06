#include "health/bios_profile_sections.h"

#include <fmt/format.h>

#include "health/text_fill.h"
#include "mirabex/hal/text.h"

namespace mirabex::ui {

namespace {

constexpr std::size_t kLatestLabel = 46;
constexpr std::size_t kLocalCatalog = 47;
constexpr std::size_t kUpToDateNote = 48;
constexpr std::size_t kOutdatedNote = 49;
constexpr std::size_t kNotListedNote = 50;
constexpr std::size_t kNoCatalogEntryNote = 51;
constexpr std::size_t kNoBiosVersionNote = 52;
constexpr std::size_t kNoProfileLoaded = 90;
constexpr std::size_t kProfilesNote = 91;
constexpr std::size_t kModelScope = 92;
constexpr std::size_t kFamilyScope = 93;

}  // namespace

BiosCatalogRows build_bios_catalog_rows(const UiTexts& texts, const hal::Catalog* catalog,
                                        const std::optional<std::string>& mtm,
                                        const std::optional<std::string>& model,
                                        const std::optional<std::string>& bios_version) {
    const hal::CatalogEntry* entry = catalog ? hal::find_catalog_entry(*catalog, mtm, model) : nullptr;
    if (entry == nullptr || entry->releases.empty()) return {std::nullopt, std::string(texts[kNoCatalogEntryNote])};

    const hal::Release& latest = entry->releases.back();
    const std::string latest_text = fmt::format("{} ({}), {}", latest.version, latest.bios_id, latest.date);
    BiosCatalogRows out;
    out.row = DiagnosticRow{std::string(texts[kLatestLabel]), latest_text,
                            fmt::format("{} · {}", texts[kLocalCatalog], catalog->updated)};

    const std::string_view installed = bios_version ? text::trim(*bios_version) : std::string_view{};
    if (installed.empty()) {
        out.note = std::string(texts[kNoBiosVersionNote]);
        return out;
    }
    std::size_t note = kNotListedNote;
    switch (hal::bios_release_status(*entry, installed)) {
        case hal::BiosReleaseStatus::Latest: note = kUpToDateNote; break;
        case hal::BiosReleaseStatus::Outdated: note = kOutdatedNote; break;
        case hal::BiosReleaseStatus::NotListed: note = kNotListedNote; break;
    }
    out.note = fill_template(texts[note], latest_text);
    return out;
}

DiagnosticSection build_bios_section_rows(DiagnosticRow version_row, DiagnosticRow date_row,
                                          BiosCatalogRows catalog) {
    DiagnosticSection section;
    section.rows.reserve(3);
    section.rows.push_back(std::move(version_row));
    section.rows.push_back(std::move(date_row));
    if (catalog.row) section.rows.push_back(std::move(*catalog.row));
    section.note = std::move(catalog.note);
    return section;
}

DiagnosticSection build_profile_rows(const UiTexts& texts,
                                     const hal::HalResult<std::vector<hal::MachineProfile>>& profiles) {
    DiagnosticSection section;
    if (!profiles) {
        section.note = hal::hal_error_display(profiles.error());
        return section;
    }
    if (profiles->empty()) {
        section.rows.push_back({std::string(texts[kNoProfileLoaded]), {}, {}});
        return section;
    }
    section.rows.reserve(profiles->size());
    for (const hal::MachineProfile& profile : *profiles) section.rows.push_back(build_profile_row(texts, profile));
    section.note = std::string(texts[kProfilesNote]);
    return section;
}

DiagnosticRow build_profile_row(const UiTexts& texts, const hal::MachineProfile& profile) {
    const std::string_view scope = texts[profile.scope == hal::ProfileScope::family ? kFamilyScope : kModelScope];
    std::string value(scope);
    if (!profile.matches.mtm.empty()) value = fmt::format("{} · MTM {}", scope, fmt::join(profile.matches.mtm, ", "));
    return {profile.display_name, std::move(value), profile.id};
}

}  // namespace mirabex::ui
