// mirabex-ui: the Qt adapter around the application core's start-up, run and teardown.
#include <QApplication>

#include <memory>

#include "core/environment.h"
#include "core/startup.h"
#include "qt/application_adapter.h"
#include "qt/clipboard_adapter.h"
#include "qt/scheduler_adapter.h"
#include "qt/termination_requests.h"

using namespace mirabex::ui;

int main(int argc, char** argv) {
    // A QApplication, not a QGuiApplication: the notification-area icon's menu is a widget.
    QApplication app(argc, argv);
    // Closing the window is the core's decision (hide to the notification area, or quit).
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName(QStringLiteral("Mirabex"));

    qt::ApplicationAdapter application;
    qt::SchedulerAdapter scheduler;
    // SIGTERM and the like end the event loop as the icon's Quit does, and the teardown runs.
    qt::quit_on_termination_requests([&application] { application.quit(); });

    // The core reads the command line itself, in UTF-8 whatever the system's code page; the
    // toolkit's own options (-platform ...) are not its and it passes over them.
    const std::vector<std::string> arguments = process_arguments();
    return run_mirabex_ui(arguments, native_startup_ports(application, scheduler, std::make_shared<qt::ClipboardAdapter>()));
}
