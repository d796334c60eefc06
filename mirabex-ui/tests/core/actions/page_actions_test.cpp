// The readings some page selections start, the diagnostics copy, the health report, the two
// exports, the thermal reset and the undervolt block.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>

#include "core/live/thermal_chart.h"
#include "health/hardware_sections.h"
#include "health/profile_export.h"
#include "mirabex/hal/utf8_path.h"
#include "support/controller_fixture.h"
#include "support/file_text.h"
#include "texts/ui_text_entries.h"

namespace mirabex::ui {
namespace {

using fakes::ControllerFixture;
using namespace std::chrono_literals;

const UiTexts& fr = UiTexts::french();

class PageActions : public ControllerFixture {
protected:
    // The context points to const copies, so a test replaces the whole object and does not edit it
    // in place.
    void use_copies(StartupCopies copies) { context->copies = std::make_shared<const StartupCopies>(std::move(copies)); }
    // Built separately from the handlers, so the export tests also check where the files are put.
    std::filesystem::path exports() const { return folder.fs_path() / "Mirabex" / "exports"; }
};

// ---- page selections -----------------------------------------------------------------------

TEST_F(PageActions, DiagnosticsSelectionShowsTheStatusThenDetectsAfterItsDelay) {
    // Page numbers are written out in these tests: 11 starts the detection, 6 the backlight
    // reading and 4 the rebuild of the temperature section.
    UiController::on_page_selected(*context, 11);
    EXPECT_EQ(window->text("compatibility_status"), fr[ui_text::compatibility_detecting]);
    EXPECT_EQ(scheduler.pending_delays(), (std::vector<std::chrono::milliseconds>{40ms}));
    // The selection only shows the status and arms the shot; the probes wait until that shot runs.
    EXPECT_EQ(probes->calls, 0);

    scheduler.run_pending();
    EXPECT_EQ(probes->calls, 1);
    EXPECT_EQ(window->compatibility_rows.size(), 9U);
    EXPECT_EQ(window->text("compatibility_status"), "");

    // A second visit keeps the first rows while it detects again.
    const auto first_rows = window->compatibility_rows;
    UiController::on_page_selected(*context, 11);
    EXPECT_EQ(window->text("compatibility_status"), fr[ui_text::compatibility_detecting]);
    EXPECT_EQ(window->compatibility_rows, first_rows);
    scheduler.run_pending();
    // Unlike the backlight reading, the detection runs again at every visit.
    EXPECT_EQ(probes->calls, 2);
}

TEST_F(PageActions, DetectionArmedBeforeTheWindowWentProbesNothing) {
    UiController::on_page_selected(*context, 11);
    drop_window();
    // The shot is still waiting when the window goes, so the check for a window has to be made
    // when it fires, not only when it is armed.
    scheduler.run_pending();
    EXPECT_EQ(probes->calls, 0);
    UiController::on_page_selected(*context, 11);
    EXPECT_TRUE(scheduler.pending().empty());
}

TEST_F(PageActions, SelectionsWithoutTheWindowReadNothing) {
    drop_window();
    UiController::on_page_selected(*context, 6);
    // Calls the detection directly, without its delay, to show that it checks for the window
    // itself.
    UiController::run_compatibility_detection(*context);
    // The one probe of the run is spent: a window that came back would not read either.
    EXPECT_TRUE(*context->backlight_probed);
    EXPECT_TRUE(scheduler.pending().empty());
    EXPECT_TRUE(provider->calls().empty());
    EXPECT_EQ(probes->calls, 0);
}

TEST_F(PageActions, DevicesSelectionReadsTheBacklightOnlyTheFirstTime) {
    read_only();  // reads stay allowed
    // A single reply is enough, since the second selection must not start another reading.
    provider->keyboard.push_back(hal::KeyboardStatus{.known = true, .level = 1, .max_level = 2});
    UiController::on_page_selected(*context, 6);
    EXPECT_EQ(window->text("backlight_level_text"), "Lecture…");
    EXPECT_EQ(scheduler.pending_delays(), (std::vector<std::chrono::milliseconds>{30ms}));
    scheduler.run_pending();
    EXPECT_EQ(window->text("backlight_level_text"), "Faible");

    UiController::on_page_selected(*context, 6);
    EXPECT_TRUE(scheduler.pending().empty());
    EXPECT_EQ(provider->calls(), (std::vector<std::string>{"keyboard_read"}));
}

TEST_F(PageActions, ThermalSelectionRebuildsItsSectionAtEveryVisit) {
    (*context->section_store)[3].note = "kept";
    // The note put in section 3 just above is a marker: it has to survive and reach the window,
    // which shows that only section 4 is rebuilt.
    UiController::on_page_selected(*context, 4);
    // Copied by value, because the next visit overwrites this entry of the store.
    const DiagnosticSection unavailable = (*context->section_store)[4];
    EXPECT_EQ(unavailable, build_cpu_temperature_rows(fr, hal::SystemReport{}, temperature));
    // All twelve sections are published again, not just the one that was rebuilt.
    ASSERT_EQ(window->page_sections.size(), 12U);
    EXPECT_EQ(window->page_sections[3].note, "kept");

    temperature = 61.5;
    UiController::on_page_selected(*context, 4);
    // Checked before the equality below: if the reading did not influence the rows, comparing with
    // the builder alone would prove nothing.
    EXPECT_NE((*context->section_store)[4], unavailable);
    EXPECT_EQ((*context->section_store)[4], build_cpu_temperature_rows(fr, hal::SystemReport{}, temperature));

    // Without a window the store still follows the machine.
    drop_window();
    temperature = hal::unavailable("pilote PawnIO absent");
    UiController::on_page_selected(*context, 4);
    // The section goes back to exactly what the first visit gave, so nothing of the 61.5 reading
    // may linger in it.
    EXPECT_EQ((*context->section_store)[4], unavailable);
}

TEST_F(PageActions, OtherPagesStartNothing) {
    // Covers the other page numbers from 0 to 10 and values outside the range on both sides: -1,
    // 12 and INT_MAX must be ignored, not used as an index.
    for (const int page : {-1, 0, 1, 2, 3, 5, 7, 8, 9, 10, 12, INT_MAX}) UiController::on_page_selected(*context, page);
    EXPECT_TRUE(window->log().empty());
    EXPECT_TRUE(scheduler.pending().empty());
    EXPECT_TRUE(provider->calls().empty());
}

// ---- the diagnostics copy ------------------------------------------------------------------

TEST(DiagnosticLines, JoinedWithCrLfAndTheSourceOnlyWhenThereIsOne) {
    // An empty list gives an empty text. The line break goes between lines only, so the last line
    // has none after it.
    EXPECT_EQ(collect_diagnostic_lines({}), "");
    EXPECT_EQ(collect_diagnostic_lines({{"CPU", "Intel Core i7", "WMI"},
                                        {"Mémoire", "16 Gio", ""},
                                        {"Disque", "512 Go", "CIM : MSFT_PhysicalDisk"}}),
              "CPU : Intel Core i7 (WMI)\r\nMémoire : 16 Gio\r\nDisque : 512 Go (CIM : MSFT_PhysicalDisk)");
}

TEST_F(PageActions, CopyPutsTheStartUpRowsOnTheClipboard) {
    use_copies(StartupCopies{.diagnostics_rows = {{"A", "1", "s"}, {"B", "2", ""}, {"C", "3", "t"}}});
    (*context->section_store)[11].rows.clear();  // later changes of the sections do not count
    UiController::on_copy_diagnostics(*context);
    // The copy is taken from the start-up rows, which is why emptying section 11 just before makes
    // no difference.
    EXPECT_EQ(clipboard->copies, (std::vector<std::string>{"A : 1 (s)\r\nB : 2\r\nC : 3 (t)"}));
    EXPECT_EQ(window->text("copy_diagnostics_status"), "Diagnostic copié dans le presse-papiers (3 lignes).");

    clipboard->error = "clip.exe a renvoyé exit code: 1";
    UiController::on_copy_diagnostics(*context);
    EXPECT_EQ(window->text("copy_diagnostics_status"), "Copie impossible : clip.exe a renvoyé exit code: 1");
    // Neither the successful copy nor the failed one is journaled.
    EXPECT_TRUE(journal().empty());
}

// ---- the health report ---------------------------------------------------------------------

TEST_F(PageActions, HealthReportIsWrittenThenOpened) {
    provider->power.push_back(hal::PowerStatus{.ac_online = true, .battery_present = false});
    UiController::on_health_report(*context);
    // The expected path is joined by the filesystem library, so its separator matches the one the
    // platform uses.
    const std::string path = path_to_utf8(std::filesystem::path("Downloads") / "sante-1700000000.html");
    // The order matters: the file has to exist before the browser is asked to open it.
    EXPECT_EQ(session->calls, (std::vector<std::string>{"write_health_report", "open " + path}));
    EXPECT_NE(session->last_report.find("<html"), std::string::npos);
    EXPECT_EQ(window->text("health_report_status"),
              "Rapport téléchargé : sante-1700000000.html · dossier Téléchargements, ouvert dans le navigateur");
    // Building the report costs a single provider call, the power status.
    EXPECT_EQ(provider->calls(), (std::vector<std::string>{"power"}));
}

TEST_F(PageActions, HealthReportFailures) {
    // A failure to open comes after the file has been written, so the status keeps the success
    // text and adds the error to it.
    session->open_error = IoError::program("explorer.exe introuvable");
    UiController::on_health_report(*context);
    EXPECT_EQ(window->text("health_report_status"),
              "Rapport téléchargé : sante-1700000000.html · dossier Téléchargements, ouvert dans le navigateur"
              " \u2014 explorer.exe introuvable");

    // The open error is still set here, but a report that could not be written must never get as
    // far as being opened.
    session->report_error = IoError::not_found(kNoDownloadsFolder);
    // Forgets the calls of the first attempt, so the list checked below belongs to the second one
    // alone.
    session->calls.clear();
    UiController::on_health_report(*context);
    EXPECT_EQ(window->text("health_report_status"), "Rapport impossible : dossier Téléchargements introuvable");
    EXPECT_EQ(session->calls, (std::vector<std::string>{"write_health_report"}));
    EXPECT_TRUE(journal().empty());
}

// ---- the exports ---------------------------------------------------------------------------

TEST_F(PageActions, ProfileExportCarriesTheSettingsAsTheyAreNow) {
    // Changed after the context was built, so an export working from settings saved at start-up
    // would miss it.
    context->preferences->auto_quiet = true;
    UiController::on_export_profile(*context);
    EXPECT_EQ(window->text("export_profile_status"), "Profil enregistré : profil-1700000000.json · dossier exports");
    const auto expected = export_machine_profile(MachineSummary{}, hal::SystemReport{},
                                                 ExportPreferences{.run_in_background = true, .start_with_windows = false,
                                                                   .auto_quiet = true});
    // The expected value is dereferenced on the next line, so the test has to stop here if the
    // export gave no text.
    ASSERT_TRUE(expected);
    EXPECT_EQ(testing::read_whole_file(exports() / "profil-1700000000.json"), *expected);
    EXPECT_TRUE(journal().empty());
}

TEST_F(PageActions, ThermalCsvShowsTheWholePath) {
    // One sample 12 seconds after the start of the history, so the file holds more than an empty
    // history would give.
    context->thermal_history->push(ThermalSample{}, context->thermal_history->started() + 12s);
    UiController::on_export_thermal_csv(*context);
    const auto file = exports() / "thermique-1700000000.csv";
    // The full path is shown here, whereas the profile export names only the file and its folder.
    EXPECT_EQ(window->text("thermal_status"), "CSV enregistré : " + path_to_utf8(file));
    EXPECT_EQ(testing::read_whole_file(file), thermal_csv(*context->thermal_history));
}

TEST_F(PageActions, ExportsThatCannotBeWritten) {
    // A folder takes the place of each export file, and the entry inside keeps it from being
    // empty, so it cannot simply be replaced by a file.
    std::filesystem::create_directories(exports() / "profil-1700000000.json" / "held");
    std::filesystem::create_directories(exports() / "thermique-1700000000.csv" / "held");
    UiController::on_export_profile(*context);
    UiController::on_export_thermal_csv(*context);
    // Searching backwards from position 0 can only match at the start, so this tests the prefix;
    // the rest of the message depends on the system.
    EXPECT_EQ(window->text("export_profile_status").rfind("Export impossible : ", 0), 0U);
    EXPECT_EQ(window->text("thermal_status").rfind("Export impossible : ", 0), 0U);

    // Without these variables no configuration folder can be found, so the exports fail before any
    // path is built and the message is fixed.
    environment.variables.clear();  // no configuration folder at all
    UiController::on_export_profile(*context);
    UiController::on_export_thermal_csv(*context);
    EXPECT_EQ(window->text("export_profile_status"), "Export impossible : dossier de configuration introuvable");
    EXPECT_EQ(window->text("thermal_status"), "Export impossible : dossier de configuration introuvable");
}

TEST_F(PageActions, ThermalResetEmptiesTheHistoryButKeepsTheTwoCards) {
    auto& history = *context->thermal_history;
    history.push(ThermalSample{}, history.started() + 5s);
    UiController::on_reset_thermal_history(*context);
    EXPECT_TRUE(history.empty());
    // The chart is redrawn from the emptied history by the same builder, so the window must not
    // keep the old curve.
    EXPECT_EQ(window->thermal_chart, thermal_chart_rows(history, fr));
    EXPECT_EQ(window->thermal_chart.size(), 2U);
    EXPECT_EQ(window->text("thermal_status"), "Historique thermique réinitialisé.");
    EXPECT_TRUE(journal().empty());
}

TEST_F(PageActions, OutputActionsDoNothingOnceTheWindowIsGone) {
    // This sample makes a wrongly executed reset visible at the end of the test.
    context->thermal_history->push(ThermalSample{}, context->thermal_history->started() + 5s);
    drop_window();
    UiController::on_copy_diagnostics(*context);
    UiController::on_health_report(*context);
    UiController::on_export_profile(*context);
    UiController::on_export_thermal_csv(*context);
    UiController::on_reset_thermal_history(*context);
    for (const int delta : {-10, 10}) UiController::on_undervolt_step(*context, delta);
    UiController::on_undervolt_apply(*context);
    UiController::on_undervolt_cancel(*context);
    UiController::on_undervolt_confirm(*context);
    EXPECT_TRUE(clipboard->copies.empty());
    EXPECT_TRUE(session->calls.empty());
    // An export that ran in spite of the missing window would have created this folder.
    EXPECT_FALSE(std::filesystem::exists(folder.fs_path() / "Mirabex"));
    EXPECT_FALSE(context->thermal_history->empty());
}

// ---- undervolt -----------------------------------------------------------------------------

TEST_F(PageActions, UndervoltStepStaysWithinMinusOneHundredAndZero) {
    // The sum is held between -100 and 0: -95 with -10 would give -105 and stops at -100, and -5
    // with 10 would give 5 and stops at 0. The extreme deltas land on the two ends in the same
    // way.
    const struct {
        int from, delta, to;
    } cases[] = {{-100, -10, -100}, {0, 10, 0}, {-50, 10, -40}, {-95, -10, -100}, {-5, 10, 0},
                 {0, INT_MIN, -100}, {-100, INT_MAX, 0}};
    for (const auto& c : cases) {
        window->user_sets("undervolt_offset_mv", c.from);
        // A leftover status shows that each step clears it, even when the offset is already at its
        // limit and does not move.
        window->user_sets("undervolt_status", std::string("old"));
        UiController::on_undervolt_step(*context, c.delta);
        EXPECT_EQ(window->value<int>("undervolt_offset_mv"), c.to) << c.from << " " << c.delta;
        EXPECT_EQ(window->text("undervolt_status"), "");
    }
}

TEST_F(PageActions, UndervoltApplyAndCancelShowAndHideTheConfirmation) {
    // Apply only asks for confirmation; the attempt itself is made by the confirm handler.
    UiController::on_undervolt_apply(*context);
    EXPECT_TRUE(window->value<bool>("undervolt_confirm_visible"));
    UiController::on_undervolt_cancel(*context);
    EXPECT_FALSE(window->value<bool>("undervolt_confirm_visible"));
}

TEST_F(PageActions, UndervoltConfirmIsRefusedAndEveryAttemptJournaled) {
    window->user_sets("undervolt_offset_mv", -50);
    // Set to visible beforehand, so the check below shows that confirming hides the question.
    window->user_sets("undervolt_confirm_visible", true);

    // Writes disabled (as the program always has them): the note, nothing tried.
    UiController::on_undervolt_confirm(*context);
    // The question closes even when writes are disabled and nothing is attempted.
    EXPECT_FALSE(window->value<bool>("undervolt_confirm_visible"));
    EXPECT_EQ(window->text("undervolt_status"), fr[ui_text::undervolt_note]);
    EXPECT_TRUE(journal().empty());

    // Enabled: the library refuses on the first core, and the attempt is journaled.
    window->user_sets("undervolt_write_enabled", true);
    UiController::on_undervolt_confirm(*context);
    const std::string refusal =
        "accès refusé : écriture MSR 0x150 (cœur 0) refusée : PawnIO n'expose que la lecture, aucune écriture n'a été "
        "validée sur matériel";
    EXPECT_EQ(window->text("undervolt_status"), "Échec : " + refusal);

    // Writes are still enabled in the window at this point, so the refusal comes from the
    // read-only mode, which takes precedence.
    read_only();
    UiController::on_undervolt_confirm(*context);
    EXPECT_EQ(window->text("undervolt_status"), "Mode lecture seule : modification refusée.");
    // Three confirmations give two lines: the one made with writes disabled leaves none, and the
    // other two appear in order with the offset asked for.
    EXPECT_EQ(journal(), (std::vector<std::string>{
                             "utilisateur\tundervolt\t-50 mV\téchec : " + refusal,
                             "utilisateur\tundervolt\t-50 mV\tnon appliqué : mode lecture seule",
                         }));
}

TEST(UndervoltOffset, AnOffsetOutsideTheRangeIsRefusedBeforeAnyRegister) {
    // The error kind tells the two refusals apart: -150 lies outside -100 to 0 and is Invalid,
    // while -20 passes the range check and is then Denied at the register write.
    const auto refused = apply_undervolt_offset(-150);
    // The error may only be read from a result that failed, so the test stops here if the offset
    // was accepted.
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, hal::HalErrorKind::Invalid);
    const auto denied = apply_undervolt_offset(-20);
    ASSERT_FALSE(denied);
    EXPECT_EQ(denied.error().kind, hal::HalErrorKind::Denied);
}

}  // namespace
}  // namespace mirabex::ui
