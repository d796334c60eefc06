// Start with Windows and reset everything through the real session: the prefix's own reg.exe
// behind the handlers, the Run value read back by reg.exe itself.
#include <gtest/gtest.h>

#include "core/config/downloads.h"
#include "core/system/single_instance.h"
#include "core/startup/startup.h"
#include "core/config/start_at_login.h"
#include "core/config/user_session.h"
#include "mirabex/hal/process.h"
#include "support/controller_fixture.h"
#include "support/fake_machine.h"
#include "support/instance_holder.h"
#include "support/run_value_lock.h"

namespace mirabex::ui {
namespace {

// The space in the path matters: the Run value has to quote the program, and the first test
// compares those quotes.
constexpr const char* kExe = "C:\\Program Files\\Mirabex Test\\mirabex-ui.exe";

// Replaces the fixture's session with the native one, so the handlers change the real registry.
// The lock is a member: it is taken before the constructor body first touches the Run value and
// released after the destructor body has removed it.
class RealSessionSettings : public fakes::ControllerFixture {
protected:
    RealSessionSettings() {
        environment.executable = std::filesystem::path(kExe);
        // The executable is set first, so the session is created from an environment that already
        // names it.
        real = native_user_session(environment);
        context->session = real;
        // Each test starts without a Run value, whatever an earlier run left.
        EXPECT_TRUE(real->set_run_key(kExe, false).ok());
    }
    ~RealSessionSettings() override { (void)real->set_run_key(kExe, false); }

    // The Run value as reg.exe itself prints it.
    std::optional<std::string> run_value() const {
        // Asks reg.exe in a separate process, so the answer does not come from the session under
        // test. reg.exe ends with a non-zero code when the value does not exist, which reads as
        // nullopt here.
        auto query = hal::run_program_captured("reg.exe", {"query", std::string(kRunKey), "/v", std::string(kRunValueName)});
        if (!query.ok() || query->exit_code != 0) return std::nullopt;
        auto value = find_registry_string(query->standard_output, kRunValueName);
        return value ? std::optional<std::string>(value->data) : std::nullopt;
    }

    testing_programs::RunValueLock lock;
    std::shared_ptr<UserSession> real;
};

TEST_F(RealSessionSettings, StartWithWindowsWritesTheRunValueAndResetRemovesIt) {
    UiController::on_start_with_windows_toggled(*context, true);
    EXPECT_TRUE(window->value<bool>("start_with_windows_checked"));
    EXPECT_EQ(run_value(), "\"C:\\Program Files\\Mirabex Test\\mirabex-ui.exe\" --background");

    UiController::on_reset_all(*context);
    EXPECT_FALSE(run_value());
    EXPECT_FALSE(window->value<bool>("start_with_windows_checked"));
    EXPECT_FALSE(context->preferences->start_with_windows);

    // Off when it is already off is no failure.
    UiController::on_start_with_windows_toggled(*context, false);
    // Tells the whole sequence in order. The reset has four steps: the backlight and the power
    // plan are not applied, the Run entry and the preferences are, hence "2 appliquée(s), 2
    // ignorée(s)". The last line is the switch-off that found nothing to remove.
    EXPECT_EQ(journal(), (std::vector<std::string>{
                             "utilisateur\tdémarrage Windows\tactivation : true\tok",
                             "utilisateur\trétroéclairage\tniveau 0\tnon appliqué : interface non détectée",
                             "utilisateur\tplan d'alimentation\taucun plan mémorisé\tnon appliqué : rien à restaurer",
                             "utilisateur\tdémarrage Windows\tentrée Run retirée\tok",
                             "utilisateur\tpréférences\tvaleurs par défaut\tok",
                             "utilisateur\tréinitialisation\t2 appliquée(s), 2 ignorée(s)\tok",
                             "utilisateur\tdémarrage Windows\tactivation : false\tok",
                         }));
    EXPECT_TRUE(error_lines.empty());
}

// The whole run on this platform's own session and instance lock: start-up asks reg.exe for
// the Run value, holds the mutex while the loop runs, and the box changes the real value.
TEST_F(RealSessionSettings, StartUpReadsTheRunValueAndHoldsTheMutexWhileItRuns) {
    // Set behind the core's back before start-up, so a checked box can only come from reading the
    // registry.
    ASSERT_TRUE(real->set_run_key(kExe, true).ok());
    InstanceSettings instance;
    // A unique name keeps this run apart from an installed program and from other tests; the title
    // below matches no window that a refused start could bring forward.
    instance.name = testing_programs::unique_instance_name();
    instance.window_title = "Mirabex test no such window";
    instance.tries = 2;
    instance.pause = std::chrono::milliseconds(1);
    // The guard is a temporary that ends with the call, so asking does not keep the lock.
    const auto later_start = [&] { return SingleInstanceGuard::acquire(instance).answer(); };

    fakes::FakeMachine machine;
    StartupPorts ports;
    ports.application = &application;
    ports.scheduler = &scheduler;
    ports.clipboard = clipboard;
    ports.machine = machine.access();
    ports.session = real;
    ports.environment = &environment;
    ports.acquire_instance = [&] { return acquire_instance_lock(instance); };
    ports.write_error = [this](std::string_view line) { error_lines.emplace_back(line); };
    // Runs inside the application's loop, while run_mirabex_ui holds the instance lock. An ASSERT
    // in here leaves only the lambda; the loop then ends as usual and the checks after it still
    // run.
    application.while_running = [&] {
        const auto shown = application.window();
        ASSERT_TRUE(shown);
        EXPECT_TRUE(shown->value<bool>("start_with_windows_checked"));
        EXPECT_EQ(later_start(), SingleInstanceGuard::Answer::AnotherInstance);
        // Goes through the handler that start-up registered, where the other tests call
        // UiController directly, so the wiring is covered as well.
        shown->start_with_windows_toggled(false);
        EXPECT_FALSE(shown->value<bool>("start_with_windows_checked"));
        EXPECT_FALSE(run_value());
    };
    const std::vector<std::string> arguments{"mirabex-ui"};
    EXPECT_EQ(run_mirabex_ui(arguments, ports), 0);
    // The lock is free again once run_mirabex_ui has returned.
    EXPECT_EQ(later_start(), SingleInstanceGuard::Answer::FirstInstance);
    // One line only: the value set directly through the session before start-up is not journaled.
    EXPECT_EQ(journal(), (std::vector<std::string>{"utilisateur\tdémarrage Windows\tactivation : false\tok"}));
    EXPECT_TRUE(error_lines.empty());
}

TEST_F(RealSessionSettings, ReadOnlyPutsTheBoxBackToTheRealRunValue) {
    ASSERT_TRUE(real->set_run_key(kExe, true).ok());
    read_only();
    // A real click changes the box before the handler runs, so the property is already false when
    // the handler has to put it back.
    window->user_sets("start_with_windows_checked", false);
    UiController::on_start_with_windows_toggled(*context, false);
    EXPECT_TRUE(window->value<bool>("start_with_windows_checked"));
    // The value is still in the registry: in read-only mode the handler read it and did not remove
    // it.
    EXPECT_TRUE(run_value());
}

}  // namespace
}  // namespace mirabex::ui
