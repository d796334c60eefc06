/*
 * Tests the BIOS catalog from its TOML text to the answers drawn from it. The embedded catalog is
 * loaded and checked against known entries, and small hand-written texts then go through the
 * loader to pin what it accepts and the exact wording and position of its errors. Lookups go from
 * a machine type or model name to an entry, and from that entry and a BIOS identifier to a release
 * status. The status depends on the order of the releases, oldest first, so that order is part of
 * the data's contract.
 */
#include "mirabex/hal/catalog.h"

#include <gtest/gtest.h>

namespace mirabex::hal {
namespace {

// Loaded once, on first use, and kept for the rest of the run, so references and pointers into it
// stay valid between tests. A load failure aborts the program, since a function returning a
// reference cannot report it.
const Catalog& embedded() {
    static const Catalog catalog = [] {
        auto loaded = load_bios_catalog(embedded_bios_catalog());
        if (!loaded) std::abort();
        return *loaded;
    }();
    return catalog;
}

TEST(EmbeddedCatalog, LoadsTwoEntriesOldestReleaseFirst) {
    auto loaded = load_bios_catalog(embedded_bios_catalog());
    ASSERT_TRUE(loaded) << loaded.error().text();
    EXPECT_EQ(loaded->updated, "2026-10-23");
    // Fatal because the lines below index both entries.
    ASSERT_EQ(loaded->entries.size(), 2u);
    const CatalogEntry& x260 = loaded->entries[0];
    EXPECT_EQ(x260.model, "ThinkPad X260");
    EXPECT_EQ(x260.mtm, std::vector<std::string>{"20F6"});
    EXPECT_EQ(x260.releases.size(), 10u);
    EXPECT_EQ(x260.releases.front(), (Release{"1.38", "R02ET65W", "2018-05-21"}));
    EXPECT_EQ(x260.releases.back(), (Release{"1.47", "R02ET74W", "2021-01-14"}));
    const CatalogEntry& nano = loaded->entries[1];
    EXPECT_EQ(nano.mtm, (std::vector<std::string>{"20UN", "20UQ"}));
    EXPECT_EQ(nano.releases.size(), 12u);
    EXPECT_EQ(nano.releases.back(), (Release{"1.57", "N2TET79W", "2023-05-26"}));
    // Sources must be plain descriptions: a URL scheme separator in one is refused.
    for (const CatalogEntry& entry : loaded->entries) EXPECT_EQ(entry.source.find("://"), std::string::npos);
}

TEST(LoadBiosCatalog, ReadingAndValidation) {
    const std::string top = "schema_version = 1\nupdated = \"2024-01-01\"\n";
    const std::string release = "releases = [{ version = \"1.0\", bios_id = \"A1\", date = \"2020-01-01\" }]\n";
    struct Case {
        std::string text;
        std::string error;  // the whole text, or its start for reader faults; empty when it loads
    } cases[] = {
        {top, ""},
        {top + "[[entries]]\nmodel = \"\"\nmtm = [\"\"]\nsource = \"notes\"\n" + release, ""},
        {top + "[[entries]]\nmodel = \"M\"\nmodel_contains = [\"M\"]\nsource = \"notes\"\n"
                   "releases = [[\"\", \"A1\", \"2020\"]]\n",
         ""},
        {top + "entries = [[\"M\", [\"20F6\"], [], \"notes\", [[\"1\", \"A\", \"d\"]]]]\n", ""},
        {"schema_version = 2\nupdated = \" \"\n", "version de schéma 2 non supportée (attendu 1)"},
        {"schema_version = -1\nupdated = \"x\"\n", "TOML invalide : ligne 1, colonne 18 : invalid value: integer `-1`"},
        {"schema_version = 1.0\nupdated = \"x\"\n", "TOML invalide : ligne 1, colonne 18 : invalid type: floating point"},
        {"schema_version = 1\n", "TOML invalide : ligne 1, colonne 1 : missing field `updated`"},
        {"schema_version = 1\nupdated = \"   \"\n", "catalogue invalide : date de mise à jour absente"},
        {"schema_version = 1\nupdated = 2024-01-01\n", "TOML invalide : ligne 2, colonne 11 : invalid type: map, expected a string"},
        {top + "[[entries]]\nmodel = \"M\"\nmtm = [\"20F6\"]\nsource = \" \"\nreleases = []\n",
         "catalogue invalide : « M » : aucune version publiée"},
        {top + "[[entries]]\nmodel = \"M\"\nmtm = [\"20F6\"]\nsource = \"\\t\"\n" + release,
         "catalogue invalide : « M » : source absente"},
        {top + "[[entries]]\nmodel = \"M\"\nsource = \"notes\"\n" + release,
         "catalogue invalide : « M » : aucun critère de correspondance"},
        {top + "[[entries]]\nmodel = \"M\"\nmtm = [\"20F6\"]\nsource = \"notes\"\n"
                   "releases = [{ version = \"\", bios_id = \"A\", date = \"d\" }, { version = \"2\", bios_id = \" \", date = \"d\" }]\n",
         "catalogue invalide : « M » : version publiée incomplète"},
        {top + "[[entries]]\nmodel = \"M\"\nmtm = [\"20F6\"]\nsource = \"notes\"\n"
                   "releases = [{ version = \"1\", bios_id = \"A\", date = \"\" }]\n",
         "catalogue invalide : « M » : version publiée incomplète"},
        {top + "[[entries]]\nmodel = \"First\"\nmtm = [\"20F6\"]\nsource = \"notes\"\n" + release +
             "[[entries]]\nmodel = \"Second\"\nmtm = [\"20F7\"]\nsource = \"\"\n" + release,
         "catalogue invalide : « Second » : source absente"},
        {top + "[[entries]]\nModel = \"M\"\n", "TOML invalide : ligne 4, colonne 1 : unknown field `Model`, expected one of "
                                                "`model`, `mtm`, `model_contains`, `source`, `releases`"},
        {top + "[[entries]]\nmodel = \"M\"\nnotes = \"\"\n", "TOML invalide : ligne 5, colonne 1 : unknown field `notes`"},
        {top + "[[entries]]\nmodel = \"M\"\nmtm = [\"20F6\"]\nreleases = []\n",
         "TOML invalide : ligne 3, colonne 1 : missing field `source`"},
        {top + "entries = [[\"M\", [\"20F6\"]]]\n", "TOML invalide : ligne 3, colonne 12 : invalid length 2, expected struct "
                                                    "CatalogEntry with 5 elements"},
        {top + "[[entries]]\nmodel = \"M\"\nmtm = [\"20F6\"]\nsource = \"notes\"\nreleases = [[\"1\", \"A\"]]\n",
         "TOML invalide : ligne 7, colonne 13 : invalid length 2, expected struct Release with 3 elements"},
        {top + "entries = 3\n", "TOML invalide : ligne 3, colonne 11 : invalid type: integer `3`, expected a sequence"},
        {top + "entries = [3]\n", "TOML invalide : ligne 3, colonne 12 : invalid type: integer `3`, expected struct CatalogEntry"},
        {"updated = \"a\"\nupdated = \"b\"\n", "TOML invalide : ligne 2"},
    };
    for (const Case& c : cases) {
        auto loaded = load_bios_catalog(c.text);
        // An empty expected error marks a text that must load.
        if (c.error.empty()) {
            EXPECT_TRUE(loaded) << c.text << "\n" << (loaded ? "" : loaded.error().text());
        } else {
            ASSERT_FALSE(loaded) << c.text;
            // Only the start of the message is compared, so a row may leave out the end of a long
            // reader message. A message shorter than expected still fails.
            EXPECT_EQ(loaded.error().text().substr(0, c.error.size()), c.error) << loaded.error().text();
        }
    }
    auto loaded = load_bios_catalog(top);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->entries.empty());
    auto versioned = load_bios_catalog("schema_version = 2\nupdated = \"x\"\n");
    ASSERT_FALSE(versioned);
    // Callers can get the refused version as a number instead of parsing the message. get_if
    // returns null when the error is of another kind, hence the fatal check before the
    // dereference.
    const auto* version = std::get_if<CatalogError::UnsupportedSchemaVersion>(&versioned.error().value);
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->version, 2u);
}

TEST(FindCatalogEntry, MachineTypeFirstThenModelName) {
    using Opt = std::optional<std::string>;
    // The machine type decides when it matches, even against a name that points to the other
    // entry, as in the first two rows. A blank, absent or unknown type falls back to the name.
    // Types must match whole, so 20F finds nothing, whereas names are searched for a contained
    // text without word boundaries: X2600 finds the X260 entry and X26 does not.
    struct Case {
        Opt mtm, name;
        const char* model;  // nullptr for none
    } cases[] = {
        {" 20f6 ", "ThinkPad X1 Nano Gen 1", "ThinkPad X260"},
        {"20UQ", "ThinkPad X260", "ThinkPad X1 Nano Gen 1"},
        {"20un", std::nullopt, "ThinkPad X1 Nano Gen 1"},
        {"  ", "thinkpad x260", "ThinkPad X260"},
        {std::nullopt, "ThinkPad X1 Nano Gen 2", "ThinkPad X1 Nano Gen 1"},
        {"20F7", "LENOVO THINKPAD X260 (20F7)", "ThinkPad X260"},
        {"20F7", std::nullopt, nullptr},
        {std::nullopt, "", nullptr},
        {std::nullopt, std::nullopt, nullptr},
        {"20F", "ThinkPad X26", nullptr},
        {std::nullopt, "ThinkPad X2600", "ThinkPad X260"},
    };
    for (const Case& c : cases) {
        const CatalogEntry* entry = find_catalog_entry(embedded(), c.mtm, c.name);
        // A dash stands for an absent value, which keeps it distinct from an empty string in
        // failure messages.
        const std::string label = c.mtm.value_or("-") + "/" + c.name.value_or("-");
        if (c.model == nullptr) {
            EXPECT_EQ(entry, nullptr) << label;
        } else {
            ASSERT_NE(entry, nullptr) << label;
            EXPECT_EQ(entry->model, c.model) << label;
        }
    }
}

TEST(FindCatalogEntry, EdgeCasesOfTheCatalogTexts) {
    Catalog catalog;
    // Entries are built directly, in the order model, MTMs, name texts, source, releases. They
    // have no releases, which the loader would refuse, but the lookup does not need any.
    catalog.entries.push_back({"Spaced", {"20XW "}, {"Ésprit"}, "s", {}});
    // An empty name text is contained in every name, so this entry catches whatever name the first
    // one does not match.
    catalog.entries.push_back({"Any", {}, {""}, "s", {}});
    // The catalog's own texts are not trimmed; the machine's MTM is.
    EXPECT_EQ(find_catalog_entry(catalog, "20XW", std::nullopt), nullptr);
    // The type still fails to match because of the trailing space in the catalog, so the name "x"
    // decides and reaches the catch-all entry.
    EXPECT_EQ(find_catalog_entry(catalog, "20XW", "x")->model, "Any");
    // Letters outside ASCII compare byte for byte: é is not upper-cased to É.
    EXPECT_EQ(find_catalog_entry(catalog, std::nullopt, "Ésprit 3")->model, "Spaced");
    // The ASCII letters would match after case folding; the accented first letter alone sends this
    // name to the catch-all entry.
    EXPECT_EQ(find_catalog_entry(catalog, std::nullopt, "ésprit 3")->model, "Any");
}

TEST(BiosReleaseStatus, WholeIdentifiersTrimmedAndCaseFolded) {
    const CatalogEntry& x260 = embedded().entries[0];
    // Only the last release of the entry is the latest; any earlier one is outdated. R02ET75W
    // looks newer than the last release, yet it is not listed: nothing is inferred from the
    // digits. Identifiers with a missing or an added part do not match either.
    struct Case {
        const char* id;
        BiosReleaseStatus status;
    } cases[] = {
        {"R02ET74W", BiosReleaseStatus::Latest},
        {"  r02et74w\t", BiosReleaseStatus::Latest},
        {"R02ET70W", BiosReleaseStatus::Outdated},
        {"R02ET65W", BiosReleaseStatus::Outdated},
        {"R02ET75W", BiosReleaseStatus::NotListed},
        {"R02ET74", BiosReleaseStatus::NotListed},
        {"R02ET74W (1.47)", BiosReleaseStatus::NotListed},
        {"", BiosReleaseStatus::NotListed},
    };
    for (const Case& c : cases) EXPECT_EQ(bios_release_status(x260, c.id), c.status) << c.id;

    // Identifier A is both the first and the last release. The first match decides, so it is
    // outdated rather than latest.
    CatalogEntry twice{"M", {"20XW"}, {}, "s", {{"1", "A", "d"}, {"2", "B", "d"}, {"3", "A", "d"}}};
    EXPECT_EQ(bios_release_status(twice, "a"), BiosReleaseStatus::Outdated);
    // An entry without releases has no last element to compare with and must answer before looking
    // for one.
    EXPECT_EQ(bios_release_status(CatalogEntry{}, "A"), BiosReleaseStatus::NotListed);
}

}  // namespace
}  // namespace mirabex::hal
