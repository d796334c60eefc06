// When a Linux session has no windowing system that answers the toolkit is never started: what
// counts as one, asked of real X servers and of a socket standing for a Wayland compositor.
#include <xcb/xcb.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../core/support/fake_environment.h"
#include "linux/unix_socket_linux.h"
#include "qt/windowing_system.h"
#include "support/x_server.h"

using mirabex::ui::fakes::FakeEnvironment;
using mirabex::ui::qt::find_windowing_system;
using mirabex::ui::testing::XServer;

namespace {

class WindowingSystem : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        open_server = std::make_unique<XServer>();
        refusing_server = std::make_unique<XServer>(QByteArray::fromHex("0123456789abcdef0123456789abcdef"));
        runtime = std::make_unique<QTemporaryDir>();
        // Stands for a compositor: it listens on its socket in the runtime folder.
        compositor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const auto address = mirabex::ui::linux_port::unix_socket_address(runtime->filePath(QStringLiteral("wayland-test")).toStdString());
        listening = address && ::bind(compositor, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0 &&
                    ::listen(compositor, 8) == 0;
        // And a busy one, whose listen queue is full: a queue of none holds the one connection
        // it never takes, and a connection that will not wait is told to come back later.
        busy_compositor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        waiting = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        const auto busy = mirabex::ui::linux_port::unix_socket_address(runtime->filePath(QStringLiteral("wayland-busy")).toStdString());
        const auto connect = [&busy](int fd) { return ::connect(fd, reinterpret_cast<const sockaddr*>(&*busy), sizeof *busy); };
        listening = listening && busy &&
                    ::bind(busy_compositor, reinterpret_cast<const sockaddr*>(&*busy), sizeof *busy) == 0 &&
                    ::listen(busy_compositor, 0) == 0 && connect(waiting) == 0;
        const int turned_away = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        listening = listening && connect(turned_away) != 0 && errno == EAGAIN;
        ::close(turned_away);
    }
    static void TearDownTestSuite() {
        ::close(waiting);
        ::close(busy_compositor);
        ::close(compositor);
        runtime.reset();
        refusing_server.reset();
        open_server.reset();
    }

    void SetUp() override {
        ASSERT_FALSE(open_server->display().empty()) << "Xvfb did not start";
        ASSERT_FALSE(refusing_server->display().empty()) << "Xvfb did not start";
        ASSERT_TRUE(listening);
        // This process shows the refusing server no cookie: an authority file with none.
        ASSERT_TRUE(own_authority.isValid());
        XServer::write_authority(own_authority.filePath(QStringLiteral("authority")), {});
        const char* kept = std::getenv("XAUTHORITY");
        if (kept != nullptr) kept_authority = kept;
        ::setenv("XAUTHORITY", QFile::encodeName(own_authority.filePath(QStringLiteral("authority"))).constData(), 1);
    }
    void TearDown() override {
        if (kept_authority) {
            ::setenv("XAUTHORITY", kept_authority->c_str(), 1);
        } else {
            ::unsetenv("XAUTHORITY");
        }
    }

    // $X, $REFUSING and $RUNTIME in a case stand for the servers and the runtime folder.
    static std::string expand(std::string text) {
        const std::map<std::string, std::string> names{{"$X", open_server->display()},
                                                       {"$REFUSING", refusing_server->display()},
                                                       {"$RUNTIME", runtime->path().toStdString()}};
        for (const auto& [name, value] : names) {
            for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size())) {
                text.replace(at, name.size(), value);
            }
        }
        return text;
    }

    static inline std::unique_ptr<XServer> open_server;
    static inline std::unique_ptr<XServer> refusing_server;
    static inline std::unique_ptr<QTemporaryDir> runtime;
    static inline int compositor = -1;
    static inline int busy_compositor = -1;
    static inline int waiting = -1;
    static inline bool listening = false;

    QTemporaryDir own_authority;
    std::optional<std::string> kept_authority;
};

TEST_F(WindowingSystem, ADisplayThatAnswersOrANamedPlatformLetsTheToolkitTry) {
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        std::vector<std::pair<std::string, std::string>> variables;
        bool missing;
        const char* said = "";  // what the reason names
    } cases[] = {
        {"nothing at all", {}, {}, true, "DISPLAY"},
        {"empty display variables", {}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, true},
        {"an X display that answers", {}, {{"DISPLAY", "$X"}}, false},
        {"an X display nobody serves", {}, {{"DISPLAY", ":999"}}, true, "« :999 »"},
        {"an X display that refuses us", {}, {{"DISPLAY", "$REFUSING"}}, true, "$REFUSING"},
        {"a Wayland compositor that answers", {}, {{"WAYLAND_DISPLAY", "wayland-test"}, {"XDG_RUNTIME_DIR", "$RUNTIME"}}, false},
        {"a Wayland compositor named by its path", {}, {{"WAYLAND_DISPLAY", "$RUNTIME/wayland-test"}}, false},
        {"a Wayland compositor whose listen queue is full",
         {},
         {{"WAYLAND_DISPLAY", "wayland-busy"}, {"XDG_RUNTIME_DIR", "$RUNTIME"}},
         false},
        {"a Wayland display nobody serves",
         {},
         {{"WAYLAND_DISPLAY", "wayland-none"}, {"XDG_RUNTIME_DIR", "$RUNTIME"}},
         true,
         "« wayland-none »"},
        {"a Wayland display without a runtime folder", {}, {{"WAYLAND_DISPLAY", "wayland-test"}}, true, "XDG_RUNTIME_DIR"},
        {"no compositor, but an X display that answers",
         {},
         {{"WAYLAND_DISPLAY", "wayland-none"}, {"XDG_RUNTIME_DIR", "$RUNTIME"}, {"DISPLAY", "$X"}},
         false},
        {"a Wayland session with no compositor at its usual place",
         {},
         {{"XDG_SESSION_TYPE", "wayland"}, {"XDG_RUNTIME_DIR", "$RUNTIME"}},
         true,
         "wayland-0"},
        {"a Wayland socket handed over", {}, {{"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_SOCKET", "3"}}, false},
        {"the X platform named without a display", {}, {{"QT_QPA_PLATFORM", "xcb"}}, true, "DISPLAY"},
        {"the X platform named, a dead Wayland display aside",
         {},
         {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", "$X"}, {"WAYLAND_DISPLAY", "wayland-none"}},
         false},
        {"the Wayland platform named, an X display aside",
         {},
         {{"QT_QPA_PLATFORM", "wayland"}, {"DISPLAY", "$X"}, {"XDG_RUNTIME_DIR", "$RUNTIME"}},
         true,
         "wayland-0"},
        {"a list of platforms with arguments", {}, {{"QT_QPA_PLATFORM", "Wayland;XCB:nograb"}, {"DISPLAY", "$X"}}, false},
        {"a platform in the environment", {}, {{"QT_QPA_PLATFORM", "offscreen"}}, false},
        {"an empty platform variable", {}, {{"QT_QPA_PLATFORM", ""}}, true},
        {"the toolkit's option", {"--background", "-platform", "offscreen"}, {}, false},
        {"the option with two dashes", {"--platform", "vnc"}, {}, false},
        {"the option over the variable", {"-platform", "xcb"}, {{"QT_QPA_PLATFORM", "offscreen"}}, true, "DISPLAY"},
        {"the option without its value", {"-platform"}, {}, true},
        {"the program's own options only", {"--lang", "en", "--read-only"}, {}, true},
        {"the toolkit's display option", {"-display", "$X"}, {}, false},
        {"the display option over the variable", {"-display", ":999"}, {{"DISPLAY", "$X"}}, true, ":999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> arguments{"mirabex-ui"};
        for (const std::string& argument : c.arguments) arguments.push_back(expand(argument));
        FakeEnvironment environment;
        for (const auto& [name, value] : c.variables) environment.variables[name] = expand(value);
        const auto missing = find_windowing_system(arguments, environment).missing;
        EXPECT_EQ(missing.has_value(), c.missing) << missing.value_or("");
        if (missing) {
            EXPECT_NE(missing->find(expand(c.said)), std::string::npos) << *missing;
        }
    }
}

// The connection that asked the display stays open until the toolkit has its own, so that a
// server with no other client does not reset (and refuse the toolkit) in between. The server
// numbers its clients from the lowest free slot: the toolkit's connection gets another slot
// than a lone client's while the asking one is held, and that slot again once it is let go.
TEST_F(WindowingSystem, TheConnectionThatAskedIsHeldUntilLetGo) {
    const auto slot_of_a_new_client = [] {
        xcb_connection_t* client = xcb_connect(open_server->display().c_str(), nullptr);
        EXPECT_EQ(xcb_connection_has_error(client), 0);
        const std::uint32_t base = xcb_connection_has_error(client) == 0 ? xcb_get_setup(client)->resource_id_base : 0;
        xcb_disconnect(client);
        return base;
    };
    const std::uint32_t lone = slot_of_a_new_client();
    FakeEnvironment environment;
    environment.variables["DISPLAY"] = open_server->display();
    auto found = find_windowing_system(std::vector<std::string>{"mirabex-ui"}, environment);
    ASSERT_FALSE(found.missing) << *found.missing;
    ASSERT_NE(found.asked, nullptr);
    EXPECT_NE(slot_of_a_new_client(), lone);
    found.asked.reset();
    EXPECT_EQ(slot_of_a_new_client(), lone);
}

}  // namespace
