// mirabex-ui: until the application core is wired in, the shell window with the French
// texts and the notice, and the notification-area icon.
#include <QApplication>
#include <QQuickWindow>

#include <cstdio>

#include "qt/shell_window.h"
#include "qt/tray_icon.h"
#include "texts/ui_texts.h"
#include "window/shell_texts.h"

using namespace mirabex::ui;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName(QStringLiteral("Mirabex"));

    auto created = qt::ShellWindow::create();
    if (!created) {
        std::fprintf(stderr, "mirabex-ui : %s\n", created.error().toUtf8().constData());
        return 1;
    }
    std::unique_ptr<qt::ShellWindow> shell = std::move(created).value();
    const UiTexts& texts = UiTexts::french();
    qt::fill_shell_texts(shell->globals(), texts);

    qt::MainWindow& window = shell->contract();
    window.on_notice_continue([&window] { window.setProperty("notice_acknowledged", true); });

    qt::TrayIcon tray;
    for (int plan = 0; plan < 3; ++plan) {
        tray.set_plan_label(plan, QString::fromStdString(std::string(texts[kPlanLabelEntries[plan]])));
    }
    tray.set_tooltip(QStringLiteral("Mirabex"));
    QQuickWindow* native = shell->window();
    tray.on_open([native] {
        native->show();
        native->raise();
        native->requestActivate();
    });
    tray.on_quit([&tray] {
        tray.set_visible(false);
        QCoreApplication::quit();
    });
    tray.set_visible(true);
    shell->on_close_requested([&tray] {
        tray.set_visible(false);
        QCoreApplication::quit();
    });
    return shell->run();
}
