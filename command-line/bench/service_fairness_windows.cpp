// By-hand measure of the Windows service beside floods of silent connections, under wine: how
// many of 20 clients find an instance of the pipe, what they are answered, and the time each
// took. Registers the service of mirabex.exe beside it, serves, and removes it again; wine's
// prefix of the tests (build/windows-cross/wineprefix) is the one to run it in.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "service/pipe_request.h"
#include "install/windows/service_install_windows.h"
#include "service/windows/service_control.h"

namespace {

using namespace mirabex::cli;
using Clock = std::chrono::steady_clock;

constexpr int kClients = 20;
constexpr int kFloods = 4;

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
    const std::string busy = busy_reply() + "\n";
    const std::string unknown = error_reply("opération inconnue : nope") + "\n";
    int connected = 0, served = 0, told_busy = 0, other = 0;
    std::vector<double> took;
    {
        std::vector<std::unique_ptr<testing::Flood>> floods;
        for (int i = 0; i < kFloods; ++i) floods.push_back(std::make_unique<testing::Flood>(MIRABEX_CLI_TEST_PROGRAMS, 16));
        for (const auto& flood : floods) {
            if (!flood->under_way()) std::fprintf(stderr, "a flood never got under way\n");
        }
        for (int i = 0; i < kClients; ++i) {
            const auto start = Clock::now();
            HANDLE client = testing::open_pipe();
            if (client == INVALID_HANDLE_VALUE) continue;
            ++connected;
            const std::string reply = testing::exchange(client, "{\"op\":\"nope\"}\n");
            CloseHandle(client);
            took.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            reply == unknown ? ++served : reply == busy ? ++told_busy : ++other;
        }
    }
    SERVICE_STATUS status{};
    ControlService(service, SERVICE_CONTROL_STOP, &status);
    testing::wait_for_state(service, SERVICE_STOPPED);
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    testing::remove_service();

    std::sort(took.begin(), took.end());
    std::printf("%d clients beside %d processes holding silent connections (one user under wine):\n", kClients, kFloods);
    std::printf("  found an instance %d of %d; served %d, told busy %d, other %d", connected, kClients, served, told_busy,
                other);
    if (!took.empty()) std::printf("; median %.1f ms, worst %.1f ms", took[took.size() / 2], took.back());
    std::printf("\n");
    return 0;
}
