// The core's toolkit port over Qt: the window and the icon it creates, the event loop, and
// the road from any thread to the interface thread.
#pragma once

#include <QObject>

#include <functional>

#include "core/ports/application_port.h"

namespace mirabex::ui::qt {

class ShellWindow;
class TrayIcon;

class ApplicationAdapter : public ApplicationPort {
public:
    // Needs the QApplication to exist (the icon's menu is a widget); lives on its thread.
    ApplicationAdapter();
    ~ApplicationAdapter() override;

    Result<std::shared_ptr<MainWindowPort>, std::string> create_main_window() override;
    Result<std::shared_ptr<TrayPort>, std::string> create_tray_icon() override;
    Status<std::string> run_event_loop() override;
    void quit() override;
    void post(std::function<void()> task) override;

    // Called with the window on screen, and with the icon, each time one is made, before the
    // core fills it: the test launcher sizes the window and looks at both from there.
    void on_window_created(std::function<void(ShellWindow&)> observer) { window_created_ = std::move(observer); }
    void on_tray_created(std::function<void(TrayIcon&)> observer) { tray_created_ = std::move(observer); }

private:
    // The context of posted tasks: those still queued when it goes are dropped.
    QObject posted_;
    std::function<void(ShellWindow&)> window_created_;
    std::function<void(TrayIcon&)> tray_created_;
};

}  // namespace mirabex::ui::qt
