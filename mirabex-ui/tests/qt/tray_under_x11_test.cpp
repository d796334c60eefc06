// The program's binary under an X server of the test's own, with or without a panel that holds
// notification-area icons (trayer): closing the window hides it only while the icon is in such
// a panel, a panel that starts after the program still gets the icon, a panel that ends while
// the window is hidden brings the window back, and a close sent as a window manager sends it is
// what the program answers.
#include <xcb/xcb.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/bounds.h"
#include "support/own_user.h"
#include "support/x_server.h"

namespace {

using mirabex::ui::testing::kBoundMs;
using mirabex::ui::testing::OwnUserTest;
using mirabex::ui::testing::XServer;

// The test's own connection to the server: it looks at the windows and speaks as a window
// manager would.
class X11Client {
public:
    explicit X11Client(const std::string& display) : connection_(xcb_connect(display.c_str(), nullptr)) {
        if (ok()) root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    ~X11Client() { xcb_disconnect(connection_); }
    X11Client(const X11Client&) = delete;
    X11Client& operator=(const X11Client&) = delete;

    bool ok() const { return xcb_connection_has_error(connection_) == 0; }

    // A tray manager owns the notification area's selection of the first screen.
    bool tray_manager_present() {
        const xcb_atom_t selection = atom("_NET_SYSTEM_TRAY_S0");
        std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
            xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, selection), nullptr), &std::free);
        return owner && owner->owner != XCB_NONE;
    }

    // The program's main window: a top-level window of its class that a window manager would
    // manage. 0 while there is none. The icon's own window has the same class, and is a
    // top-level one too until the panel embeds it (and again for a moment once the panel has
    // ended), but it bypasses window managers (override-redirect), which no reparenting
    // changes: seen at the root, then viewable once embedded, it would pass for the window.
    xcb_window_t main_window() {
        for (const xcb_window_t window : children(root_)) {
            const auto attributes = attributes_of(window);
            if (attributes && !attributes->override_redirect && is_programs(window)) return window;
        }
        return XCB_NONE;
    }

    bool viewable(xcb_window_t window) {
        const auto attributes = attributes_of(window);
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    // A window of the program's inside another client's top-level window: its icon, embedded
    // in the panel.
    bool icon_embedded() {
        for (const xcb_window_t top : children(root_)) {
            if (is_programs(top)) continue;
            if (holds_programs_window(top)) return true;
        }
        return false;
    }

    // WM_DELETE_WINDOW, as the title bar's close button makes a window manager send it.
    void close(xcb_window_t window) {
        xcb_client_message_event_t event;
        std::memset(&event, 0, sizeof event);
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom("WM_PROTOCOLS");
        event.data.data32[0] = atom("WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        xcb_flush(connection_);
    }

private:
    xcb_atom_t atom(const char* name) {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(connection_,
                                  xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
                                  nullptr),
            &std::free);
        return reply ? reply->atom : XCB_NONE;
    }

    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes_of(xcb_window_t window) {
        return {xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr),
                &std::free};
    }

    std::vector<xcb_window_t> children(xcb_window_t parent) {
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(connection_, xcb_query_tree(connection_, parent), nullptr), &std::free);
        if (!tree) return {};
        const xcb_window_t* first = xcb_query_tree_children(tree.get());
        return {first, first + xcb_query_tree_children_length(tree.get())};
    }

    bool holds_programs_window(xcb_window_t parent) {
        for (const xcb_window_t child : children(parent)) {
            if (is_programs(child) || holds_programs_window(child)) return true;
        }
        return false;
    }

    // WM_CLASS is "instance\0class\0"; the class is the program's name.
    bool is_programs(xcb_window_t window) {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> property(
            xcb_get_property_reply(connection_,
                                   xcb_get_property(connection_, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64),
                                   nullptr),
            &std::free);
        if (!property) return false;
        const char* value = static_cast<const char*>(xcb_get_property_value(property.get()));
        const std::string text(value, static_cast<std::size_t>(xcb_get_property_value_length(property.get())));
        const std::size_t instance_end = text.find('\0');
        if (instance_end == std::string::npos) return false;
        const std::size_t class_end = text.find('\0', instance_end + 1);
        return text.substr(instance_end + 1, class_end - instance_end - 1) == "Mirabex";
    }

    xcb_connection_t* connection_;
    xcb_window_t root_ = XCB_NONE;
};

class TrayUnderX11 : public OwnUserTest {
protected:
    // This test's user on `display`, with no other windowing system, and no session bus: the
    // icon can go nowhere but to a panel on that display.
    QProcessEnvironment environment_for(const std::string& display) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_SESSION_TYPE", "XAUTHORITY"}) {
            environment.remove(QString::fromLatin1(name));
        }
        environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
        return environment;
    }

    static void start_program(QProcess& program, const QProcessEnvironment& environment) {
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(MIRABEX_UI_PROGRAM), {QStringLiteral("--profiles"), QStringLiteral(MIRABEX_PROFILES_DIR)});
    }
};

TEST_F(TrayUnderX11, ClosingHidesOnlyWhileThePanelShowsTheIcon) {
    enum class Panel { none, before_the_start, after_the_start, gone_before_the_close, gone_while_hidden };
    struct Case {
        const char* name;
        Panel panel;
        bool hides;
    };
    const Case cases[] = {
        {"no panel: the close ends the program", Panel::none, false},
        {"a panel from the start: the close hides", Panel::before_the_start, true},
        {"a panel that starts after the program: it gets the icon, the close hides", Panel::after_the_start, true},
        {"a panel gone before the close: the close ends the program", Panel::gone_before_the_close, false},
        {"a panel gone while the window is hidden: the window comes back", Panel::gone_while_hidden, true},
    };
    const std::string not_shown = "zone de notification indisponible : l'icône de Mirabex n'est pas affichée\n";
    const std::string close_quits = "zone de notification indisponible : fermer la fenêtre quitte Mirabex\n";
    const std::string shown_again = "zone de notification disparue : la fenêtre masquée est affichée de nouveau\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XServer server;
        ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
        X11Client x(server.display());
        ASSERT_TRUE(x.ok());
        const QProcessEnvironment environment = environment_for(server.display());

        QProcess panel;
        panel.setProcessEnvironment(environment);
        const auto start_panel = [&] {
            panel.start(QStringLiteral("trayer"), {"--edge", "top", "--align", "right", "--widthtype", "pixel", "--width",
                                                   "200", "--heighttype", "pixel", "--height", "32"});
            return QTest::qWaitFor([&] { return x.tray_manager_present(); }, kBoundMs);
        };
        if (c.panel == Panel::before_the_start || c.panel == Panel::gone_before_the_close ||
            c.panel == Panel::gone_while_hidden) {
            ASSERT_TRUE(start_panel()) << "trayer did not take the notification area";
        }

        QProcess program;
        start_program(program, environment);
        std::string errors;
        xcb_window_t window = XCB_NONE;
        const bool shown = QTest::qWaitFor(
            [&] {
                errors += program.readAllStandardError().toStdString();
                window = x.main_window();
                return window != XCB_NONE && x.viewable(window);
            },
            kBoundMs);
        ASSERT_TRUE(shown) << errors;
        // Whether the program has said `line` on its standard error, by the bound.
        const auto says = [&](const std::string& line) {
            return QTest::qWaitFor(
                [&] {
                    errors += program.readAllStandardError().toStdString();
                    return errors.find(line) != std::string::npos;
                },
                kBoundMs);
        };
        // The program made its icon before it showed the window; where no panel was, it said so.
        const bool no_panel_at_the_start = c.panel == Panel::none || c.panel == Panel::after_the_start;
        if (no_panel_at_the_start) {
            ASSERT_TRUE(says(not_shown)) << errors;
        }

        if (c.panel == Panel::after_the_start) {
            ASSERT_TRUE(start_panel()) << "trayer did not take the notification area";
        }
        if (c.panel != Panel::none) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return x.icon_embedded(); }, kBoundMs)) << "the icon never reached the panel";
        }
        // The panel ends, and with it the notification area.
        const auto end_panel = [&] {
            panel.terminate();
            return panel.waitForFinished(kBoundMs) && QTest::qWaitFor([&] { return !x.tray_manager_present(); }, kBoundMs);
        };
        if (c.panel == Panel::gone_before_the_close) {
            ASSERT_TRUE(end_panel()) << "trayer did not end";
        }

        x.close(window);
        if (c.panel == Panel::gone_while_hidden) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !x.viewable(window); }, kBoundMs)) << "the close did not hide the window";
            ASSERT_TRUE(end_panel()) << "trayer did not end";
            EXPECT_TRUE(QTest::qWaitFor([&] { return x.viewable(window); }, kBoundMs)) << "the window did not come back";
            EXPECT_TRUE(says(shown_again)) << errors;
            EXPECT_EQ(program.state(), QProcess::Running) << errors;
            program.terminate();
        } else if (c.hides) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !x.viewable(window); }, kBoundMs)) << "the close did not hide the window";
            // Hidden, not ended: a second start brings it back.
            QProcess second;
            start_program(second, environment);
            ASSERT_TRUE(second.waitForFinished(kBoundMs));
            EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
            EXPECT_TRUE(QTest::qWaitFor([&] { return x.viewable(window); }, kBoundMs)) << "the window did not come back";
            program.terminate();
        }
        ASSERT_TRUE(program.waitForFinished(kBoundMs)) << "the program did not end";
        errors += program.readAllStandardError().toStdString();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << errors;
        EXPECT_EQ(program.exitCode(), 0) << errors;
        EXPECT_EQ(errors.find(not_shown) != std::string::npos, no_panel_at_the_start) << errors;
        EXPECT_EQ(errors.find(close_quits) != std::string::npos, !c.hides) << errors;
        EXPECT_EQ(errors.find(shown_again) != std::string::npos, c.panel == Panel::gone_while_hidden) << errors;
        EXPECT_EQ(errors.find("Error"), std::string::npos) << errors;

        if (panel.state() != QProcess::NotRunning) {
            panel.terminate();
            panel.waitForFinished(kBoundMs);
        }
    }
}

}  // namespace
