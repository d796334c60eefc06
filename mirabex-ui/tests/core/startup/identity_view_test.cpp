// The identity card of the System page and the summary start-up hands to the exports.
#include "core/startup/identity_view.h"

#include <gtest/gtest.h>

#include "support/fake_machine.h"
#include "texts/ui_text_entries.h"

namespace mirabex::ui {
namespace {

// The expected literals below, such as "inconnu", are French, so they hold only for views built
// from this table.
const UiTexts& fr = UiTexts::french();

// Takes the record by value so a test can write a braced record naming just the fields it needs;
// the others keep their defaults.
hal::MachineIdentity identity_of(hal::SmbiosRecord record) { return hal::build_machine_identity(std::move(record)); }

// The text depends on the version: with only a vendor the card reads "inconnu", yet the source
// still names the vendor's label. With only a version, that version stands alone, and with neither
// the source is empty.
TEST(IdentityView, BiosTextAndSourceFromVendorAndVersion) {
    // Held as std::string so that + can join the two labels in the first row.
    const std::string vendor_label = hal::identity_labels::bios_vendor;
    const std::string version_label = hal::identity_labels::bios_version;
    const struct {
        std::optional<std::string> vendor, version;
        std::string text, source;
    } cases[] = {
        {"LENOVO", "N3HET82W (1.54 )", "LENOVO N3HET82W (1.54 )", vendor_label + " ; " + version_label},
        {std::nullopt, "N3HET82W", "N3HET82W", version_label},
        {"LENOVO", std::nullopt, "inconnu", vendor_label},
        {std::nullopt, std::nullopt, "inconnu", ""},
    };
    for (const auto& c : cases) {
        IdentityView view = initial_identity_view(fr);
        // fill_identity writes into an existing view, so each row starts from a fresh initial one
        // and nothing carries over from the row before.
        fill_identity(view, fr, identity_of({.bios_vendor = c.vendor, .bios_version = c.version}), "windows");
        EXPECT_EQ(view[IdentityView::bios], c.text);
        EXPECT_EQ(view[IdentityView::bios_source], c.source);
        // The summary keeps the raw optionals, not the card's wording: in the vendor-only row the
        // card says "inconnu" while the summary still holds "LENOVO".
        EXPECT_EQ(view.summary.bios_vendor, c.vendor);
        EXPECT_EQ(view.summary.bios_version, c.version);
    }
}

TEST(IdentityView, AbsentValuesReadUnknownWithoutSource) {
    IdentityView view = initial_identity_view(fr);
    fill_identity(view, fr, identity_of({}), "linux");
    for (auto field : {IdentityView::manufacturer, IdentityView::mtm, IdentityView::product_name,
                       IdentityView::bios, IdentityView::bios_date}) {
        EXPECT_EQ(view[field], "inconnu");
    }
    for (auto field : {IdentityView::manufacturer_source, IdentityView::mtm_source, IdentityView::product_name_source,
                       IdentityView::bios_source, IdentityView::bios_date_source}) {
        EXPECT_EQ(view[field], "");
    }
    // The serial number stays an empty optional instead of taking the "inconnu" text of the card
    // fields.
    EXPECT_FALSE(view.serial_number);
    // With no profile matched, a filled view says "none"; the empty string is kept for a view that
    // no reading has reached.
    EXPECT_EQ(view.summary.resolution, "none");
    EXPECT_EQ(view.summary.backend, "linux");
}

TEST(IdentityView, BeforeAnyReadingTheSummaryHasNoWords) {
    const IdentityView view = initial_identity_view(fr);
    EXPECT_EQ(view[IdentityView::machine_profile], fr[ui_text::profile_none]);
    // The data source text is already set here, although the summary's backend is still empty.
    EXPECT_EQ(view[IdentityView::data_source], fr[ui_text::data_source_windows]);
    EXPECT_EQ(view[IdentityView::note], fr[ui_text::read_only_identity_note]);
    EXPECT_EQ(view.summary.resolution, "");
    EXPECT_EQ(view.summary.backend, "");
    EXPECT_FALSE(view.summary.manufacturer);
    EXPECT_TRUE(view.summary.capabilities.empty());
}

// The display name is derived from the id, so "x1" gives "Nom x1" and the card text shows which
// profile was picked.
hal::MachineProfile profile(std::string id, hal::ProfileScope scope, std::vector<std::string> mtm,
                            std::vector<std::string> version_contains) {
    hal::MachineProfile p;
    p.schema_version = 1;
    p.id = id;
    p.display_name = "Nom " + id;
    p.scope = scope;
    p.matches = {std::move(mtm), std::move(version_contains)};
    return p;
}

// Covers the four outcomes from the raw firmware table to the card. In the first row both profiles
// fit the machine and the model one must win; with the family profile alone the result is
// "family". Without profiles, LENOVO gives "probe" and another maker gives "none".
TEST(IdentityView, ProfileResolutionFillsTheCardAndTheSummary) {
    const auto model = profile("x1", hal::ProfileScope::model, {"21HD"}, {});
    const auto family = profile("tp", hal::ProfileScope::family, {}, {"ThinkPad"});
    const struct {
        const char* name;
        std::vector<hal::MachineProfile> profiles;
        std::string manufacturer;
        std::string card, resolution;
        // Both stay empty for "probe" and "none", since no profile was picked to take them from.
        std::optional<std::string> id, scope;
    } cases[] = {
        {"exact", {model, family}, "LENOVO", "profil exact : Nom x1", "exact", "x1", "model"},
        {"family", {family}, "LENOVO", "profil de famille : Nom tp", "family", "tp", "family"},
        {"probe", {}, "LENOVO", fr[ui_text::profile_probe].data(), "probe", std::nullopt, std::nullopt},
        {"unsupported", {}, "Some Maker", fr[ui_text::profile_none].data(), "none", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fakes::FakeFirmware firmware;
        // Only a type 1 (System Information) structure is built, with the maker as the one string
        // that varies between rows.
        firmware.table = mirabex::testing::SmbiosBuilder()
                             .structure(1, mirabex::testing::system_fields(),
                                        {c.manufacturer, "21HDCTO1WW", "ThinkPad X1 Carbon Gen 11", "S1", "ThinkPad"})
                             .end_of_table()
                             .bytes();
        // Ignores the folder it is given and answers with the row's own profiles, so the disk
        // plays no part in the result.
        const auto loader = [&](const std::filesystem::path&) {
            return hal::HalResult<std::vector<hal::MachineProfile>>(c.profiles);
        };
        const IdentityView view = read_identity_view(fr, firmware, loader, "profiles", "windows");
        EXPECT_EQ(view[IdentityView::machine_profile], c.card);
        EXPECT_EQ(view[IdentityView::note], fr[ui_text::read_only_identity_note]);
        EXPECT_EQ(view.summary.resolution, c.resolution);
        EXPECT_EQ(view.summary.profile_id, c.id);
        EXPECT_EQ(view.summary.scope, c.scope);
        EXPECT_EQ(view.summary.backend, "windows");
        EXPECT_EQ(view.serial_number, "S1");
    }
}

// Without an identity there is nothing to match, so the loader must not be called, and the card's
// note carries the reason instead of the read-only text.
TEST(IdentityView, AnUnreadableTableLoadsNoProfile) {
    fakes::FakeFirmware firmware;
    firmware.table = hal::denied("GetSystemFirmwareTable a échoué (0x5)");
    int loads = 0;
    const auto loader = [&](const std::filesystem::path&) {
        ++loads;
        return hal::HalResult<std::vector<hal::MachineProfile>>(std::vector<hal::MachineProfile>{});
    };
    const IdentityView view = read_identity_view(fr, firmware, loader, "profiles", "windows");
    EXPECT_EQ(loads, 0);
    // The note is built from three parts: the identification message, the kind of error that
    // denied() stands for, and the detail passed to it.
    EXPECT_EQ(view[IdentityView::note], "identification impossible : accès refusé : GetSystemFirmwareTable a échoué (0x5)");
    EXPECT_EQ(view[IdentityView::machine_profile], fr[ui_text::profile_none]);
    // A failed reading still counts as a reading: the summary says "none" and names the backend,
    // unlike the initial view, where both are empty.
    EXPECT_EQ(view.summary.resolution, "none");
    EXPECT_EQ(view.summary.backend, "windows");
    EXPECT_FALSE(view.summary.manufacturer);
    EXPECT_FALSE(view.serial_number);
}

}  // namespace
}  // namespace mirabex::ui
