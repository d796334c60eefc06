/*
 * Tests the nine compatibility rows at three stages: asking the probes, turning the findings into
 * a reason and a status, and turning a status into a word. Detections filled by hand go straight
 * to build_compatibility_rows, while detect_compatibility gets scripted probes, so the answers do
 * not depend on the machine running the tests. The order of the rows is fixed and the tests pick a
 * row by its index. Status 0 is available, 1 not supported and 2 blocked, and for some rows the
 * wording of an error decides between 1 and 2.
 */
#include "health/compatibility.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "health/row_models.h"
#include "mirabex/hal/error.h"
#include "mirabex/hal/msr.h"
#include "support/health_fixtures.h"

using namespace mirabex;
using namespace mirabex::ui;

namespace {

// Answers each probe from a script and records the order in which they were asked.
class ScriptedProbes final : public CompatibilityProbes {
public:
    // By default each probe succeeds; a test overwrites the answers it wants to fail before it
    // starts the detection.
    hal::HalResult<hal::KeyboardStatus> backlight = hal::KeyboardStatus{true, hal::KeyboardSource::Hid, 1, 2};
    hal::HalResult<double> temperature = 55.0;
    hal::HalResult<hal::PowerPlanGuid> plan = hal::PowerPlanGuid(hal::kBalancedPlan);
    bool clip = true;
    // Compared as a whole list, so a probe asked twice or left out fails the test just as a wrong
    // order does.
    std::vector<std::string> calls;

    // The call is noted before the answer is given, so a probe that answers with an error still
    // counts as asked.
    hal::HalResult<hal::KeyboardStatus> read_keyboard_backlight() override {
        calls.push_back("backlight");
        return backlight;
    }
    hal::HalResult<double> read_cpu_package_temperature() override {
        calls.push_back("msr");
        return temperature;
    }
    hal::HalResult<hal::PowerPlanGuid> active_power_plan() override {
        calls.push_back("power plan");
        return plan;
    }
    bool clipboard_available() override {
        calls.push_back("clipboard");
        return clip;
    }
};

hal::Catalog one_entry_catalog() {
    hal::Catalog catalog;
    // This date comes back in the reason of the BIOS row, so the expected texts below repeat it.
    catalog.updated = "2026-10-23";
    catalog.entries.push_back({"ThinkPad X260", {"20F6"}, {"ThinkPad X260"}, "notes", {{"1.47", "R02ET74W", "2021-01-14"}}});
    return catalog;
}

// Built by the library's own functions and not copied as text, so the expected reasons follow its
// wording; a single test further down pins that wording.
std::string amd_refusal() { return hal::hal_error_display(hal::non_intel_processor("AuthenticAMD")); }

// The part of a row that depends on the detection. The feature name does not, and has a test of
// its own.
struct Line {
    std::string reason;
    int status;
};

// The reasons and statuses of the nine rows, in order.
std::vector<Line> lines(const std::vector<CompatibilityRow>& rows) {
    std::vector<Line> out;
    for (const CompatibilityRow& row : rows) out.push_back({row.reason, row.status});
    return out;
}

// A failed ASSERT leaves only this helper, so the caller goes on with its next table. The size
// check has to come first because the loop indexes both lists; the messages count rows from 1.
void expect_lines(const std::vector<CompatibilityRow>& rows, const std::vector<Line>& want) {
    const auto got = lines(rows);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].reason, want[i].reason) << "row " << i + 1;
        EXPECT_EQ(got[i].status, want[i].status) << "row " << i + 1;
    }
}

TEST(CompatibilityRows, FeaturesAreTheNineInOrder) {
    // An empty detection is enough, as the feature names come from the text table whatever was
    // found.
    const CompatibilityDetection detection;
    for (const UiTexts* texts : {&UiTexts::french(), &UiTexts::english()}) {
        const auto rows = build_compatibility_rows(*texts, detection);
        // Positions in the text table, listed in row order. They do not ascend, so sorting them
        // would break the test; both languages use the same positions.
        const std::size_t features[] = {131, 162, 118, 181, 97, 116, 182, 200, 172};
        ASSERT_EQ(rows.size(), 9U);
        for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(rows[i].feature, (*texts)[features[i]]) << i;
    }
}

TEST(CompatibilityRows, EachDetectionGivesItsReasonAndStatus) {
    // This text and the one for the missing driver share the same opening words but lead to
    // different statuses, 1 in the backlight row and 2 in the temperature row, so the opening
    // words alone cannot decide.
    const std::string no_interface =
        "ressource non disponible : aucune interface de rétroéclairage (HID, Lenovo WMI, ThinkPad PM)";
    const std::string no_driver = "ressource non disponible : pilote PawnIO absent (2)";
    const std::string amd = amd_refusal();
    const std::string no_powercfg = "ressource non disponible : powercfg.exe introuvable";
    // Rows 4, 6 and 8 never change.
    const Line fr4{std::string(UiTexts::french()[183]), 1}, fr6{std::string(UiTexts::french()[186]), 0},
        fr8{std::string(UiTexts::french()[187]), 0};
    const Line en4{std::string(UiTexts::english()[183]), 1}, en6{std::string(UiTexts::english()[186]), 0},
        en8{std::string(UiTexts::english()[187]), 0};

    struct Case {
        const char* name;
        CompatibilityDetection detection;
        std::vector<Line> french, english;
    };
    std::vector<Case> cases;
    {
        CompatibilityDetection d;
        d.backlight = hal::KeyboardStatus{true, hal::KeyboardSource::ThinkpadPm, 1, 2};
        // Exactly halfway between two tenths, and exact in binary, so printing one decimal rounds
        // to the even digit: 61.25 becomes "61.2", not "61.3".
        d.cpu_temperature = 61.25;
        // The plan's identifier is shown as it is after the command, with no plan name.
        d.power_plan = std::string(hal::kHighPerformancePlan);
        d.catalog = {CatalogDetection::Kind::entry_found, "2026-10-23"};
        // Even with this vendor and every probe answering, the undervoltage row stays at 2: the
        // vendor only tells blocked from not supported.
        d.cpu_vendor = "Intel";
        d.clip_present = true;
        cases.push_back({"Intel ThinkPad where everything answers", d,
                         {{"Interface : ThinkPad PM", 0},
                          {"MSR 0x1A2 / 0x19C · 61.2 °C", 0},
                          {std::string(UiTexts::french()[184]), 2},
                          fr4,
                          {"powercfg /setactive · 8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c", 0},
                          fr6,
                          {"Entrée du catalogue embarqué pour ce modèle (mis à jour le 2026-10-23).", 0},
                          fr8,
                          {"clip.exe présent dans System32.", 0}},
                         {{"Interface : ThinkPad PM", 0},
                          {"MSR 0x1A2 / 0x19C · 61.2 °C", 0},
                          {std::string(UiTexts::english()[184]), 2},
                          en4,
                          {"powercfg /setactive · 8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c", 0},
                          en6,
                          {"Embedded catalog entry for this model (updated 2026-10-23).", 0},
                          en8,
                          {"clip.exe found in System32.", 0}}});
    }
    {
        CompatibilityDetection d;
        d.backlight = fail(no_interface);
        d.cpu_temperature = fail(amd);
        // A failed power plan query counts as blocked, while the failed backlight query above
        // counts as not supported.
        d.power_plan = fail(no_powercfg);
        // No date goes with this kind, and the reason shows none. The row is 1, since the catalog
        // was read and simply lacks the model.
        d.catalog = {CatalogDetection::Kind::no_entry, ""};
        // A known vendor without these registers turns the undervoltage row to 1 and gives it a
        // reason of its own.
        d.cpu_vendor = "AMD";
        d.clip_present = false;
        cases.push_back({"AMD machine, nothing reachable, not in the catalog", d,
                         {{no_interface, 1},
                          {amd, 1},
                          {"Processeur AMD : les registres d'undervoltage sont propres à Intel.", 1},
                          fr4,
                          {no_powercfg, 2},
                          fr6,
                          {"Aucune entrée au catalogue embarqué pour ce modèle.", 1},
                          fr8,
                          {"clip.exe introuvable dans System32.", 1}},
                         {{no_interface, 1},
                          {amd, 1},
                          {"AMD processor: undervoltage registers are Intel-specific.", 1},
                          en4,
                          {no_powercfg, 2},
                          en6,
                          {"No embedded catalog entry for this model.", 1},
                          en8,
                          {"clip.exe not found in System32.", 1}}});
    }
    {
        CompatibilityDetection d;
        // The first field is false here, yet the row is still 0 and names the interface: having
        // got an answer is what counts.
        d.backlight = hal::KeyboardStatus{false, hal::KeyboardSource::LenovoWmi, 0, 2};
        d.cpu_temperature = fail(no_driver);
        d.power_plan = std::string(hal::kBalancedPlan);
        // A catalog that was not loaded is 2, unlike a missing entry, which is 1. Its reason stays
        // in French in both tables.
        d.catalog = {CatalogDetection::Kind::not_loaded, ""};
        // An unknown vendor gets the same reason and status as the first case, so the row never
        // claims that the processor is unsuited without knowing it.
        d.cpu_vendor = std::nullopt;
        cases.push_back({"Intel without driver, unknown vendor, catalog not loaded", d,
                         {{"Interface : Lenovo WMI", 0},
                          {no_driver, 2},
                          {std::string(UiTexts::french()[184]), 2},
                          fr4,
                          {"powercfg /setactive · 381b4222-f694-41f0-9685-ff5bb260df2e", 0},
                          fr6,
                          {"catalogue BIOS non chargé au démarrage", 2},
                          fr8,
                          {"clip.exe introuvable dans System32.", 1}},
                         {{"Interface : Lenovo WMI", 0},
                          {no_driver, 2},
                          {std::string(UiTexts::english()[184]), 2},
                          en4,
                          {"powercfg /setactive · 381b4222-f694-41f0-9685-ff5bb260df2e", 0},
                          en6,
                          {"catalogue BIOS non chargé au démarrage", 2},
                          en8,
                          {"clip.exe not found in System32.", 1}}});
    }
    // Each detection is built in both languages, which also shows that the statuses do not change
    // with the texts.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_lines(build_compatibility_rows(UiTexts::french(), c.detection), c.french);
        expect_lines(build_compatibility_rows(UiTexts::english(), c.detection), c.english);
    }
}

TEST(CompatibilityRows, TheLibrarysOwnNonIntelRefusalReadsAsNotSupported) {
    // Should the library word its refusal differently, this fails here rather than the
    // matrix quietly calling every AMD machine blocked.
    const std::string amd = amd_refusal();
    // Written out in full on purpose of comparison: the other tests take this text from the
    // library and would follow a change without noticing.
    EXPECT_EQ(amd, "ressource non disponible : processeur non Intel (AuthenticAMD) : les MSR 0x1A2 et 0x19C sont "
                   "propres à Intel");
    CompatibilityDetection d;
    d.cpu_temperature = fail(amd);
    EXPECT_EQ(build_compatibility_rows(UiTexts::french(), d)[1].status, 1);
    // Another error in the same row gives 2, so status 1 is kept for the processor refusal and is
    // not the answer to every failure.
    d.cpu_temperature = fail(hal::hal_error_display(hal::HalError::denied("accès au pilote PawnIO refusé (5)")));
    EXPECT_EQ(build_compatibility_rows(UiTexts::french(), d)[1].status, 2);
}

TEST(CompatibilityRows, BacklightSourcesByTheirLabels) {
    const std::pair<hal::KeyboardSource, const char*> sources[] = {
        {hal::KeyboardSource::Hid, "Interface : HID standard"},
        {hal::KeyboardSource::LenovoWmi, "Interface : Lenovo WMI"},
        {hal::KeyboardSource::ThinkpadPm, "Interface : ThinkPad PM"},
        {hal::KeyboardSource::Framework, "Interface : Framework"},
    };
    // The English table is used, yet the labels keep the same form as in French, with a space
    // before the colon: the interface names are not translated.
    for (const auto& [source, reason] : sources) {
        CompatibilityDetection d;
        d.backlight = hal::KeyboardStatus{true, source, 0, 2};
        EXPECT_EQ(build_compatibility_rows(UiTexts::english(), d)[0].reason, reason);
    }
}

TEST(CompatibilityDetection, ProbesRunInOrderAndFeedTheirRows) {
    const hal::Catalog catalog = one_entry_catalog();
    struct Case {
        const char* name;
        const char* report;
        const hal::Catalog* catalog;
        std::optional<std::string> mtm, model;
        // Only this status and the BIOS reason vary with the case; the other expected values come
        // from the scripted answers.
        int undervolt_status;
        std::string bios_check;
    };
    // The MTM "20f6" finds the entry "20F6" whatever its case, and the name "ThinkPad X260 de
    // test" finds it although more words follow the catalog's name. A report without a processor
    // record leads to 2, like an unknown vendor.
    const Case cases[] = {
        {"Intel processor, entry by MTM", "system_report_full.json", &catalog, "20f6", std::nullopt, 2,
         "Entrée du catalogue embarqué pour ce modèle (mis à jour le 2026-10-23)."},
        {"AMD processor, entry by model name", "system_report_partial.json", &catalog, std::nullopt,
         "ThinkPad X260 de test", 1, "Entrée du catalogue embarqué pour ce modèle (mis à jour le 2026-10-23)."},
        {"no processor record, no entry", "system_report_absent.json", &catalog, "21AA", "ThinkPad T14", 2,
         "Aucune entrée au catalogue embarqué pour ce modèle."},
        {"catalog not loaded", "system_report_absent.json", nullptr, "20F6", std::nullopt, 2,
         "catalogue BIOS non chargé au démarrage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedProbes probes;
        // The two other probes keep their default answers, which is where the first two reasons
        // expected below come from.
        probes.plan = hal::unavailable("powercfg.exe introuvable");
        probes.clip = false;
        const auto rows = detect_compatibility(UiTexts::french(), fixtures::report(c.report), c.catalog, c.mtm, c.model,
                                               probes);
        // The clipboard is still asked after the power plan has failed, so one failing probe does
        // not cut the detection short. The list is the same for each case, whatever the report or
        // the catalog holds.
        EXPECT_EQ(probes.calls, (std::vector<std::string>{"backlight", "msr", "power plan", "clipboard"}));
        ASSERT_EQ(rows.size(), 9U);
        EXPECT_EQ(rows[0].reason, "Interface : HID standard");
        EXPECT_EQ(rows[1].reason, "MSR 0x1A2 / 0x19C · 55.0 °C");
        EXPECT_EQ(rows[2].status, c.undervolt_status);
        // The detection stores the displayed form of the error, so the library's prefix stands
        // before the text given to the probe.
        EXPECT_EQ(rows[4].reason, "ressource non disponible : powercfg.exe introuvable");
        EXPECT_EQ(rows[6].reason, c.bios_check);
        EXPECT_EQ(rows[8].status, 1);
    }
}

TEST(CompatibilityDetection, VendorFromTheProcessorName) {
    // The vendor is looked for inside the name without regard to case, as "GENUINEINTEL family 6"
    // shows. A name with neither vendor in it, or an empty one, gives no vendor at all.
    const std::pair<const char*, std::optional<std::string>> names[] = {
        {"11th Gen Intel(R) Core(TM) i7", "Intel"},
        {"GENUINEINTEL family 6", "Intel"},
        {"AMD Ryzen 7 PRO 5850U", "AMD"},
        {"Apple M2", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [name, vendor] : names) {
        hal::SystemReport report;
        // The name is the only field that changes from case to case; the numbers merely complete
        // the record.
        report.cpu = hal::CpuInfo{name, 4, 8, 2000};
        EXPECT_EQ(cpu_vendor_of(report), vendor) << name;
    }
    // With no processor set in the report, the answer is the same as for an unknown name.
    EXPECT_EQ(cpu_vendor_of(hal::SystemReport{}), std::nullopt);
}

TEST(CompatibilityRowItems, StatusWordByLanguageLevelAsIs) {
    // A row holds the reason before the feature, while an item holds the feature first, so "r0",
    // "f0" must come out as "f0", "r0". The last status is out of range: it borrows the word of
    // status 2 but keeps 9 as its level.
    const std::vector<CompatibilityRow> rows = {{"r0", "f0", 0}, {"r1", "f1", 1}, {"r2", "f2", 2}, {"r9", "f9", 9}};
    const auto fr = make_compatibility_rows_model(UiTexts::french(), rows);
    const auto en = make_compatibility_rows_model(UiTexts::english(), rows);
    EXPECT_EQ(fr[0], (CompatibilityRowItem{"f0", "r0", "Disponible", 0}));
    EXPECT_EQ(fr[1], (CompatibilityRowItem{"f1", "r1", "Non supporté sur ce modèle", 1}));
    EXPECT_EQ(fr[2], (CompatibilityRowItem{"f2", "r2", "Bloqué par le BIOS ou le pilote", 2}));
    EXPECT_EQ(en[2], (CompatibilityRowItem{"f2", "r2", "Blocked by BIOS or driver", 2}));
    // Past the three statuses the table would give "Seuils de charge de la batterie".
    EXPECT_EQ(fr[3], (CompatibilityRowItem{"f9", "r9", "Bloqué par le BIOS ou le pilote", 9}));
    // An empty list stays empty, with no placeholder item.
    EXPECT_TRUE(make_compatibility_rows_model(UiTexts::french(), {}).empty());
}

}  // namespace
