/*
 * Builds the BIOS and profile sections, mostly in both languages, and compares their rows and
 * notes as whole values. A small catalog made in memory goes through build_bios_catalog_rows, and
 * its row and note then pass to build_bios_section_rows, which puts them behind the two identity
 * rows. The profile tests feed profiles made in memory, an empty list, a failed load and one
 * fixture. The expected rows for the latest release repeat the catalog's values by hand, so the
 * two have to be changed together.
 */
#include "health/bios_profile_sections.h"

#include <gtest/gtest.h>

#include "support/health_fixtures.h"

using namespace mirabex;
using namespace mirabex::ui;

namespace {

// Two entries cover the two shapes that matter, one with releases and one without. Release 1.57 is
// both the last in its list and the newest by date, so the tests hold whichever of the two
// decides.
hal::Catalog test_catalog() {
    hal::Catalog catalog;
    catalog.schema_version = 1;
    catalog.updated = "2026-10-23";
    catalog.entries.push_back({"ThinkPad X1 Nano Gen 1", {"20UN", "20UQ"}, {"ThinkPad X1 Nano"}, "notes de version",
                               {{"1.55", "N2TET77W", "2023-02-15"}, {"1.57", "N2TET79W", "2023-05-26"}}});
    // This entry is found by its MTM yet has nothing to compare with, so it must read like a
    // machine the catalog does not know.
    catalog.entries.push_back({"ThinkPad sans version", {"21AA"}, {}, "notes de version", {}});
    return catalog;
}

// The value joins version, identifier and release date; the last field carries the date of the
// catalog itself, which is a different one.
const DiagnosticRow kLatestFr{"Dernière version publiée", "1.57 (N2TET79W), 2023-05-26", "Catalogue local · 2026-10-23"};
const DiagnosticRow kLatestEn{"Latest published version", "1.57 (N2TET79W), 2023-05-26", "Local catalog · 2026-10-23"};

TEST(BiosCatalogRows, VerdictOverTheCatalog) {
    const hal::Catalog catalog = test_catalog();
    using O = std::optional<std::string>;
    struct Case {
        const char* name;
        const hal::Catalog* catalog;
        // Optional, so that a reading that is absent and one made of blanks can be tested as
        // separate inputs; both end in the same note.
        O mtm, model, version;
        // The row depends on the catalog alone. It is missing when no release is known, but stays
        // when the installed version cannot be read, because the latest release can still be
        // shown.
        bool has_row;
        std::string french_note, english_note;
    };
    // The comparison trims and ignores case: "  n2tet79w \t" equals N2TET79W and counts as up to
    // date. N2TET77W is listed but older, so an update is offered. N2TET99W is in no release, so
    // the note only asks for a comparison and does not call it outdated. The version made of
    // spaces includes a no-break space, which must be trimmed like the others.
    const Case cases[] = {
        {"catalog not loaded", nullptr, "20UN", O{}, "N2TET79W", false,
         "Aucune version publiée au catalogue pour ce modèle : comparaison impossible.",
         "No published version in the catalog for this model: comparison impossible."},
        {"machine not in the catalog", &catalog, "20XY", "ThinkPad T14", "N2TET79W", false,
         "Aucune version publiée au catalogue pour ce modèle : comparaison impossible.",
         "No published version in the catalog for this model: comparison impossible."},
        {"entry without release", &catalog, "21AA", O{}, "N2TET79W", false,
         "Aucune version publiée au catalogue pour ce modèle : comparaison impossible.",
         "No published version in the catalog for this model: comparison impossible."},
        {"latest, other case and spaces", &catalog, "20un", O{}, "  n2tet79w \t", true,
         "BIOS à jour : 1.57 (N2TET79W), 2023-05-26 est la dernière version publiée par Lenovo.",
         "BIOS up to date: 1.57 (N2TET79W), 2023-05-26 is the latest version published by Lenovo."},
        {"outdated, found by the model name", &catalog, O{}, "thinkpad x1 nano gen 1", "N2TET77W", true,
         "Mise à jour disponible : 1.57 (N2TET79W), 2023-05-26. Vérifiez la page Lenovo du modèle avant de flasher.",
         "Update available: 1.57 (N2TET79W), 2023-05-26. Check the Lenovo page for this model before flashing."},
        {"not listed", &catalog, "20UQ", O{}, "N2TET99W", true,
         "Version installée absente du catalogue. Dernière version publiée : 1.57 (N2TET79W), 2023-05-26. Comparez "
         "sur la page Lenovo du modèle.",
         "Installed version is not in the catalog. Latest published version: 1.57 (N2TET79W), 2023-05-26. Compare on "
         "the Lenovo page for this model."},
        {"version made of spaces", &catalog, "20UN", O{}, " \u00a0 ", true,
         "Version BIOS lue dans SMBIOS indisponible : comparaison impossible.",
         "BIOS version read from SMBIOS is unavailable: comparison impossible."},
        {"version absent", &catalog, "20UN", O{}, O{}, true,
         "Version BIOS lue dans SMBIOS indisponible : comparaison impossible.",
         "BIOS version read from SMBIOS is unavailable: comparison impossible."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto fr = build_bios_catalog_rows(UiTexts::french(), c.catalog, c.mtm, c.model, c.version);
        const auto en = build_bios_catalog_rows(UiTexts::english(), c.catalog, c.mtm, c.model, c.version);
        EXPECT_EQ(fr.note, c.french_note);
        EXPECT_EQ(en.note, c.english_note);
        if (c.has_row) {
            EXPECT_EQ(fr.row, kLatestFr);
            EXPECT_EQ(en.row, kLatestEn);
        } else {
            // The row has to be absent, not present with empty fields, since the section would
            // otherwise show a blank line.
            EXPECT_FALSE(fr.row.has_value());
            EXPECT_FALSE(en.row.has_value());
        }
    }
}

TEST(BiosSection, IdentityRowsThenTheCatalogRow) {
    const DiagnosticRow version{"Version BIOS", "LENOVO N2TET79W", "SMBIOS type 0 (BIOS) : Vendor ; SMBIOS type 0 (BIOS) : Version"};
    const DiagnosticRow date{"Date BIOS", "05/26/2023", "SMBIOS type 0 (BIOS) : Release Date"};

    // Row and note are given by hand here, so the assembly is tested apart from the verdict.
    const DiagnosticSection with_catalog = build_bios_section_rows(version, date, {kLatestFr, "note"});
    EXPECT_EQ(with_catalog.rows, (std::vector<DiagnosticRow>{version, date, kLatestFr}));
    EXPECT_EQ(with_catalog.note, "note");

    // A real verdict without a catalog: the section keeps its two identity rows, and the note
    // still explains why there is no third.
    const auto no_catalog = build_bios_catalog_rows(UiTexts::french(), nullptr, "20UN", {}, "N2TET79W");
    const DiagnosticSection without = build_bios_section_rows(version, date, no_catalog);
    EXPECT_EQ(without.rows, (std::vector<DiagnosticRow>{version, date}));
    EXPECT_EQ(without.note, "Aucune version publiée au catalogue pour ce modèle : comparaison impossible.");
}

// Fills the fields that the rows display, along with the schema version. The strings and the list
// are taken by value and moved into the profile.
hal::MachineProfile profile(std::string id, std::string name, hal::ProfileScope scope, std::vector<std::string> mtm) {
    hal::MachineProfile p;
    p.schema_version = 1;
    p.id = std::move(id);
    p.display_name = std::move(name);
    p.scope = scope;
    p.matches.mtm = std::move(mtm);
    return p;
}

TEST(ProfileSection, RowsNoteAndLoadError) {
    using Loaded = hal::HalResult<std::vector<hal::MachineProfile>>;
    // The first profile has no MTM, so its middle text is the scope word alone, "famille"; the
    // second lists two and gives "modèle · MTM 20UN, 20UQ".
    const std::vector<hal::MachineProfile> loaded = {
        profile("thinkpad", "ThinkPad", hal::ProfileScope::family, {}),
        profile("x1-nano", "ThinkPad X1 Nano Gen 1", hal::ProfileScope::model, {"20UN", "20UQ"}),
        profile("x260", "ThinkPad X260", hal::ProfileScope::model, {"20F6"}),
    };
    struct Case {
        const char* name;
        // Holds either a list or an error, which keeps an empty folder apart from a failed load.
        Loaded profiles;
        std::vector<DiagnosticRow> french_rows, english_rows;
        std::string french_note, english_note;
    };
    // An empty list gives one placeholder row and no note, whereas a load error gives no row and
    // puts its text in the note. That text comes from the error and is the same in both languages,
    // unlike the labels around it.
    const Case cases[] = {
        {"three profiles in load order", loaded,
         {{"ThinkPad", "famille", "thinkpad"},
          {"ThinkPad X1 Nano Gen 1", "modèle · MTM 20UN, 20UQ", "x1-nano"},
          {"ThinkPad X260", "modèle · MTM 20F6", "x260"}},
         {{"ThinkPad", "family", "thinkpad"},
          {"ThinkPad X1 Nano Gen 1", "model · MTM 20UN, 20UQ", "x1-nano"},
          {"ThinkPad X260", "model · MTM 20F6", "x260"}},
         "Profils livrés avec le dépôt. Une capacité réglable n'est ajoutée qu'après validation sur matériel ; hors "
         "rétroéclairage clavier, Mirabex reste en lecture seule.",
         "Profiles shipped with the repository. An adjustable capability is added only after validation on hardware; "
         "except for keyboard backlight, Mirabex remains read-only."},
        {"empty folder", std::vector<hal::MachineProfile>{},
         {{"aucun profil chargé", "", ""}},
         {{"no profile loaded", "", ""}},
         "", ""},
        {"load error", Loaded{hal::unavailable("dossier de profils introuvable : profiles")},
         {}, {},
         "ressource non disponible : dossier de profils introuvable : profiles",
         "ressource non disponible : dossier de profils introuvable : profiles"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DiagnosticSection fr = build_profile_rows(UiTexts::french(), c.profiles);
        const DiagnosticSection en = build_profile_rows(UiTexts::english(), c.profiles);
        EXPECT_EQ(fr.rows, c.french_rows);
        EXPECT_EQ(en.rows, c.english_rows);
        EXPECT_EQ(fr.note, c.french_note);
        EXPECT_EQ(en.note, c.english_note);
    }
}

TEST(ProfileSection, ProfileReadFromItsFile) {
    // The same formatting on a profile from the fixtures, so the fields filled by reading are
    // covered as well as those set by hand above.
    EXPECT_EQ(build_profile_row(UiTexts::french(), fixtures::full_profile()),
              (DiagnosticRow{"ThinkPad X1 Nano Gen 1", "modèle · MTM 20UN, 20UQ", "thinkpad-x1-nano-gen1"}));
}

TEST(NoDataSection, OneRowAndNoNote) {
    // The last field and the note are empty strings, while the label and its text follow the
    // language.
    EXPECT_EQ(no_data_section(UiTexts::french()),
              (DiagnosticSection{{{"Donnée", "non disponible sur cette machine", ""}}, ""}));
    EXPECT_EQ(no_data_section(UiTexts::english()),
              (DiagnosticSection{{{"Data", "not available on this machine", ""}}, ""}));
}

}  // namespace
