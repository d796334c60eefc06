// By-hand measure of the Windows service beside floods of silent connections, under wine: how
// many of 20 clients find an instance of the pipe, when they try once and when they wait for one
// as the library's client does, what they are answered, and the time each took. Registers the
// service of mirabex.exe beside it, serves, and removes it again; wine's prefix of the tests
// (build/windows-cross/wineprefix) is the one to run it in.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "mirabex/hal/backlight.h"
#include "service/pipe_request.h"
#include "install/windows/service_install_windows.h"
#include "service/windows/service_control.h"
#include "support/test_paths.h"

namespace {

using namespace mirabex::cli;
using Clock = std::chrono::steady_clock;

constexpr int kClients = 20;
constexpr int kFloods = 4;

struct Series {
    int connected = 0, served = 0, told_busy = 0, other = 0;
    std::vector<double> took;
};

// The clients one after the other, each opening the pipe once, or waiting for an instance as
// long as the library's client does.
Series clients(bool wait) {
    const std::string busy = busy_reply() + "\n";
    const std::string unknown = error_reply("opération inconnue : nope") + "\n";
    Series series;
    for (int i = 0; i < kClients; ++i) {
        const auto start = Clock::now();
        HANDLE client = wait ? testing::open_pipe_waiting(mirabex::hal::kBacklightConnectWait) : testing::open_pipe();
        if (client == INVALID_HANDLE_VALUE) continue;
        ++series.connected;
        const std::string reply = testing::exchange(client, "{\"op\":\"nope\"}\n");
        CloseHandle(client);
        series.took.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        reply == unknown ? ++series.served : reply == busy ? ++series.told_busy : ++series.other;
    }
    std::sort(series.took.begin(), series.took.end());
    return series;
}

void print(const char* how, const Series& series) {
    std::printf("  %s: found an instance %d of %d; served %d, told busy %d, other %d", how, series.connected, kClients,
                series.served, series.told_busy, series.other);
    if (!series.took.empty()) {
        std::printf("; median %.1f ms, worst %.1f ms", series.took[series.took.size() / 2], series.took.back());
    }
    std::printf("\n");
}

}  // namespace

int wmain() {
    testing::remove_service();
    if (!register_service(testing::program_path(), [](std::string_view) {})) {
        std::fprintf(stderr, "the service could not be registered\n");
        return 1;
    }
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE service = manager ? testing::start_registered_service(manager) : nullptr;
    if (service == nullptr) {
        std::fprintf(stderr, "the service did not start\n");
        testing::remove_service();
        return 1;
    }
    Series once, waiting;
    {
        std::vector<std::unique_ptr<testing::Flood>> floods;
        const auto programs = mirabex::testing::test_path(MIRABEX_CLI_TEST_PROGRAMS);
        for (int i = 0; i < kFloods; ++i) floods.push_back(std::make_unique<testing::Flood>(programs, 16));
        for (const auto& flood : floods) {
            if (!flood->under_way()) std::fprintf(stderr, "a flood never got under way\n");
        }
        once = clients(false);
        waiting = clients(true);
    }
    SERVICE_STATUS status{};
    ControlService(service, SERVICE_CONTROL_STOP, &status);
    testing::wait_for_state(service, SERVICE_STOPPED);
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    testing::remove_service();

    std::printf("%d clients beside %d processes holding silent connections (one user under wine):\n", kClients, kFloods);
    print("opening once", once);
    print("waiting as the library's client", waiting);
    return 0;
}
