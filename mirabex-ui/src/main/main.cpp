// mirabex-ui: the Qt adapter around the application core's start-up, run and teardown.
#include <QApplication>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/startup/startup.h"
#include "core/system/environment.h"
#include "qt/application_adapter.h"
#include "qt/clipboard_adapter.h"
#include "qt/scheduler_adapter.h"
#include "qt/termination_requests.h"
#include "qt/windowing_system.h"

using namespace mirabex::ui;
using mirabex::fail;
using mirabex::Result;
using mirabex::Status;

namespace {

// The toolkit of a session with no windowing system: start-up still runs its first steps (a
// later start hands over to the running instance and ends with 0), then fails at the window
// with the reason, as when the toolkit itself cannot make one.
class NoWindowingSystem final : public ApplicationPort {
public:
    explicit NoWindowingSystem(std::string reason) : reason_(std::move(reason)) {}

    Result<std::shared_ptr<MainWindowPort>, std::string> create_main_window() override { return fail(reason_); }
    Result<std::shared_ptr<TrayPort>, std::string> create_tray_icon() override { return fail(reason_); }
    Status<std::string> run_event_loop() override { return fail(reason_); }
    void quit() override {}
    void post(std::function<void()>) override {}

private:
    std::string reason_;
};

}  // namespace

int main(int argc, char** argv) {
    // The core reads the command line itself, in UTF-8 whatever the system's code page; the
    // toolkit's own options (-platform ...) are not its and it passes over them.
    const std::vector<std::string> arguments = process_arguments();

    // Qt would end the process with an abort of its own before start-up's first step.
    qt::WindowingSystem windowing = qt::find_windowing_system(arguments);
    if (windowing.missing) {
        NoWindowingSystem application(std::move(*windowing.missing));
        qt::SchedulerAdapter scheduler;
        return run_mirabex_ui(arguments,
                              native_startup_ports(application, scheduler, std::make_shared<qt::ClipboardAdapter>()));
    }

    // A QApplication, not a QGuiApplication: the notification-area icon's menu is a widget.
    QApplication app(argc, argv);
    windowing.asked.reset();  // the toolkit holds its own connection now
    // Closing the window is the core's decision (hide to the notification area, or quit).
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName(QStringLiteral("Mirabex"));

    qt::ApplicationAdapter application;
    qt::SchedulerAdapter scheduler;
    // SIGTERM and the like end the event loop as the icon's Quit does, and the teardown runs.
    qt::quit_on_termination_requests([&application] { application.quit(); });

    return run_mirabex_ui(arguments, native_startup_ports(application, scheduler, std::make_shared<qt::ClipboardAdapter>()));
}
