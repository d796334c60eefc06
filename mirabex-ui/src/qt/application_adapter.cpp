#include "qt/application_adapter.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <fmt/format.h>

#include <utility>

#include "qt/shell_window.h"
#include "qt/tray_adapter.h"
#include "qt/window_adapter.h"

namespace mirabex::ui::qt {

ApplicationAdapter::ApplicationAdapter() = default;
ApplicationAdapter::~ApplicationAdapter() = default;

Result<std::shared_ptr<MainWindowPort>, std::string> ApplicationAdapter::create_main_window() {
    auto created = ShellWindow::create();
    if (!created) return fail(created.error().toStdString());
    auto adapter = std::make_shared<WindowAdapter>(std::move(created).value());
    if (window_created_) window_created_(adapter->shell());
    return std::shared_ptr<MainWindowPort>(std::move(adapter));
}

Result<std::shared_ptr<TrayPort>, std::string> ApplicationAdapter::create_tray_icon() {
    // A session without a notification area still gets an icon object: it says so once on the
    // standard error stream and shows nowhere.
    auto adapter = std::make_shared<TrayAdapter>();
    if (tray_created_) tray_created_(adapter->icon());
    return std::shared_ptr<TrayPort>(std::move(adapter));
}

Status<std::string> ApplicationAdapter::run_event_loop() {
    const int code = QCoreApplication::exec();
    if (code != 0) return fail(fmt::format("la boucle d'événements s'est terminée avec le code {}", code));
    return Unit{};
}

void ApplicationAdapter::quit() {
    // exit(), not quit(): Qt's quit first tries to close every window, and the window's close
    // request is the core's own handler, which may answer by hiding instead.
    QCoreApplication::exit(0);
}

void ApplicationAdapter::post(std::function<void()> task) {
    if (!task) return;
    QMetaObject::invokeMethod(&posted_, std::move(task), Qt::QueuedConnection);
}

}  // namespace mirabex::ui::qt
