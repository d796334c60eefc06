// The sections that come from the machine identity, the BIOS catalog and the machine profiles:
// the BIOS page (index 1) and the Profiles page (index 7).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "health/diagnostic_row.h"
#include "mirabex/hal/catalog.h"
#include "mirabex/hal/error.h"
#include "mirabex/hal/profile.h"
#include "texts/ui_texts.h"

namespace mirabex::ui {

// The latest published release of the machine's catalog entry, and how the installed BIOS
// compares with it.
struct BiosCatalogRows {
    std::optional<DiagnosticRow> row;
    std::string note;
    friend bool operator==(const BiosCatalogRows&, const BiosCatalogRows&) = default;
};

// `catalog` is null when the embedded catalog failed to load. The BIOS version is the one
// SMBIOS gives, without the vendor.
BiosCatalogRows build_bios_catalog_rows(const UiTexts& texts, const hal::Catalog* catalog,
                                        const std::optional<std::string>& mtm,
                                        const std::optional<std::string>& model,
                                        const std::optional<std::string>& bios_version);

// The version row, the date row, then the catalog row when there is one.
DiagnosticSection build_bios_section_rows(DiagnosticRow version_row, DiagnosticRow date_row,
                                          BiosCatalogRows catalog);

// One row per loaded profile in load order, or the load error as the note.
DiagnosticSection build_profile_rows(const UiTexts& texts,
                                     const hal::HalResult<std::vector<hal::MachineProfile>>& profiles);
DiagnosticRow build_profile_row(const UiTexts& texts, const hal::MachineProfile& profile);

}  // namespace mirabex::ui
