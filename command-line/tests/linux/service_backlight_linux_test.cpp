// The service's backlight actions: a stop request ends a script that is running for a client.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "service_backlight.h"
#include "support/process_probe.h"
#include "support/scoped_env.h"
#include "support/stop_signal.h"
#include "support/temp_dir.h"

namespace mirabex::cli {
namespace {

using namespace std::chrono_literals;

// The main thread blocks in write(1) while a second thread waits for the script's process id on
// the fifo, then fires the stop.
TEST(ServiceBacklight, AStopEndsARunningScriptAtOnce) {
    testing::TempDir shell, temp;
    const std::filesystem::path fifo = temp.fs_path() / "started";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A shell that says it started (its process id), then never ends.
    {
        // exec keeps the process id that echo wrote, so the id read from the fifo is that of the
        // sleep itself.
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
        // Without O_NONBLOCK this open would wait for a writer, and the join would hang if the
        // script never started.
        const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, 30000) == 1) {
            char line[32] = {};
            // The last byte stays zero to end the text; strtoul stops at the line feed, so
            // "1234\n" gives 1234.
            if (::read(fd, line, sizeof line - 1) > 0) script_pid = static_cast<std::uint32_t>(std::strtoul(line, nullptr, 10));
        }
        ::close(fd);
        // Fired after a timeout too, with script_pid still 0.
        stop.fire();
    });
    const auto outcome = actions.write(1);
    // script_pid has no lock: it may be read only after this join.
    stopper.join();
    ASSERT_NE(script_pid, 0u) << "the script never started";
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(), hal::HalError::unavailable("script de rétroéclairage interrompu : arrêt demandé"));
    EXPECT_TRUE(testing::process_ends_within(script_pid, 10s));
}

}  // namespace
}  // namespace mirabex::cli
