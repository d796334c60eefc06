// The real window wired to the application core's own handlers, as start-up wires them: the
// page's buttons reach the core through the window port, the core's single shots run on Qt
// timers, and whatever provider the test gives answers behind the machine port. The journal
// goes into a folder of the test's own.
#pragma once

#include <QCoreApplication>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/actions/ui_context.h"
#include "core/actions/ui_controller.h"
#include "core/system/environment.h"
#include "mirabex/hal/utf8_path.h"
#include "qt/scheduler_adapter.h"
#include "qt/shell_window.h"
#include "qt/window_adapter.h"
#include "support/bounds.h"
#include "support/quick_fixture.h"
#include "texts/ui_texts.h"

namespace mirabex::ui::testing {

// Only the configuration folder (APPDATA) is set, at a fixed time: nothing of the real user's
// configuration is read or written.
class ConfigFolderEnvironment final : public Environment {
public:
    explicit ConfigFolderEnvironment(std::string folder) : folder_(std::move(folder)) {}
    std::optional<std::string> variable(std::string_view name) const override {
        if (name == "APPDATA") return folder_;
        return std::nullopt;
    }
    std::chrono::system_clock::time_point now() const override {
        return std::chrono::system_clock::time_point(std::chrono::seconds(1700000000));
    }
    std::optional<std::filesystem::path> executable_path() const override { return std::nullopt; }
    std::filesystem::path working_folder() const override { return "."; }

private:
    std::string folder_;
};

class CoreWiredWindow : public QuickFixture {
protected:
    void open(std::shared_ptr<hal::HardwareProvider> provider, bool english = false, bool read_only = false,
              int width = 1120, int height = 720) {
        ASSERT_TRUE(home.isValid());
        auto created = qt::ShellWindow::create();
        ASSERT_TRUE(created.ok()) << created.error().toStdString();
        const UiTexts& texts = UiTexts::select(english);
        qt::fill_shell_texts(created.value()->globals(), texts);
        port = std::make_shared<qt::WindowAdapter>(std::move(created).value());
        contract().setProperty("notice_acknowledged", true);
        contract().setProperty("read_only", read_only);

        context = std::make_shared<UiContext>();
        context->texts = &texts;
        context->english = english;
        context->read_only = read_only;
        context->window = port;
        context->scheduler = &scheduler;
        context->machine.provider = std::move(provider);
        context->environment = &environment;
        context->journal = Journal(environment);
        context->write_error = [this](std::string_view line) { error_lines.emplace_back(line); };
        port->on_page_selected([held = context](int page) { UiController::on_page_selected(*held, page); });
        port->on_backlight_level_requested([held = context] { UiController::on_backlight_level(*held); });
        port->on_backlight_refresh([held = context] { UiController::on_backlight_refresh(*held); });

        window()->resize(width, height);
        port->show_and_raise();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window(), kBoundMs));
        settle();
    }

    void TearDown() override {
        // The window with its handlers first; pending single shots go with the scheduler.
        context.reset();
        port.reset();
    }

    qt::MainWindow& contract() const { return port->shell().contract(); }
    QQuickWindow* window() const { return port->shell().window(); }
    qt::BacklightState& backlight_global() const { return *port->shell().globals().backlight(); }

    QQuickItem* part(const char* name) const { return find_in(window()->contentItem(), QString::fromUtf8(name)); }
    // The text an item shows (a text or a button), as UTF-8 so that failures print it.
    std::string text_of(const char* name) const {
        QQuickItem* item = part(name);
        return item == nullptr ? "<no " + std::string(name) + ">" : item->property("text").toString().toStdString();
    }

    // A mouse click, delivered at once and nothing else: what the click's handler set is on
    // screen when this returns, and no timer has had its turn yet. (QTest's click runs the event
    // loop once after the release, where a single shot the handler armed runs too whenever the
    // machine was slow enough for it to come due meanwhile.)
    void click(const char* name) const {
        QQuickItem* item = part(name);
        ASSERT_NE(item, nullptr) << name;
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        const QPointF global = window()->mapToGlobal(centre);
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
            QMouseEvent event(type, centre, global, Qt::LeftButton, held, Qt::NoModifier);
            QCoreApplication::sendEvent(window(), &event);
        }
    }

    // The sidebar's Devices entry, as a user opens the page.
    void open_devices_page() {
        click("nav_entry_6");
        settle();
        ASSERT_NE(part("devices_page"), nullptr);
    }

    // Runs the event loop until `done` holds, or the bound.
    static bool wait_until(const std::function<bool()>& done, int bound_ms = kBoundMs) {
        const bool reached = QTest::qWaitFor(done, bound_ms);
        settle();
        return reached;
    }

    // The journal's lines without their time stamp: "author\taction\tdetail\tresult".
    std::vector<std::string> journal() const {
        std::vector<std::string> lines;
        std::ifstream in(path_from_utf8(home.path().toStdString()) / "Mirabex" / "journal.log", std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            const auto tab = line.find('\t');
            lines.push_back(tab == std::string::npos ? line : line.substr(tab + 1));
        }
        return lines;
    }

    QTemporaryDir home;
    ConfigFolderEnvironment environment{home.path().toStdString()};
    qt::SchedulerAdapter scheduler;
    std::shared_ptr<qt::WindowAdapter> port;
    std::shared_ptr<UiContext> context;
    std::vector<std::string> error_lines;
};

}  // namespace mirabex::ui::testing
