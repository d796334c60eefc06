/*
 * Turns catalog, BIOS version and machine profile data into display rows and notes, with labels
 * looked up in the texts table. The catalog result is built first as an optional row plus a note,
 * then moved into the section behind the two rows the caller supplies. Profiles take a separate
 * path that ends in one row each. Nothing is kept between calls, and a failed lookup or load ends
 * up as a note.
 */
#include "health/bios_profile_sections.h"

#include <fmt/format.h>

#include "health/text_fill.h"
#include "mirabex/hal/text.h"
#include "texts/ui_text_entries.h"

namespace mirabex::ui {

BiosCatalogRows build_bios_catalog_rows(const UiTexts& texts, const hal::Catalog* catalog,
                                        const std::optional<std::string>& mtm,
                                        const std::optional<std::string>& model,
                                        const std::optional<std::string>& bios_version) {
    // A null catalog, no matching entry and an entry without releases all end in the same note;
    // the empty check also keeps back() below from running on an empty list.
    const hal::CatalogEntry* entry = catalog ? hal::find_catalog_entry(*catalog, mtm, model) : nullptr;
    if (entry == nullptr || entry->releases.empty()) {
        return {std::nullopt, std::string(texts[ui_text::bios_no_catalog_entry_note])};
    }

    // Relies on the catalog listing releases oldest first, since the last one is shown as the
    // latest.
    const hal::Release& latest = entry->releases.back();
    const std::string latest_text = fmt::format("{} ({}), {}", latest.version, latest.bios_id, latest.date);
    BiosCatalogRows out;
    out.row = DiagnosticRow{std::string(texts[ui_text::latest_bios_label]), latest_text,
                            fmt::format("{} · {}", texts[ui_text::local_catalog_source], catalog->updated)};

    // A blank version counts as unreadable; the catalog row set above is still returned.
    const std::string_view installed = bios_version ? text::trim(*bios_version) : std::string_view{};
    if (installed.empty()) {
        out.note = std::string(texts[ui_text::bios_version_unreadable_note]);
        return out;
    }
    std::size_t note = ui_text::bios_not_in_catalog_note;
    switch (hal::bios_release_status(*entry, installed)) {
        case hal::BiosReleaseStatus::Latest: note = ui_text::bios_up_to_date_note; break;
        case hal::BiosReleaseStatus::Outdated: note = ui_text::bios_update_available_note; break;
        case hal::BiosReleaseStatus::NotListed: note = ui_text::bios_not_in_catalog_note; break;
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
    // A failed load gives a note and no rows, while a successful load of nothing gives one
    // label-only row and no note.
    if (!profiles) {
        section.note = hal::hal_error_display(profiles.error());
        return section;
    }
    if (profiles->empty()) {
        section.rows.push_back({std::string(texts[ui_text::no_profile_loaded]), {}, {}});
        return section;
    }
    section.rows.reserve(profiles->size());
    for (const hal::MachineProfile& profile : *profiles) section.rows.push_back(build_profile_row(texts, profile));
    section.note = std::string(texts[ui_text::profiles_note]);
    return section;
}

DiagnosticRow build_profile_row(const UiTexts& texts, const hal::MachineProfile& profile) {
    // Any scope other than family is worded as model.
    const std::string_view scope = texts[profile.scope == hal::ProfileScope::family ? ui_text::profile_scope_family
                                                                                    : ui_text::profile_scope_model];
    std::string value(scope);
    // With two codes A and B the value is the scope text followed by "· MTM A, B"; without codes
    // the scope stands alone.
    if (!profile.matches.mtm.empty()) value = fmt::format("{} · MTM {}", scope, fmt::join(profile.matches.mtm, ", "));
    return {profile.display_name, std::move(value), profile.id};
}

}  // namespace mirabex::ui
