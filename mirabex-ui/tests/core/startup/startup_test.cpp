// The whole run over fakes: the order of start-up and teardown, the window as start-up fills
// it, the two groups of handlers around the icon, the hidden start, the failures of the
// machine and of the toolkit, and the exit statuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/startup/identity_view.h"
#include "core/startup/startup.h"
#include "support/fake_instance_lock.h"
#include "support/fake_machine.h"
#include "support/file_text.h"
#include "support/instance_holder.h"
#include "texts/ui_text_entries.h"

namespace mirabex::ui {
namespace {

using namespace std::chrono_literals;
using fakes::EventLog;

// The runs below start in French unless they pass --lang, so the expected window texts come from
// this table.
const UiTexts& fr = UiTexts::french();

// Runs the whole of start-up against fakes. The lock, the application and the scheduler write to
// one shared event log, which is what lets a test compare the order of events across them. A test
// sets up the fakes first, then calls run(), and checks the window from inside the event loop.
class Startup : public ::testing::Test {
protected:
    // Members are built in the order they are declared: the folder must come before the
    // environment that takes its path, and the events before the application and scheduler that
    // refer to them.
    Startup() : environment(folder.fs_path()), application(events), scheduler(&events) {
        // A fixed clock makes exported file names predictable: this value returns in
        // "profil-1700000000.json".
        environment.at_unix_seconds(1700000000);
        environment.executable = std::filesystem::path("/opt/mirabex/mirabex-ui");
        // Shared with start-up, so a test can still set or inspect them through the fixture, as
        // with the clipboard's copies.
        session = std::make_shared<fakes::FakeSession>();
        clipboard = std::make_shared<fakes::FakeClipboard>();
    }

    // The fakes as start-up's ports; the instance lock and the error stream are each test's own.
    StartupPorts fake_ports() {
        StartupPorts ports;
        // The application, scheduler and environment are passed as plain pointers to fixture
        // members, so the ports must not be used after the fixture is gone.
        ports.application = &application;
        ports.scheduler = &scheduler;
        ports.clipboard = clipboard;
        ports.machine = machine.access();
        ports.session = session;
        ports.environment = &environment;
        return ports;
    }

    // Puts the program name first, as a real command line has it, so tests list only their
    // options. Returns the exit status of the run.
    int run(std::vector<std::string> arguments = {}) {
        arguments.insert(arguments.begin(), "mirabex-ui");
        StartupPorts ports = fake_ports();
        // Runs inside start-up, so another_instance has to be set before run(). The address of
        // `activation` lets the fake lock hand the test the callback that a later start would
        // trigger.
        ports.acquire_instance = [this] {
            return std::make_unique<fakes::FakeInstanceLock>(events, another_instance, &activation);
        };
        ports.write_error = [this](std::string_view line) {
            error_lines.emplace_back(line);
            // Only the final "Error: " lines enter the event log, which shows whether they come
            // before or after the teardown. Other messages stay in error_lines alone, so they do
            // not disturb the exact event lists.
            if (line.rfind("Error: ", 0) == 0) events.add(std::string(line));
        };
        return run_mirabex_ui(arguments, std::move(ports));
    }

    // Runs `check` with the window and icon while the event loop runs.
    void while_running(std::function<void(fakes::RecordingWindow&, fakes::RecordingTray&)> check) {
        // `check` is copied into the stored function, because that function runs during run(),
        // after this call has returned.
        application.while_running = [this, check] {
            // Fetched when the loop runs: neither the window nor the icon exists yet when a test
            // calls while_running.
            auto window = application.window();
            auto tray = application.tray();
            // A failed ASSERT returns from this lambda, so `check` is not reached with a missing
            // window or icon.
            ASSERT_TRUE(window && tray);
            check(*window, *tray);
        };
    }

    // Nothing creates this folder in advance, so its absence after a run proves that the run wrote
    // no file in it.
    std::filesystem::path config() const { return folder.fs_path() / "Mirabex"; }

    // Declared first, so it is also destroyed last, after the fakes that may hold paths inside it.
    mirabex::testing::TempDir folder;
    fakes::FakeEnvironment environment;
    EventLog events;
    fakes::FakeApplication application;
    fakes::FakeScheduler scheduler;
    fakes::FakeMachine machine;
    std::shared_ptr<fakes::FakeSession> session;
    std::shared_ptr<fakes::FakeClipboard> clipboard;
    bool another_instance = false;
    std::function<void()> activation;
    // Lines are kept as start-up writes them, including the final newline that the expected
    // strings carry.
    std::vector<std::string> error_lines;
};

// Keeps the registrations of a window log in their order and drops the 8 characters of the prefix:
// "handler hide_now" becomes "hide_now", while "rows nav_items" is left out.
std::vector<std::string> handler_lines(const std::vector<std::string>& log) {
    std::vector<std::string> handlers;
    for (const auto& line : log) {
        if (line.rfind("handler ", 0) == 0) handlers.push_back(line.substr(8));
    }
    return handlers;
}

// The lock is asked before anything else: the log has no window, no timer and no error, the
// machine is not read and no folder is created. The status is 0 because a second start is not a
// failure.
TEST_F(Startup, AnotherInstanceRunningEndsAtOnceWithSuccess) {
    another_instance = true;
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(events.lines, (std::vector<std::string>{"instance found", "instance released"}));
    EXPECT_TRUE(machine.provider->calls().empty());
    EXPECT_FALSE(std::filesystem::exists(config()));
}

TEST_F(Startup, HoldsTheRealInstanceLockForTheWholeRunAndReleasesIt) {
    InstanceSettings settings;
    // A unique name keeps this test clear of a running Mirabex and of other test processes, since
    // the lock here is the real one.
    settings.name = testing_programs::unique_instance_name();
    settings.window_title = "Mirabex test no such window";
    // Two tries one millisecond apart keep the refused attempts short.
    settings.tries = 2;
    settings.pause = std::chrono::milliseconds(1);
    settings.runtime_folder = folder.fs_path() / "run";
    std::filesystem::create_directories(settings.runtime_folder);
    // The guard is a temporary that is gone once the answer is taken, so asking does not keep the
    // lock away from the attempts that follow.
    const auto later_start = [&] { return SingleInstanceGuard::acquire(settings).answer(); };

    StartupPorts ports = fake_ports();
    ports.acquire_instance = [&] { return acquire_instance_lock(settings); };
    ports.write_error = [this](std::string_view line) { error_lines.emplace_back(line); };
    // Asked from inside the event loop, which shows that the lock is still held long after
    // start-up took it.
    application.while_running = [&] { EXPECT_EQ(later_start(), SingleInstanceGuard::Answer::AnotherInstance); };
    const std::vector<std::string> arguments{"mirabex-ui"};
    // The ports are passed as a copy here, not moved as in run(), because the second run below
    // uses them again.
    EXPECT_EQ(run_mirabex_ui(arguments, ports), 0);
    // FirstInstance is only possible if the finished run has let go of the lock.
    EXPECT_EQ(later_start(), SingleInstanceGuard::Answer::FirstInstance);

    // And a start while another instance holds it makes nothing at all.
    SingleInstanceGuard first = SingleInstanceGuard::acquire(settings);
    // If the test itself failed to get the lock, the run below would start normally and prove
    // nothing.
    ASSERT_TRUE(first.guarded());
    // Clears the events of the first run, so an empty log at the end speaks for the second run
    // alone.
    events.lines.clear();
    ports.machine = machine.access();
    EXPECT_EQ(run_mirabex_ui(arguments, ports), 0);
    EXPECT_TRUE(events.lines.empty());
}

TEST_F(Startup, RunsInOrderAndTearsDownTimersBeforeTheWindowAndTheLockLast) {
    // Every probe has run when the window is made: nothing shows while the machine is read.
    std::vector<std::string> read_before_window;
    std::size_t profile_reads_before_window = 0;
    int temperature_reads_before_window = 0;
    // Takes copies just before the window is made; the same counters read after the run would also
    // include what the live updates added.
    application.before_window = [&] {
        read_before_window = machine.provider->calls();
        profile_reads_before_window = machine.profile_reads.size();
        temperature_reads_before_window = *machine.temperature_reads;
    };
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(read_before_window, (std::vector<std::string>{"report", "power"}));
    EXPECT_EQ(profile_reads_before_window, 2U);
    EXPECT_EQ(temperature_reads_before_window, 1);
    // Teardown mirrors start-up: the timers start as 15000, 1000, 1000 and stop as 1000, 1000,
    // 15000. The icon goes before them, and the window after them, so no timer can fire on a
    // window that is gone. The lock is released last, so a new start cannot overlap this one.
    EXPECT_EQ(events.lines, (std::vector<std::string>{
                                "instance locked", "window created",
                                "timer started 15000", "timer started 1000", "timer started 1000",
                                "tray created", "loop run shown", "loop ended",
                                "tray released", "timer stopped 1000", "timer stopped 1000", "timer stopped 15000",
                                "window released", "instance released"}));
    EXPECT_TRUE(error_lines.empty());
    // Start-up reads the report once, on this thread, and the power status for the battery
    // section, the first live update and the first verdicts.
    const auto calls = machine.provider->calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "report"), 1);
    EXPECT_EQ(calls.front(), "report");
    // The profiles folder is read twice: to match the machine, and for the Profiles page.
    EXPECT_EQ(machine.profile_reads.size(), 2U);
    // Nothing is written: no preferences, no marker, no journal.
    EXPECT_FALSE(std::filesystem::exists(config()));
}

TEST_F(Startup, HandlersAreRegisteredInTwoGroupsAroundTheIcon) {
    std::vector<std::string> before_icon;
    // Copies the registrations just before the icon is made, which gives the boundary between the
    // two groups.
    application.before_tray = [&] { before_icon = handler_lines(application.window()->log()); };
    while_running([](fakes::RecordingWindow& window, fakes::RecordingTray& tray) {
        EXPECT_EQ(handler_lines(window.log()),
                  (std::vector<std::string>{"export_profile", "health_report", "copy_diagnostics", "reset_thermal_history",
                                            "export_thermal_csv", "reset_all", "page_selected", "backlight_refresh",
                                            "backlight_level", "undervolt_step", "undervolt_apply", "undervolt_cancel",
                                            "undervolt_confirm", "notice_continue", "auto_quiet_toggled",
                                            "run_in_background_toggled", "start_with_windows_toggled", "hide_now",
                                            "close_requested"}));
        // "visible true" comes after the four handlers, so the icon cannot be clicked before there
        // is something to answer.
        EXPECT_EQ(tray.log(), (std::vector<std::string>{"label 0", "label 1", "label 2", "tooltip",
                                                        "handler power_plan_selected", "handler open", "handler quit",
                                                        "handler notification_area_lost", "visible true"}));
        EXPECT_EQ(tray.plan_labels, (std::array<std::string, 3>{"Équilibré", "Haute performance", "Économie d'énergie"}));
        EXPECT_EQ(tray.tooltip, "Mirabex");
        EXPECT_TRUE(tray.visible);
    });
    EXPECT_EQ(run(), 0);
    // 13 of the 19 handlers are in place before the icon. The six that follow, from
    // notice_continue to close_requested, are registered once it exists.
    EXPECT_EQ(before_icon.size(), 13U);
    EXPECT_EQ(before_icon.back(), "undervolt_confirm");
}

// Checks the order in the window's log first, then the values, so that the user does not see an
// empty window being filled.
TEST_F(Startup, FillsTheWindowBeforeItIsShown) {
    while_running([](fakes::RecordingWindow& window, fakes::RecordingTray&) {
        const auto& log = window.log();
        const auto show = std::find(log.begin(), log.end(), "show");
        // Must stop the test: if "show" were missing, its position would be the end of the log and
        // the comparisons below would pass for any entry found.
        ASSERT_NE(show, log.end());
        for (const char* published : {"rows nav_items", "rows page_sections", "rows hardware_rows", "rows metric_curves",
                                      "rows core_rows", "rows thermal_chart", "rows health_alerts",
                                      "set manufacturer_value", "set notice_acknowledged"}) {
            // An entry that was never published is found at the end of the log, which is not
            // before "show", so a missing one fails as well as a late one.
            EXPECT_LT(std::find(log.begin(), log.end(), published), show) << published;
        }
        EXPECT_EQ(window.text_global("about_version"), "Version 0.1.0");
        EXPECT_EQ(window.text_global("product_name"), fr[ui_text::product_name]);
        EXPECT_EQ(window.nav_items.size(), 12U);
        EXPECT_EQ(window.page_sections.size(), 12U);
        EXPECT_EQ(window.thermal_chart.size(), 2U);
        EXPECT_EQ(window.health_alerts.size(), 3U);
        // Still "detecting" at this point: the compatibility rows are filled later, once their
        // page is selected and the pending work has run.
        EXPECT_EQ(window.text("compatibility_status"), fr[ui_text::compatibility_detecting]);
        EXPECT_EQ(window.text("export_profile_label"), fr[ui_text::export_profile_label]);
        EXPECT_EQ(window.text("copy_diagnostics_label"), fr[ui_text::copy_diagnostics_label]);
        EXPECT_EQ(window.text("undervolt_note"), fr[ui_text::undervolt_note]);
        // A normal start opens on the first page; a hidden start selects page 2 instead.
        EXPECT_EQ(window.value<int>("page_index"), 0);
        EXPECT_FALSE(window.value<bool>("read_only"));
        // With no preferences file, running in the background is on. The close and hide tests
        // below rely on this default.
        EXPECT_TRUE(window.value<bool>("run_in_background_checked"));
        EXPECT_FALSE(window.value<bool>("notice_acknowledged"));

        EXPECT_EQ(window.text("manufacturer_value"), "LENOVO");
        EXPECT_EQ(window.text("mtm_value"), "21HD");
        EXPECT_EQ(window.text("product_name_value"), "ThinkPad X1 Carbon Gen 11");
        EXPECT_EQ(window.text("bios_version_value"), "LENOVO N3HET82W (1.54 )");
        EXPECT_EQ(window.text("bios_version_source"), "SMBIOS type 0 (BIOS) : Vendor ; SMBIOS type 0 (BIOS) : Version");
        // The fake machine's profile matches by family, hence "profil de famille" and not "profil
        // exact".
        EXPECT_EQ(window.text("machine_profile_value"), "profil de famille : ThinkPad");
        EXPECT_EQ(window.text("system_extra_text"), fr[ui_text::read_only_identity_note]);
    });
    EXPECT_EQ(run(), 0);
}

// An identity failure costs only the identity card: the window still comes up, the status is 0 and
// the reason is shown in the note under the card.
TEST_F(Startup, AnUnreadableIdentityShowsUnknownAndWhy) {
    machine.firmware->table = hal::unavailable("table SMBIOS absente");
    while_running([](fakes::RecordingWindow& window, fakes::RecordingTray&) {
        for (const char* value : {"manufacturer_value", "mtm_value", "product_name_value", "bios_version_value",
                                  "bios_date_value"}) {
            EXPECT_EQ(window.text(value), "inconnu") << value;
        }
        for (const char* source : {"manufacturer_source", "mtm_source", "product_name_source", "bios_version_source",
                                   "bios_date_source"}) {
            EXPECT_EQ(window.text(source), "") << source;
        }
        // Without an identity there is no match to report, so the card shows the "no profile"
        // text, not the one for unreadable profiles.
        EXPECT_EQ(window.text("machine_profile_value"), "aucun profil : non pris en charge");
        EXPECT_EQ(window.text("system_extra_text"), "identification impossible : ressource non disponible : table SMBIOS absente");
    });
    EXPECT_EQ(run(), 0);
    // Only the Profiles page still reads the folder.
    EXPECT_EQ(machine.profile_reads.size(), 1U);
}

// What the profile export is handed as the machine: the identity and the profile start-up
// matched, and without an identity no identity values, no profile, "none" and this build's
// platform word.
TEST_F(Startup, TheExportGetsTheSummaryOfWhatStartUpRead) {
    const struct {
        const char* name;
        bool identity_read;
        bool profiles_read;
        // The expected backend comes from platform_word(), so the rows hold on whichever platform
        // the tests are built for.
        std::string resolution, backend;
        // Typed as JSON so that nullptr stands for a JSON null: an absent value is exported as
        // null, not as an empty string or "inconnu".
        nlohmann::json manufacturer, profile_id;
    } cases[] = {
        {"identity and profiles", true, true, "family", std::string(platform_word()), "LENOVO", "thinkpad"},
        {"profiles folder unreadable", true, false, "none", std::string(platform_word()), "LENOVO", nullptr},
        {"no identity", false, true, "none", std::string(platform_word()), nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The clock is fixed, so each row exports to the same file name. Without this, a row whose
        // export failed would read the file left by the row before.
        std::filesystem::remove_all(config());
        // The second branch names its result type in full because both branches of ?: must convert
        // to one common type.
        machine.firmware->table = c.identity_read ? fakes::thinkpad_table()
                                                  : hal::HalResult<std::vector<std::uint8_t>>(hal::unavailable("table SMBIOS absente"));
        // The machine is shared by the rows: the error set for the second row must be gone before
        // the third.
        machine.profiles_error.reset();
        if (!c.profiles_read) machine.profiles_error = hal::HalError::unavailable("dossier introuvable");
        machine.provider->reports.clear();
        while_running([](fakes::RecordingWindow& window, fakes::RecordingTray&) { window.export_profile(); });
        // The export is made inside the loop but read afterwards, so a failed run must stop here.
        ASSERT_EQ(run(), 0);

        std::ifstream exported(config() / "exports" / "profil-1700000000.json");
        // With exceptions turned off, a missing or broken file gives a discarded value, which the
        // next line reports as a plain test failure.
        const auto document = nlohmann::json::parse(exported, nullptr, false);
        ASSERT_FALSE(document.is_discarded());
        const auto& machine_object = document["machine"];
        EXPECT_EQ(machine_object["backend"], c.backend);
        EXPECT_EQ(machine_object["profile"]["resolution"], c.resolution);
        EXPECT_EQ(machine_object["manufacturer"], c.manufacturer);
        EXPECT_EQ(machine_object["profile"]["id"], c.profile_id);
    }
}

TEST_F(Startup, ARemovedProfilesFolderShowsOnTheCard) {
    machine.profiles_error = hal::HalError::unavailable("dossier introuvable");
    while_running([](fakes::RecordingWindow& window, fakes::RecordingTray&) {
        // An unreadable folder has its own text on the card, so it cannot be mistaken for a
        // machine that no profile fits. The exported resolution is "none" in this case too.
        EXPECT_EQ(window.text("machine_profile_value"), "profils machine illisibles");
        EXPECT_EQ(window.text("system_extra_text"), "profils machine illisibles : ressource non disponible : dossier introuvable");
    });
    EXPECT_EQ(run({"--profiles", "/nowhere"}), 0);
    // Both readings, for the match and for the Profiles page, use the folder from the command line
    // as given, and the first failure does not prevent the second.
    EXPECT_EQ(machine.profile_reads, (std::vector<std::filesystem::path>{"/nowhere", "/nowhere"}));
}

// The window is made and filled as usual but not shown; the icon is then the way to reach it, so
// it must be visible while the loop runs.
TEST_F(Startup, AHiddenStartSelectsMonitoringAndShowsNoWindow) {
    while_running([](fakes::RecordingWindow& window, fakes::RecordingTray& tray) {
        EXPECT_EQ(window.value<int>("page_index"), 2);
        EXPECT_FALSE(window.shown);
        EXPECT_TRUE(tray.visible);
        // Open from the icon shows it, on the Monitoring page.
        tray.open();
        EXPECT_TRUE(window.shown);
    });
    EXPECT_EQ(run({"--background"}), 0);
    EXPECT_TRUE(events.contains("loop run hidden"));
}

// Hidden with no icon to open it from, the window could only come back through a second
// start: it shows at once, on the page the icon would have opened, and one line says why the
// option was not followed.
TEST_F(Startup, AHiddenStartWithoutANotificationAreaShowsTheWindow) {
    application.no_notification_area = true;
    while_running([](fakes::RecordingWindow& window, fakes::RecordingTray& tray) {
        EXPECT_TRUE(window.shown);
        EXPECT_EQ(window.value<int>("page_index"), 2);
        // `visible` records what start-up asked of the icon, not whether there is an area to show
        // it in. The icon stays requested so that it can appear if an area comes later.
        EXPECT_TRUE(tray.visible);
    });
    EXPECT_EQ(run({"--background"}), 0);
    EXPECT_TRUE(events.contains("loop run shown"));
    // This is a notice, not an error: it has no "Error: " prefix and the exit status stays 0.
    EXPECT_EQ(error_lines,
              (std::vector<std::string>{"zone de notification indisponible : la fenêtre est affichée malgré --background\n"}));
}

// Whether the window may hide is asked of the icon when the user acts: a notification area
// that comes after the start lets it hide, and one that goes away again no longer does.
TEST_F(Startup, TheNotificationAreaIsAskedWhenTheUserActsNotAtTheStart) {
    application.no_notification_area = true;
    while_running([this](fakes::RecordingWindow& window, fakes::RecordingTray& tray) {
        // With nowhere to bring the window back from, hiding it would lose it, so it is minimized
        // and remains reachable.
        window.hide_now();
        EXPECT_TRUE(window.shown);
        EXPECT_TRUE(window.minimized);

        // A panel starts: the icon is shown in it from now on.
        tray.notification_area = true;
        // The same request now hides the window, because running in the background is on by
        // default and an icon can bring it back.
        window.close_requested();
        EXPECT_FALSE(window.shown);
        EXPECT_FALSE(application.quit_asked());
        tray.open();
        EXPECT_TRUE(window.shown);
        // Opening from the icon also undoes the earlier minimizing, not just the hiding.
        EXPECT_FALSE(window.minimized);
        window.hide_now();
        EXPECT_FALSE(window.shown);
        tray.open();

        // The panel goes while the window is hidden: the window comes back on screen, and
        // the program goes on.
        window.close_requested();
        EXPECT_FALSE(window.shown);
        // Losing the area while the window is hidden would leave no way back to it, so the event
        // itself brings the window up, without any action by the user.
        tray.lose_notification_area();
        EXPECT_TRUE(window.shown);
        EXPECT_FALSE(application.quit_asked());

        // Without the panel, closing the window now ends the program.
        window.close_requested();
        EXPECT_TRUE(application.quit_asked());
        EXPECT_FALSE(tray.visible);
        EXPECT_FALSE(window.shown);
    });
    EXPECT_EQ(run(), 0);
    // One line for each departure from what was asked, in the order they happened: minimized
    // instead of hidden, shown again, and quitting on close. The hides that worked add no line.
    EXPECT_EQ(error_lines, (std::vector<std::string>{
                               "zone de notification indisponible : la fenêtre est réduite au lieu d'être masquée\n",
                               "zone de notification disparue : la fenêtre masquée est affichée de nouveau\n",
                               "zone de notification indisponible : fermer la fenêtre quitte Mirabex\n",
                           }));
}

TEST_F(Startup, SavedPreferencesAreReadBackButTheStartAtLoginIsTheMachines) {
    std::filesystem::create_directories(config());
    // The file says that Mirabex starts with Windows while the session, set just below, says it
    // does not. The checkbox must follow the session.
    std::ofstream(config() / "preferences") << "run_in_background=false\nstart_with_windows=true\nauto_quiet=true\n";
    session->run_key = false;
    std::ofstream(config() / "notice-accepted") << "1";
    while_running([](fakes::RecordingWindow& window, fakes::RecordingTray&) {
        EXPECT_FALSE(window.value<bool>("run_in_background_checked"));
        EXPECT_TRUE(window.value<bool>("auto_quiet_checked"));
        EXPECT_FALSE(window.value<bool>("start_with_windows_checked"));
        EXPECT_TRUE(window.value<bool>("notice_acknowledged"));
        // Running in the background is off: --background does not hide the window, and that
        // is the user's choice, not a fault worth a line.
        EXPECT_TRUE(window.shown);
    });
    EXPECT_EQ(run({"--background"}), 0);
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(error_lines.empty()) << error_lines.front();
}

// Neither failure stops start-up: each gives one line, in the order of the readings, and the run
// still ends with status 0.
TEST_F(Startup, FailedReadingsBecomeStandardErrorLinesAndStartUpGoesOn) {
    machine.provider->reports.push_back(hal::unavailable("powershell.exe introuvable"));
    // An array left open cannot be parsed, which makes the catalogue fail on its content and not
    // on a missing file.
    machine.catalog_text = "schema_version = [";
    EXPECT_EQ(run(), 0);
    ASSERT_EQ(error_lines.size(), 2U);
    EXPECT_EQ(error_lines[0], "rapport système indisponible : ressource non disponible : powershell.exe introuvable\n");
    // Only the beginning is compared, because the rest is the parser's own message.
    EXPECT_EQ(error_lines[1].rfind("catalogue BIOS illisible : ", 0), 0U) << error_lines[1];
    EXPECT_EQ(error_lines[1].back(), '\n');
}

TEST_F(Startup, AWindowThatCannotBeMadeEndsWithStatusOne) {
    application.window_error = "no display";
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(error_lines, (std::vector<std::string>{"Error: no display\n"}));
    // No timer or icon appears, as the window comes before them. The error line is written after
    // the lock is released, so even this short path cleans up before it reports.
    EXPECT_EQ(events.lines,
              (std::vector<std::string>{"instance locked", "window failed", "instance released", "Error: no display\n"}));
}

// Fails at the latest point before the loop, when the timers are already running and the window
// exists, so the failure has to undo both.
TEST_F(Startup, AnIconThatCannotBeMadeReleasesEverythingThenEndsWithStatusOne) {
    application.tray_error = "no tray";
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(error_lines, (std::vector<std::string>{"Error: no tray\n"}));
    EXPECT_FALSE(events.contains("loop run shown"));
    // The failure path keeps the order of a normal end: timers, then window, then lock, and the
    // error line after them all.
    EXPECT_LT(events.position("timer stopped 15000"), events.position("window released"));
    EXPECT_LT(events.position("window released"), events.position("instance released"));
    EXPECT_EQ(events.lines.back(), "Error: no tray\n");
}

TEST_F(Startup, AnEventLoopErrorEndsWithStatusOneAfterTheTeardown) {
    application.loop_error = "loop broke";
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(error_lines, (std::vector<std::string>{"Error: loop broke\n"}));
    const auto n = events.lines.size();
    // The indexes below are unsigned, so fewer than two events would wrap around instead of
    // failing cleanly.
    ASSERT_GE(n, 2U);
    EXPECT_EQ(events.lines[n - 2], "instance released");
    EXPECT_EQ(events.lines[n - 1], "Error: loop broke\n");
}

TEST_F(Startup, ALaterStartBringsTheWindowToTheFront) {
    while_running([this](fakes::RecordingWindow& window, fakes::RecordingTray&) {
        // Hidden first, so that being shown at the end can only come from the activation.
        window.hide();
        // Calling an empty std::function throws, so the test stops here if start-up gave the lock
        // no callback.
        ASSERT_TRUE(activation);
        activation();
        EXPECT_FALSE(window.shown);  // posted to the interface thread, not run on the lock's
        // The fake queues posted work until it is told to run it, which makes the hand-over
        // between the two threads visible as two separate steps.
        application.run_posted();
        EXPECT_TRUE(window.shown);
    });
    EXPECT_EQ(run(), 0);
}

// Goes through one action of several handler groups, to show that they share the objects start-up
// built and not copies of them.
TEST_F(Startup, TheHandlersReachTheStateStartUpMade) {
    // An empty report still counts as a successful reading, so the diagnostics have something to
    // copy.
    machine.provider->reports.push_back(hal::SystemReport{});
    while_running([this](fakes::RecordingWindow& window, fakes::RecordingTray& tray) {
        window.copy_diagnostics();
        ASSERT_EQ(clipboard->copies.size(), 1U);
        EXPECT_NE(window.text("copy_diagnostics_status").find("lignes"), std::string::npos);

        // Page 11 is the last of the twelve. Selecting it only schedules its content, so the rows
        // appear once the pending work has run.
        window.select_page(11);
        scheduler.run_pending();
        EXPECT_EQ(window.compatibility_rows.size(), 9U);

        window.auto_quiet_toggled(true);
        window.export_profile();
        EXPECT_NE(window.text("export_profile_status").find("profil-1700000000.json"), std::string::npos);

        // The timers run their handlers on the state start-up gave them.
        scheduler.tick(1000ms);
        scheduler.tick(15000ms);

        // Closing with running in the background on only hides.
        window.close_requested();
        EXPECT_FALSE(window.shown);
        EXPECT_FALSE(application.quit_asked());
        // Quitting from the icon ends the program even though running in the background is on;
        // closing the window does not.
        tray.quit();
        EXPECT_TRUE(application.quit_asked());
        EXPECT_FALSE(tray.visible);
    });
    EXPECT_EQ(run(), 0);
    // Only one option was toggled, yet the three are written, so the file states the whole set and
    // not just the change.
    EXPECT_EQ(mirabex::testing::read_whole_file(config() / "preferences"),
              "run_in_background=true\nstart_with_windows=false\nauto_quiet=true\n");
}

// The counterpart of the hiding case: the setting is read at the moment of closing, so a change
// made during the run counts at once, without a restart.
TEST_F(Startup, ClosingWithRunningInTheBackgroundOffEndsTheProgram) {
    while_running([this](fakes::RecordingWindow& window, fakes::RecordingTray& tray) {
        window.run_in_background_toggled(false);
        window.close_requested();
        EXPECT_TRUE(application.quit_asked());
        EXPECT_FALSE(tray.visible);
        EXPECT_FALSE(window.shown);
    });
    EXPECT_EQ(run(), 0);
}

// Follows the two options from the command line to what the user sees: "en-GB" selects the English
// texts, and read-only is both shown in the window and enforced by the handlers.
TEST_F(Startup, EnglishAndReadOnlyReachTheWindow) {
    while_running([](fakes::RecordingWindow& window, fakes::RecordingTray&) {
        EXPECT_TRUE(window.value<bool>("read_only"));
        EXPECT_EQ(window.nav_items.front().label, UiTexts::english()[ui_text::nav_system]);
        // The button still answers in read-only mode, but with the refusal text, in the chosen
        // language.
        window.reset_all();
        EXPECT_EQ(window.text("reset_all_status"), UiTexts::english()[ui_text::reset_all_refused]);
    });
    EXPECT_EQ(run({"--lang", "en-GB", "--read-only"}), 0);
}

}  // namespace
}  // namespace mirabex::ui
