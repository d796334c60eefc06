// The service's backlight actions: a stop request ends a script that is running for a client,
// nothing a script starts outlives it, and a fixture root is taken only when it is root's alone.
#include <fcntl.h>
#include <glob.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "service/descendants.h"
#include "service/service_backlight.h"
#include "support/file_text.h"
#include "support/linux/bounded_wait.h"
#include "support/process_probe.h"
#include "support/scoped_env.h"
#include "support/stop_signal.h"
#include "support/temp_dir.h"

namespace mirabex::cli {
namespace {

using namespace std::chrono_literals;

TEST(ServiceBacklight, AStopEndsARunningScriptAtOnce) {
    testing::TempDir shell, temp;
    const std::filesystem::path fifo = temp.fs_path() / "started";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A shell that says it started (its process id), then never ends.
    {
        std::ofstream(shell.fs_path() / "sh") << "#!/bin/sh\necho $$ > \"$MIRABEX_FAKE_STARTED\"\nexec sleep 300\n";
    }
    ::chmod((shell.fs_path() / "sh").c_str(), 0755);
    testing::ScopedEnv env;
    env.set("MIRABEX_FAKE_STARTED", fifo.string()).set("TMPDIR", temp.path());

    testing::TestStopSignal stop;
    hal::ProgramOptions script = service_script_options(stop.signal());
    script.folders = {shell.path()};
    const BacklightActions actions = service_backlight_actions(script);

    std::uint32_t script_pid = 0;
    std::thread stopper([&] {
        const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, 30000) == 1) {
            char line[32] = {};
            if (::read(fd, line, sizeof line - 1) > 0) script_pid = static_cast<std::uint32_t>(std::strtoul(line, nullptr, 10));
        }
        ::close(fd);
        stop.fire();
    });
    const auto outcome = actions.write(1);
    stopper.join();
    ASSERT_NE(script_pid, 0u) << "the script never started";
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(), hal::HalError::unavailable("script de rétroéclairage interrompu : arrêt demandé"));
    EXPECT_TRUE(testing::process_ends_within(script_pid, 10s));
}

// A script that leaves something running in a session of its own, out of its process group,
// even something that itself leaves a child: in a process that adopts its programs' orphans, as
// the service does, nothing is left of it once the action has returned, of any generation.
TEST(ServiceBacklight, NothingAScriptStartedOutlivesIt) {
    const struct {
        const char* name;
        const char* detached;  // records the pid of what must not outlive the action in $MIRABEX_FAKE_LEFT
    } cases[] = {
        {"a detached child", "setsid sh -c 'echo $$ > \"$MIRABEX_FAKE_LEFT\"; exec sleep 301'"},
        {"the child of a detached child", "setsid sh -c 'sleep 301 & echo $! > \"$MIRABEX_FAKE_LEFT\"; wait'"},
    };
    for (const auto& c : cases) {
        testing::TempDir shell, temp;
        const std::filesystem::path left = temp.fs_path() / "left";
        {
            std::ofstream(shell.fs_path() / "sh")
                << "#!/bin/sh\n"
                << c.detached << " </dev/null >/dev/null 2>&1 &\n"
                << "while [ ! -s \"$MIRABEX_FAKE_LEFT\" ]; do sleep 0.01; done\n"
                   "echo '{\"available\":true,\"known\":true,\"level\":1,\"max_level\":2,\"source\":\"hid\","
                   "\"applied\":true,\"reason\":\"\"}'\n";
        }
        ::chmod((shell.fs_path() / "sh").c_str(), 0755);
        testing::ScopedEnv env;
        env.set("MIRABEX_FAKE_LEFT", left.string()).set("TMPDIR", temp.path());

        const pid_t service = ::fork();
        if (service == 0) {
            if (!adopt_orphaned_descendants()) ::_exit(3);
            testing::TestStopSignal stop;
            hal::ProgramOptions script = service_script_options(stop.signal());
            script.folders = {shell.path()};
            ::_exit(service_backlight_actions(script).read().ok() ? 0 : 2);
        }
        const int status = testing::wait_for_child(service).value_or(-1);
        std::ifstream recorded(left);
        pid_t sleeper = 0;
        recorded >> sleeper;
        ASSERT_GT(sleeper, 0) << c.name << ": the script never started it";
        const bool ended = testing::process_ends_within(static_cast<std::uint32_t>(sleeper), 5s);
        if (!ended) ::kill(sleeper, SIGKILL);
        EXPECT_TRUE(ended) << c.name << ": left running after the action returned";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name;
    }
}

bool machine_has_keyboard_led() {
    glob_t found{};
    const bool any = ::glob("/sys/class/leds/*kbd_backlight*", 0, nullptr, &found) == 0 && found.gl_pathc > 0;
    ::globfree(&found);
    return any;
}

// Root's service handed a fixture root (`sudo -E` passes the variable on): it writes a level
// into the tree's LED only when the tree is root's alone. Through nobody's tree, whose brightness
// leads to a root-only file, the script works on the system's own LED class instead.
TEST(ServiceBacklight, WritesIntoAFixtureRootOnlyWhenItIsRootsAlone) {
    if (::geteuid() != 0) GTEST_SKIP() << "the service runs as root";
    if (machine_has_keyboard_led()) GTEST_SKIP() << "would set this machine's own keyboard backlight";
    const struct {
        const char* name;
        bool nobodys;
        const char* expected_secret;
        bool applied;
    } cases[] = {
        {"root's tree", false, "2\n", true},
        {"nobody's tree", true, "0\n", false},
    };
    for (const auto& c : cases) {
        testing::TempDir base, secrets;
        const std::filesystem::path root = base.fs_path() / "root";
        const std::filesystem::path led = root / "sys" / "class" / "leds" / "tpacpi::kbd_backlight";
        const std::filesystem::path secret = secrets.fs_path() / "secret";
        std::filesystem::create_directories(led);
        std::ofstream(led / "max_brightness") << "2\n";
        std::ofstream(secret) << "0\n";
        ::chmod(secret.c_str(), 0600);
        if (c.nobodys) {
            std::filesystem::create_symlink(secret, led / "brightness");
            ::lchown(root.c_str(), 65534, 65534);
            for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
                ::lchown(entry.path().c_str(), 65534, 65534);
            }
        } else {
            std::ofstream(led / "brightness") << "0\n";
        }
        testing::ScopedEnv env;
        env.set("MIRABEX_LINUX_ROOT", root.string());
        testing::TestStopSignal stop;
        const auto outcome = service_backlight_actions(service_script_options(stop.signal())).write(2);
        EXPECT_EQ(outcome.ok(), c.applied) << c.name << ": " << (outcome.ok() ? "" : outcome.error().message);
        const std::filesystem::path written = c.nobodys ? secret : led / "brightness";
        EXPECT_EQ(testing::read_whole_file(written), c.expected_secret) << c.name;
        if (c.nobodys) {
            struct stat info {};
            ASSERT_EQ(::stat(secret.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, 0600u) << c.name;
        }
    }
}

}  // namespace
}  // namespace mirabex::cli
