// The service end to end under the service control manager: install, start, requests from
// client handles, a busy reply, interrogate, stop, uninstall.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "mirabex/hal/backlight.h"
#include "mirabex/hal/create_process.h"
#include "mirabex/hal/keyboard_json.h"
#include "service/pipe_request.h"
#include "install/windows/service_install_windows.h"
#include "service/windows/service_windows.h"
#include "mirabex/hal/wide.h"
#include "service/windows/service_control.h"
#include "support/test_paths.h"

namespace mirabex::cli {
namespace {

using namespace std::chrono_literals;
using hal::windows_backend::narrow;

using testing::exchange;
using testing::kName;
using testing::open_pipe;
using testing::open_pipe_until;
using testing::open_pipe_within;
using testing::program_path;
using testing::read_reply;
using testing::remove_service;
using testing::service_state;
using testing::under_wine;
using testing::wait_for_state;

struct ProgramRun {
    DWORD exit_code = 0;
    std::string output;  // standard output and standard error together
};

ProgramRun run_mirabex(const std::wstring& arguments) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    EXPECT_TRUE(CreatePipe(&read_end, &write_end, &inherit, 0));
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write_end;
    startup.hStdError = write_end;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process{};
    std::wstring command = L"\"" + program_path() + L"\" " + arguments;
    ProgramRun run;
    if (!hal::windows_backend::create_process(nullptr, command.data(), TRUE, 0, nullptr, &startup, &process)) {
        ADD_FAILURE() << "mirabex.exe not started: " << GetLastError();
        return run;
    }
    CloseHandle(write_end);
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(read_end, buffer, sizeof buffer, &n, nullptr) && n > 0) run.output.append(buffer, n);
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &run.exit_code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    CloseHandle(read_end);
    return run;
}

LineWriter recorder(std::string& lines) {
    return [&lines](std::string_view line) { lines += line; };
}

class ServiceWindows : public ::testing::Test {
protected:
    void SetUp() override {
        if (!under_wine()) GTEST_SKIP() << "changes the machine's MirabexHal service: run in the tests' wine prefix";
        remove_service();
    }
    void TearDown() override {
        if (under_wine()) remove_service();
    }
};

TEST(ServiceDispatcher, FromAConsoleIsRefused) {
    const ProgramRun run = run_mirabex(L"--service");
    EXPECT_EQ(run.exit_code, 1u);
    EXPECT_EQ(run.output, "erreur : démarrage par le Gestionnaire de services refusé (code 1063)\n");
}

// Under wine every file belongs to the one user, so `service install` refuses any place (see
// ServiceInstall below); the registration itself is made here without that check.
TEST_F(ServiceWindows, InstallServeInterrogateStopUninstall) {
    std::string lines;
    ASSERT_TRUE(register_service(program_path(), recorder(lines)));
    EXPECT_EQ(lines, "service MirabexHal installé et démarré au prochain reboot\n"
                     "démarrez-le avec : sc start MirabexHal\n");
    lines.clear();
    ASSERT_TRUE(register_service(program_path(), recorder(lines)));
    EXPECT_EQ(lines, "le service MirabexHal est déjà installé\n");
    ProgramRun run;

    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(manager, nullptr);
    SC_HANDLE service = OpenServiceW(manager, kName, SERVICE_ALL_ACCESS);
    ASSERT_NE(service, nullptr);

    // The registration: LocalSystem, automatic start, the quoted program with --service.
    DWORD needed = 0;
    QueryServiceConfigW(service, nullptr, 0, &needed);
    std::string config_bytes(needed, '\0');
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(config_bytes.data());
    ASSERT_TRUE(QueryServiceConfigW(service, config, needed, &needed));
    EXPECT_EQ(config->dwStartType, static_cast<DWORD>(SERVICE_AUTO_START));
    EXPECT_EQ(config->dwServiceType, static_cast<DWORD>(SERVICE_WIN32_OWN_PROCESS));
    EXPECT_EQ(std::wstring(config->lpBinaryPathName), L"\"" + program_path() + L"\" --service");
    EXPECT_EQ(narrow(config->lpDisplayName), "Mirabex HAL (accès matériel privilégié)");

    ASSERT_TRUE(StartServiceW(service, 0, nullptr)) << GetLastError();
    ASSERT_TRUE(wait_for_state(service, SERVICE_RUNNING));

    HANDLE client = open_pipe_within(10s);
    ASSERT_NE(client, INVALID_HANDLE_VALUE) << GetLastError();
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(GetSecurityInfo(client, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                              &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    LPWSTR sddl = nullptr;
    ASSERT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1,
                                                                     DACL_SECURITY_INFORMATION, &sddl, nullptr));
    EXPECT_EQ(std::wstring(sddl), kPipeSddl);
    LocalFree(sddl);
    LocalFree(descriptor);
    EXPECT_EQ(exchange(client, "{\"op\":\"Keyboard_Read\"}\n"), error_reply("opération inconnue : Keyboard_Read") + "\n");
    CloseHandle(client);

    // A silent client holds one instance: the next client is served meanwhile, and the silent
    // one is let go once its bound for the request has passed.
    HANDLE silent = open_pipe_within(5s);
    ASSERT_NE(silent, INVALID_HANDLE_VALUE);
    HANDLE next = open_pipe();
    ASSERT_NE(next, INVALID_HANDLE_VALUE) << GetLastError();
    EXPECT_EQ(exchange(next, "{\"op\":\"keyboard_write\",\"level\":-1}\n"), error_reply("niveau manquant") + "\n");
    CloseHandle(next);
    char byte = 0;
    DWORD n = 0;
    EXPECT_FALSE(ReadFile(silent, &byte, 1, &n, nullptr));
    CloseHandle(silent);

    // Interrogating (or any control but stop) leaves it running. The handler has run by the time
    // ControlService returns, and a stop would report stop pending from there: the state read
    // then, and again after the service has answered one more client, is the handler's doing.
    SERVICE_STATUS status{};
    EXPECT_TRUE(ControlService(service, SERVICE_CONTROL_INTERROGATE, &status)) << GetLastError();
    ControlService(service, 200, &status);  // wine reports success whatever the handler returns
    EXPECT_EQ(service_state(service), static_cast<DWORD>(SERVICE_RUNNING));
    client = open_pipe_within(5s);
    ASSERT_NE(client, INVALID_HANDLE_VALUE);
    EXPECT_EQ(exchange(client, "[]\n"), error_reply("opération inconnue : ") + "\n");
    CloseHandle(client);
    EXPECT_EQ(service_state(service), static_cast<DWORD>(SERVICE_RUNNING));

    ASSERT_TRUE(ControlService(service, SERVICE_CONTROL_STOP, &status)) << GetLastError();
    EXPECT_TRUE(wait_for_state(service, SERVICE_STOPPED));
    ASSERT_TRUE(QueryServiceStatus(service, &status));
    EXPECT_EQ(status.dwWin32ExitCode, static_cast<DWORD>(NO_ERROR));
    CloseServiceHandle(service);
    CloseServiceHandle(manager);

    run = run_mirabex(L"service uninstall");
    EXPECT_EQ(run.exit_code, 0u);
    EXPECT_EQ(run.output, "service MirabexHal désinstallé\n");
    run = run_mirabex(L"service uninstall");
    EXPECT_EQ(run.exit_code, 0u);
    EXPECT_EQ(run.output, "le service MirabexHal n'est pas installé\n");
}

// Waits until the service's reply is in the pipe, unread; false when the pipe went away.
bool reply_waiting(HANDLE pipe) {
    for (;;) {
        DWORD available = 0;
        if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) return false;
        if (available > 0) return true;
        std::this_thread::sleep_for(10ms);
    }
}

// The reply stays readable until the client closes: after more bytes than the service reads,
// and when a stop comes while the reply waits to be read.
TEST_F(ServiceWindows, ClientReadsItsReplyAfterExtraBytesAndAStop) {
    std::string lines;
    ASSERT_TRUE(register_service(program_path(), recorder(lines)));
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(manager, nullptr);
    SC_HANDLE service = OpenServiceW(manager, kName, SERVICE_ALL_ACCESS);
    ASSERT_NE(service, nullptr);
    ASSERT_TRUE(StartServiceW(service, 0, nullptr)) << GetLastError();
    ASSERT_TRUE(wait_for_state(service, SERVICE_RUNNING));
    const std::string unknown = error_reply("opération inconnue : nope") + "\n";

    // The first 4096 bytes are the request; the rest is left in the pipe.
    HANDLE client = open_pipe_within(10s);
    ASSERT_NE(client, INVALID_HANDLE_VALUE) << GetLastError();
    const std::string oversized = "{\"op\":\"nope\"}" + std::string(6000, ' ');
    DWORD n = 0;
    WriteFile(client, oversized.data(), static_cast<DWORD>(oversized.size()), &n, nullptr);
    EXPECT_TRUE(reply_waiting(client));
    // Room for the service to drop the client, were it to. A service that keeps the client
    // signals nothing while it waits for the read, and one that drops it shows that only as a
    // lost reply: no event marks the moment, so the check waits.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(read_reply(client), unknown);
    CloseHandle(client);

    client = open_pipe_within(10s);
    ASSERT_NE(client, INVALID_HANDLE_VALUE) << GetLastError();
    EXPECT_TRUE(WriteFile(client, "{\"op\":\"nope\"}\n", 14, &n, nullptr));
    ASSERT_TRUE(reply_waiting(client));
    SERVICE_STATUS status{};
    ASSERT_TRUE(ControlService(service, SERVICE_CONTROL_STOP, &status)) << GetLastError();
    std::this_thread::sleep_for(300ms);  // as above: room for the stop to drop the client, were it to
    EXPECT_EQ(read_reply(client), unknown);
    CloseHandle(client);
    EXPECT_TRUE(wait_for_state(service, SERVICE_STOPPED));
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
}

// The registration's own rule, under wine: every file there belongs to the one user, who is not
// the system or an administrator, so the program is refused wherever it lies and nothing is
// registered. (Places that pass are shown with recorded descriptors, in the library's tests.)
TEST_F(ServiceWindows, InstallRefusesAProgramOthersCanChange) {
    const ProgramRun run = run_mirabex(L"service install");
    EXPECT_EQ(run.exit_code, 1u);
    EXPECT_EQ(run.output.rfind("erreur : exécutable non protégé : ", 0), 0u) << run.output;
    EXPECT_NE(run.output.find(" est modifiable par "), std::string::npos) << run.output;
    const std::string hint =
        " ; installez mirabex dans un dossier que seuls le système et les administrateurs peuvent modifier\n";
    ASSERT_GE(run.output.size(), hint.size());
    EXPECT_EQ(run.output.substr(run.output.size() - hint.size()), hint);
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(OpenServiceW(manager, kName, SERVICE_QUERY_STATUS), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST));
    CloseServiceHandle(manager);
}

// Starts the registered service and waits until it says it runs.
SC_HANDLE start_service(SC_HANDLE manager) {
    SC_HANDLE service = testing::start_registered_service(manager);
    EXPECT_NE(service, nullptr) << GetLastError();
    return service;
}

DWORD service_process(SC_HANDLE service) {
    SERVICE_STATUS_PROCESS status{};
    DWORD needed = 0;
    QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&status), sizeof status, &needed);
    return status.dwProcessId;
}

// Removal stops the running service first: it no longer serves, its process is gone, and a new
// registration is accepted at once.
TEST_F(ServiceWindows, UninstallStopsARunningServiceFirst) {
    std::string lines;
    ASSERT_TRUE(register_service(program_path(), recorder(lines)));
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(manager, nullptr);
    SC_HANDLE service = start_service(manager);
    ASSERT_NE(service, nullptr);
    const DWORD pid = service_process(service);
    ASSERT_NE(pid, 0u);
    CloseServiceHandle(service);

    const ProgramRun run = run_mirabex(L"service uninstall");
    EXPECT_EQ(run.exit_code, 0u) << run.output;
    EXPECT_EQ(run.output, "service MirabexHal désinstallé\n");
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (process != nullptr) {
        EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_OBJECT_0) << "the service process still runs";
        CloseHandle(process);
    }
    EXPECT_EQ(open_pipe(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(OpenServiceW(manager, kName, SERVICE_QUERY_STATUS), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST));

    lines.clear();
    EXPECT_TRUE(register_service(program_path(), recorder(lines)));
    EXPECT_EQ(lines, "service MirabexHal installé et démarré au prochain reboot\n"
                     "démarrez-le avec : sc start MirabexHal\n");
    CloseServiceHandle(manager);
}

// Running is said once the pipe exists: a client that comes right then is served.
TEST_F(ServiceWindows, RunningMeansThePipeIsThere) {
    std::string lines;
    ASSERT_TRUE(register_service(program_path(), recorder(lines)));
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(manager, nullptr);
    for (int round = 0; round < 5; ++round) {
        SC_HANDLE service = start_service(manager);
        ASSERT_NE(service, nullptr);
        HANDLE client = open_pipe();
        ASSERT_NE(client, INVALID_HANDLE_VALUE) << "round " << round << ": " << GetLastError();
        EXPECT_EQ(exchange(client, "{\"op\":\"nope\"}\n"), error_reply("opération inconnue : nope") + "\n");
        CloseHandle(client);
        SERVICE_STATUS status{};
        ASSERT_TRUE(ControlService(service, SERVICE_CONTROL_STOP, &status)) << GetLastError();
        ASSERT_TRUE(wait_for_state(service, SERVICE_STOPPED));
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
}

// One user holds eight connections at most: a ninth is told that the service is busy as soon as
// it has spoken (who a client is can be read only then), while the first eight wait for the rest
// of their requests. Four processes holding every connection they can open, silent, then leave
// the other clients an instance: each finds one within the client's wait and is answered. Wine
// runs every process as one user, so here those clients are the floods' own user; how the places
// are shared among several users is seen in ClientTable's and PipeServer's tests, and
// bench/service_fairness_windows times these clients.
TEST_F(ServiceWindows, OneUsersConnectionsLeaveOthersAnInstance) {
    std::string lines;
    ASSERT_TRUE(register_service(program_path(), recorder(lines)));
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(manager, nullptr);
    SC_HANDLE service = start_service(manager);
    ASSERT_NE(service, nullptr);
    const std::string busy = busy_reply() + "\n";
    // Silent connections are let go once their bound has passed: a round counts only when it
    // ended within it, and its waits for an instance end with it.
    bool counted = false;
    std::string last;
    for (int round = 0; round < 5 && !counted; ++round) {
        const auto start = std::chrono::steady_clock::now();
        std::vector<HANDLE> own;
        for (int i = 0; i < 9; ++i) {
            own.push_back(open_pipe_until(start + 900ms));
            DWORD n = 0;
            if (own.back() != INVALID_HANDLE_VALUE) WriteFile(own.back(), "{", 1, &n, nullptr);
        }
        const bool opened = std::none_of(own.begin(), own.end(), [](HANDLE pipe) { return pipe == INVALID_HANDLE_VALUE; });
        const std::string ninth = opened ? read_reply(own[8]) : "unreached";
        int kept = 0, answered = 0;
        for (int i = 0; i < 8 && opened; ++i) {
            DWORD available = 0;
            kept += PeekNamedPipe(own[i], nullptr, 0, nullptr, &available, nullptr) ? 1 : 0;
            answered += available > 0 ? 1 : 0;
        }
        const bool within = std::chrono::steady_clock::now() - start < 900ms;
        for (HANDLE pipe : own) {
            if (pipe != INVALID_HANDLE_VALUE) CloseHandle(pipe);
        }
        last = "ninth: " + ninth + ", " + std::to_string(kept) + " of 8 kept, " + std::to_string(answered) + " answered";
        if (!within) {
            std::this_thread::sleep_for(1500ms);  // every place given back before the next round
            continue;
        }
        counted = true;
        EXPECT_TRUE(opened);
        EXPECT_EQ(ninth, busy);
        EXPECT_EQ(kept, 8) << "of the first eight, still connected";
        EXPECT_EQ(answered, 0) << "of the first eight";
    }
    EXPECT_TRUE(counted) << "no round ended within the connections' bound; the last: " << last;
    {
        std::vector<std::unique_ptr<testing::Flood>> floods;
        const auto programs = mirabex::testing::test_path(MIRABEX_CLI_TEST_PROGRAMS);
        for (int i = 0; i < 4; ++i) floods.push_back(std::make_unique<testing::Flood>(programs, 16));
        for (const auto& flood : floods) ASSERT_TRUE(flood->under_way());
        const std::string unknown = error_reply("opération inconnue : nope") + "\n";
        for (int i = 0; i < 20; ++i) {
            // Busy replies free their instances a moment later: a client waits that long, as the
            // library's does.
            HANDLE client = open_pipe_within(hal::kBacklightConnectWait);
            ASSERT_NE(client, INVALID_HANDLE_VALUE) << "client " << i << ": " << GetLastError();
            const std::string reply = exchange(client, "{\"op\":\"nope\"}\n");
            EXPECT_TRUE(reply == unknown || reply == busy) << "client " << i << ": " << reply;
            CloseHandle(client);
        }
    }
    SERVICE_STATUS status{};
    ASSERT_TRUE(ControlService(service, SERVICE_CONTROL_STOP, &status)) << GetLastError();
    EXPECT_TRUE(wait_for_state(service, SERVICE_STOPPED));
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
}

// The service's status reports, recorded: stop is accepted from the start, a stop says how long
// it may take, and once stopping it never says it runs again.
TEST(ServiceStatus, ReportsFollowTheOrderTheManagerExpects) {
    std::vector<SERVICE_STATUS> sent;
    ServiceStatusReporter reporter([&sent](const SERVICE_STATUS& status) { sent.push_back(status); });
    reporter.start_pending();
    reporter.running();
    reporter.running();
    reporter.stop_pending();
    reporter.running();  // a stop already began: not reported
    reporter.stop_pending();
    reporter.stopped(0);
    reporter.stop_pending();
    reporter.stopped(5);
    struct Expected {
        DWORD state, accepted, exit_code, check_point, wait_hint;
    };
    const std::vector<Expected> expected = {
        {SERVICE_START_PENDING, SERVICE_ACCEPT_STOP, 0, 0, 0},
        {SERVICE_RUNNING, SERVICE_ACCEPT_STOP, 0, 0, 0},
        {SERVICE_STOP_PENDING, 0, 0, 1, kStopWaitHintMs},
        {SERVICE_STOPPED, 0, 0, 0, 0},
    };
    ASSERT_EQ(sent.size(), expected.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].dwServiceType, static_cast<DWORD>(SERVICE_WIN32_OWN_PROCESS)) << i;
        EXPECT_EQ(sent[i].dwCurrentState, expected[i].state) << i;
        EXPECT_EQ(sent[i].dwControlsAccepted, expected[i].accepted) << i;
        EXPECT_EQ(sent[i].dwWin32ExitCode, expected[i].exit_code) << i;
        EXPECT_EQ(sent[i].dwCheckPoint, expected[i].check_point) << i;
        EXPECT_EQ(sent[i].dwWaitHint, expected[i].wait_hint) << i;
    }

    // A stop while starting (stop is accepted then): running is never said.
    sent.clear();
    ServiceStatusReporter early([&sent](const SERVICE_STATUS& status) { sent.push_back(status); });
    early.start_pending();
    early.stop_pending();
    early.running();
    early.stopped(ERROR_INVALID_HANDLE);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1].dwCurrentState, static_cast<DWORD>(SERVICE_STOP_PENDING));
    EXPECT_EQ(sent[2].dwCurrentState, static_cast<DWORD>(SERVICE_STOPPED));
    EXPECT_EQ(sent[2].dwWin32ExitCode, static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// After ConnectNamedPipe: TRUE is connected whatever GetLastError still holds from before; an
// unexpected error ends the loop instead of turning it into a spin.
TEST(ServicePipe, ConnectionSteps) {
    const struct {
        BOOL connected;
        DWORD error;
        ConnectStep step;
    } cases[] = {
        {TRUE, ERROR_SUCCESS, ConnectStep::Serve},
        {TRUE, ERROR_ALREADY_EXISTS, ConnectStep::Serve},  // stale from an earlier call
        {TRUE, ERROR_IO_PENDING, ConnectStep::Serve},
        {FALSE, ERROR_IO_PENDING, ConnectStep::Wait},
        {FALSE, ERROR_PIPE_CONNECTED, ConnectStep::Serve},
        {FALSE, ERROR_NO_DATA, ConnectStep::Skip},
        {FALSE, ERROR_INVALID_HANDLE, ConnectStep::Fail},
        {FALSE, ERROR_BROKEN_PIPE, ConnectStep::Fail},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(connect_step(c.connected, c.error), c.step) << c.connected << " " << c.error;
    }
}

// (std::filesystem::copy_file of this toolchain does not overwrite under wine.)
bool copy_over(const std::filesystem::path& from, const std::filesystem::path& to) {
    return CopyFileW(from.c_str(), to.c_str(), FALSE) != FALSE;
}

std::filesystem::path test_shell() {
    return mirabex::testing::test_path(MIRABEX_CLI_TEST_PROGRAMS) / "service_powershell.exe";
}

// The service with a powershell.exe of the tests' own where it takes the system's
// (system32\WindowsPowerShell\v1.0 of the tests' private wine prefix); wine's own is put back
// afterwards. The service runs with the service manager's environment, so the stand-in takes its
// orders from files beside itself.
class ServiceWindowsShell : public ServiceWindows {
protected:
    void SetUp() override {
        ServiceWindows::SetUp();
        if (IsSkipped()) return;
        wchar_t system[MAX_PATH] = {};
        GetSystemDirectoryW(system, MAX_PATH);
        shell_folder_ = std::filesystem::path(system) / L"WindowsPowerShell" / L"v1.0";
        const auto shell = shell_folder_ / L"powershell.exe";
        const auto saved = shell_folder_ / L"powershell.exe.mirabex-saved";
        // An earlier run that ended badly may have left its copy of wine's own: keep that one.
        if (!std::filesystem::exists(saved)) {
            ASSERT_TRUE(copy_over(shell, saved));
        }
        ASSERT_TRUE(copy_over(test_shell(), shell));
        std::filesystem::remove(record_path());
        started_ = CreateEventW(nullptr, TRUE, FALSE, L"Global\\MirabexTestShellStarted");
        std::string lines;
        ASSERT_TRUE(register_service(program_path(), recorder(lines)));
        manager_ = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        ASSERT_NE(manager_, nullptr);
    }
    void TearDown() override {
        if (service_ != nullptr) CloseServiceHandle(service_);
        if (manager_ != nullptr) CloseServiceHandle(manager_);
        ServiceWindows::TearDown();
        if (shell_folder_.empty()) return;  // skipped before it replaced anything
        const auto saved = shell_folder_ / L"powershell.exe.mirabex-saved";
        if (copy_over(saved, shell_folder_ / L"powershell.exe")) std::filesystem::remove(saved);
        std::filesystem::remove(record_path());
        std::filesystem::remove(shell_folder_ / L"service-powershell-reply.txt");
        if (started_ != nullptr) CloseHandle(started_);
    }
    void reply_with(const std::string& text) {
        std::ofstream(shell_folder_ / L"service-powershell-reply.txt", std::ios::binary) << text;
    }
    std::filesystem::path record_path() const { return shell_folder_ / L"service-powershell-record.txt"; }
    // The record's lines, by their name before '=' (arguments are kept in order under "").
    std::map<std::string, std::string> record() const {
        std::map<std::string, std::string> fields;
        std::ifstream in(record_path(), std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            const auto equals = line.find('=');
            if (equals == std::string::npos || line.rfind("-", 0) == 0) {
                fields[""] += line + "\n";
            } else {
                fields[line.substr(0, equals)] = line.substr(equals + 1);
            }
        }
        return fields;
    }
    void start() {
        service_ = start_service(manager_);
        ASSERT_NE(service_, nullptr);
    }

    std::filesystem::path shell_folder_;
    HANDLE started_ = nullptr;
    SC_HANDLE manager_ = nullptr;
    SC_HANDLE service_ = nullptr;
};

const std::string kShellReply =
    R"({"available":true,"known":true,"level":1,"max_level":2,"source":"hid","applied":true,"verified":true,"reason":""})"
    "\n";

// The script runs in a folder of its own, named at random, that only the system, the
// administrators and the account can enter; the shell's TEMP and TMP point there; the folder is
// gone afterwards.
TEST_F(ServiceWindowsShell, ScriptRunsInAPrivateFolderOfItsOwn) {
    reply_with(kShellReply);
    start();
    HANDLE client = open_pipe_within(5s);
    ASSERT_NE(client, INVALID_HANDLE_VALUE) << GetLastError();
    EXPECT_EQ(exchange(client, "{\"op\":\"keyboard_read\"}\n"), status_reply({true, hal::KeyboardSource::Hid, 1, 2}) + "\n");
    CloseHandle(client);

    auto fields = record();
    const std::string temp = fields["TEMP"];
    EXPECT_EQ(fields["TMP"], temp);
    EXPECT_EQ(fields["script in TEMP"], "yes");
    const std::string name = temp.substr(temp.find_last_of('\\') + 1);
    EXPECT_EQ(name.size(), 8u + 16u) << temp;
    EXPECT_EQ(name.rfind("mirabex-", 0), 0u) << temp;
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef", 8), std::string::npos) << temp;
    const std::string descriptor = fields["TEMP descriptor"];
    for (const char* everyone : {";WD)", ";BU)", ";AU)", ";IU)"}) {
        EXPECT_EQ(descriptor.find(everyone), std::string::npos) << descriptor;
    }
    EXPECT_FALSE(std::filesystem::exists(hal::windows_backend::widen(temp))) << temp;
}

// While the script runs for a client, another request waits its turn, and is told that the
// service is busy once it could no longer start in time. A stop then ends the script at once:
// the client gets the reason, the service says it is stopping (with its wait hint) and stops.
TEST_F(ServiceWindowsShell, BusyWhileAScriptRunsWhichAStopEnds) {
    reply_with("hang");
    start();
    HANDLE client = open_pipe_within(5s);
    ASSERT_NE(client, INVALID_HANDLE_VALUE) << GetLastError();
    DWORD n = 0;
    const std::string request = "{\"op\":\"keyboard_write\",\"level\":1}\n";
    ASSERT_TRUE(WriteFile(client, request.data(), static_cast<DWORD>(request.size()), &n, nullptr));
    ASSERT_EQ(WaitForSingleObject(started_, 20000), WAIT_OBJECT_0) << "the script never started";
    const DWORD shell_pid = std::stoul(record()["pid"]);

    HANDLE second = open_pipe();
    ASSERT_NE(second, INVALID_HANDLE_VALUE) << GetLastError();
    EXPECT_EQ(exchange(second, "{\"op\":\"keyboard_read\"}\n"),
              error_reply("service occupé par une autre requête") + "\n");
    CloseHandle(second);

    SERVICE_STATUS status{};
    ASSERT_TRUE(ControlService(service_, SERVICE_CONTROL_STOP, &status)) << GetLastError();
    EXPECT_EQ(status.dwCurrentState, static_cast<DWORD>(SERVICE_STOP_PENDING));
    EXPECT_EQ(status.dwWaitHint, kStopWaitHintMs);
    EXPECT_EQ(read_reply(client),
              error_reply("ressource non disponible : script de rétroéclairage interrompu : arrêt demandé") + "\n");
    CloseHandle(client);
    EXPECT_TRUE(wait_for_state(service_, SERVICE_STOPPED));
    HANDLE shell = OpenProcess(SYNCHRONIZE, FALSE, shell_pid);
    if (shell != nullptr) {
        EXPECT_EQ(WaitForSingleObject(shell, 5000), WAIT_OBJECT_0) << "the script still runs";
        CloseHandle(shell);
    }
}

// Waits for data from the service, at most `bound`; false when none came.
bool data_within(HANDLE pipe, std::chrono::milliseconds bound) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < end) {
        DWORD available = 0;
        if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) || available > 0) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// A request may come in pieces (the service waits for its line feed), and a script's reason of
// any length leaves a reply the client reads in its one line.
TEST_F(ServiceWindowsShell, ReadsTheWholeLineAndKeepsTheReplyWithinOne) {
    const std::string reason(5000, 'r');
    reply_with(R"({"available":false,"known":false,"level":0,"max_level":0,"source":"","applied":false,"reason":")" +
               reason + "\"}\n");
    start();
    HANDLE client = open_pipe_within(5s);
    ASSERT_NE(client, INVALID_HANDLE_VALUE) << GetLastError();
    const std::string request = "{\"op\":\"keyboard_read\"}\n";
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(client, request.data(), 6, &n, nullptr));
    EXPECT_FALSE(data_within(client, 300ms)) << "answered before the line feed";
    ASSERT_TRUE(WriteFile(client, request.data() + 6, static_cast<DWORD>(request.size() - 6), &n, nullptr));
    const std::string reply = read_reply(client);
    CloseHandle(client);
    EXPECT_LE(reply.size(), 4096u);
    auto read = hal::interpret_keyboard_reply(reply.substr(0, 4096), "read");
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().kind, hal::HalErrorKind::Unavailable) << read.error().message;
    EXPECT_EQ(read.error().message.rfind("ressource non disponible : rrrr", 0), 0u) << read.error().message.substr(0, 80);
}

// A powershell.exe put beside the service's program is never what it runs: as a privileged
// process it takes the system's.
TEST_F(ServiceWindowsShell, IgnoresAShellBesideItsProgram) {
    reply_with(kShellReply);
    const std::filesystem::path beside = std::filesystem::path(program_path()).parent_path();
    ASSERT_TRUE(copy_over(test_shell(), beside / L"powershell.exe"));
    std::ofstream(beside / L"service-powershell-reply.txt", std::ios::binary) << "planted";
    start();
    HANDLE client = open_pipe_within(5s);
    ASSERT_NE(client, INVALID_HANDLE_VALUE) << GetLastError();
    const std::string reply = exchange(client, "{\"op\":\"keyboard_read\"}\n");
    CloseHandle(client);
    const bool planted_ran = std::filesystem::exists(beside / L"service-powershell-record.txt");
    for (const wchar_t* name : {L"powershell.exe", L"service-powershell-reply.txt", L"service-powershell-record.txt"}) {
        std::filesystem::remove(beside / name);
    }
    EXPECT_FALSE(planted_ran);
    EXPECT_EQ(reply, status_reply({true, hal::KeyboardSource::Hid, 1, 2}) + "\n");
    EXPECT_TRUE(std::filesystem::exists(record_path()));
}

}  // namespace
}  // namespace mirabex::cli
