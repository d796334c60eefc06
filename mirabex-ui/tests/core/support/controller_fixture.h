// A handler context wired to recording fakes: window, icon, timers, clipboard, session, a
// scripted provider, recorded power plan switches, a configuration folder of the test's own,
// and the standard error lines kept. The journal is read back without its time stamps.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/actions/ui_context.h"
#include "core/actions/ui_controller.h"
#include "support/fake_application.h"
#include "support/fake_clipboard.h"
#include "support/fake_environment.h"
#include "support/fake_scheduler.h"
#include "support/fake_session.h"
#include "support/scripted_provider.h"
#include "support/temp_dir.h"

namespace mirabex::ui::fakes {

// Compatibility probes that answer from fixed values and count their calls.
class FixedProbes final : public CompatibilityProbes {
public:
    // Starts as a failure; a test assigns a value here to script a successful reading, and later
    // calls return it.
    hal::HalResult<hal::KeyboardStatus> backlight{hal::unavailable("aucune interface")};
    // Raised by read_keyboard_backlight() alone; the other three probes answer without counting.
    int calls = 0;
    hal::HalResult<hal::KeyboardStatus> read_keyboard_backlight() override {
        ++calls;
        return backlight;
    }
    hal::HalResult<double> read_cpu_package_temperature() override { return hal::unavailable("pilote absent"); }
    hal::HalResult<hal::PowerPlanGuid> active_power_plan() override { return hal::PowerPlanGuid(hal::kBalancedPlan); }
    bool clipboard_available() override { return true; }
};

class ControllerFixture : public ::testing::Test {
protected:
    // Members are built in declaration order, so the folder exists before its path becomes the
    // environment's APPDATA, and the event log before the application and scheduler that keep a
    // reference or pointer to it.
    ControllerFixture() : environment(folder.fs_path()), application(events), scheduler(&events) {
        // Equals the default of FakeSession::seconds, but the two are separate: moving this clock
        // leaves the report name at sante-1700000000.html.
        environment.at_unix_seconds(1700000000);
        environment.executable = std::filesystem::path("/opt/mirabex/mirabex-ui");
        window = std::shared_ptr<RecordingWindow>(new RecordingWindow());
        tray = std::make_shared<RecordingTray>();
        // Set on the field rather than through set_visible(), so the icon's log holds no "visible
        // true" entry from the set-up.
        tray->visible = true;  // as start-up leaves it
        provider = std::make_shared<ScriptedProvider>();
        probes = std::make_shared<FixedProbes>();
        session = std::make_shared<FakeSession>();
        clipboard = std::make_shared<FakeClipboard>();

        context = std::make_shared<UiContext>();
        context->window = window;
        context->tray = tray;
        context->application = &application;
        context->scheduler = &scheduler;
        context->clipboard = clipboard;
        context->session = session;
        context->machine.provider = provider;
        context->machine.compatibility = probes;
        // Reads the member at call time, so a test can change temperature after the context is
        // built.
        context->machine.read_cpu_temperature = [this] { return temperature; };
        // Keeps answering the balanced plan even after a successful set_active; switches show in
        // plan_switches only.
        context->machine.power_plans.read_active = [] { return hal::HalResult<hal::PowerPlanGuid>(hal::PowerPlanGuid(hal::kBalancedPlan)); };
        context->machine.power_plans.set_active = [this](std::string_view guid) -> hal::HalResult<Unit> {
            // Recorded before the error check, so a refused switch is listed too.
            plan_switches.emplace_back(guid);
            if (plan_error) return fail(*plan_error);
            return Unit{};
        };
        context->environment = &environment;
        context->journal = Journal(environment);
        context->write_error = [this](std::string_view line) { error_lines.emplace_back(line); };
        // Twelve default-made sections exist from the start, so indexes 0 to 11 are valid before
        // anything is filled in.
        context->section_store = std::make_shared<std::vector<DiagnosticSection>>(12);
    }

    // The journal's lines without their time stamp: "author\taction\tdetail\tresult".
    std::vector<std::string> journal() const {
        std::vector<std::string> lines;
        // A journal that was never written fails to open, and the loop then yields an empty list.
        std::ifstream in(folder.fs_path() / "Mirabex" / "journal.log", std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            const auto tab = line.find('\t');
            // Cuts at the first tab only: "T\tauthor\taction" becomes "author\taction". A line
            // without a tab is kept whole.
            lines.push_back(tab == std::string::npos ? line : line.substr(tab + 1));
        }
        return lines;
    }

    // The context switched to read-only mode.
    void read_only() { context->read_only = true; }
    // The window gone, as after the teardown.
    void drop_window() { window.reset(); }

    mirabex::testing::TempDir folder;
    FakeEnvironment environment;
    // Must stay declared above application and scheduler, which also makes it outlive them.
    EventLog events;
    FakeApplication application;
    FakeScheduler scheduler;
    // The test's own pointer to the window also given to the context; drop_window() resets this
    // one and leaves context->window untouched.
    std::shared_ptr<RecordingWindow> window;
    std::shared_ptr<RecordingTray> tray;
    std::shared_ptr<ScriptedProvider> provider;
    std::shared_ptr<FixedProbes> probes;
    std::shared_ptr<FakeSession> session;
    std::shared_ptr<FakeClipboard> clipboard;
    std::shared_ptr<UiContext> context;

    hal::HalResult<double> temperature{hal::unavailable("pilote PawnIO absent")};
    std::vector<std::string> plan_switches;
    // While set, every plan switch fails with this error; empty means success.
    std::optional<hal::HalError> plan_error;
    std::vector<std::string> error_lines;
};

}  // namespace mirabex::ui::fakes
