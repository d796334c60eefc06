// The service end to end under the service control manager: install, start, requests from
// client handles, a busy refusal, interrogate, stop, uninstall.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "pipe_request.h"
#include "service_windows.h"
#include "windows/wide_windows.h"

namespace mirabex::cli {
namespace {

using namespace std::chrono_literals;
using hal::windows_backend::narrow;

const wchar_t kName[] = L"MirabexHal";
// Must match the pipe name the service creates. Unescaped it reads \\.\pipe\MirabexHal, a pipe on
// this machine.
const wchar_t kPipe[] = L"\\\\.\\pipe\\MirabexHal";

// mirabex.exe is looked for beside the test binary: the module path is cut just after its last
// separator, so C:\b\tests.exe gives C:\b\mirabex.exe. The current directory plays no part.
std::wstring program_path() {
    std::wstring self(MAX_PATH, L'\0');
    self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    return self.substr(0, self.find_last_of(L"\\/") + 1) + L"mirabex.exe";
}

// exit_code is still 0 when the program could not be started; run_mirabex records that case as a
// test failure of its own.
struct ProgramRun {
    DWORD exit_code = 0;
    std::string output;  // standard output and standard error together
};

// Both streams share one pipe, so a single reading loop suffices and the texts stay in the order
// they were written. The call returns only once the program has ended.
ProgramRun run_mirabex(const std::wstring& arguments) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    EXPECT_TRUE(CreatePipe(&read_end, &write_end, &inherit, 0));
    // The child needs only the write end. Both ends were created inheritable, so the read end is
    // taken back out before the process starts.
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write_end;
    startup.hStdError = write_end;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, hence a string of its own rather than a
    // literal. The quotes keep a path with spaces in one piece.
    std::wstring command = L"\"" + program_path() + L"\" " + arguments;
    ProgramRun run;
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        ADD_FAILURE() << "mirabex.exe not started: " << GetLastError();
        return run;
    }
    // ReadFile reports the end of the pipe only when every write handle is closed. With this copy
    // left open, the loop below would wait forever after the child's exit.
    CloseHandle(write_end);
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(read_end, buffer, sizeof buffer, &n, nullptr) && n > 0) run.output.append(buffer, n);
    // Waiting comes after the pipe is drained: a child blocked on a full pipe would never exit.
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &run.exit_code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    CloseHandle(read_end);
    return run;
}

// A single attempt, with the reason for a refusal left in GetLastError. SECURITY_IDENTIFICATION
// lets the server learn who the client is without acting in its name.
HANDLE open_pipe() {
    return CreateFileW(kPipe, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                       SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
}

// Retries cover both a pipe that does not exist yet and one held by another client. The clock is
// read after each attempt, so even a zero limit tries once.
HANDLE open_pipe_within(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        HANDLE pipe = open_pipe();
        if (pipe != INVALID_HANDLE_VALUE || std::chrono::steady_clock::now() > end) return pipe;
        std::this_thread::sleep_for(50ms);
    }
}

// A reply may arrive in pieces, so reading goes on until a newline. If the service closes the pipe
// first, whatever had arrived is returned.
std::string exchange(HANDLE pipe, const std::string& request) {
    DWORD n = 0;
    EXPECT_TRUE(WriteFile(pipe, request.data(), static_cast<DWORD>(request.size()), &n, nullptr));
    std::string reply;
    char buffer[4096];
    while (reply.find('\n') == std::string::npos && ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) {
        reply.append(buffer, n);
    }
    return reply;
}

// 0 is not a service state (they start at SERVICE_STOPPED, 1), so a failed query never matches an
// awaited state.
DWORD service_state(SC_HANDLE service) {
    SERVICE_STATUS status{};
    return QueryServiceStatus(service, &status) ? status.dwCurrentState : 0;
}

// Start and stop requests return before the change is complete, so the state is polled: 200 rounds
// of 50 ms, about 10 s.
bool wait_for_state(SC_HANDLE service, DWORD state) {
    for (int i = 0; i < 200; ++i) {
        if (service_state(service) == state) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// Never leave the service registered: wine would start it at every boot of the prefix.
void remove_service() {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!manager) return;
    if (SC_HANDLE service = OpenServiceW(manager, kName, SERVICE_ALL_ACCESS)) {
        SERVICE_STATUS status{};
        // The result is ignored because stopping a stopped service fails; the wait then succeeds
        // at its first look.
        ControlService(service, SERVICE_CONTROL_STOP, &status);
        wait_for_state(service, SERVICE_STOPPED);
        // This only marks the service for deletion. The entry goes once the service has stopped
        // and its last open handle is closed, hence the wait before and the close after.
        DeleteService(service);
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
}

// Cleaning before each test matters too: a service left by a run that died would make the first
// install answer that it is already there. The name is machine-wide, so these tests must not
// overlap.
class ServiceWindows : public ::testing::Test {
protected:
    void SetUp() override { remove_service(); }
    void TearDown() override { remove_service(); }
};

// Needs no registered service: Windows gives error 1063 when a process not started by the service
// control manager tries to connect to it as a service.
TEST(ServiceDispatcher, FromAConsoleIsRefused) {
    const ProgramRun run = run_mirabex(L"--service");
    EXPECT_EQ(run.exit_code, 1u);
    EXPECT_EQ(run.output, "erreur : démarrage par le Gestionnaire de services refusé (code 1063)\n");
}

TEST_F(ServiceWindows, InstallServeInterrogateStopUninstall) {
    ProgramRun run = run_mirabex(L"service install");
    EXPECT_EQ(run.exit_code, 0u);
    EXPECT_EQ(run.output, "service MirabexHal installé et démarré au prochain reboot\n"
                          "démarrez-le avec : sc start MirabexHal\n");
    // A repeated install succeeds and changes nothing: the registered command line checked below
    // must not contain these extra arguments.
    run = run_mirabex(L"service install --profiles x");
    EXPECT_EQ(run.exit_code, 0u);
    EXPECT_EQ(run.output, "le service MirabexHal est déjà installé\n");

    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(manager, nullptr);
    SC_HANDLE service = OpenServiceW(manager, kName, SERVICE_ALL_ACCESS);
    ASSERT_NE(service, nullptr);

    // The registration: LocalSystem, automatic start, the quoted program with --service.
    DWORD needed = 0;
    // This first call is meant to fail: with no buffer it only reports the size needed.
    QueryServiceConfigW(service, nullptr, 0, &needed);
    std::string config_bytes(needed, '\0');
    // The strings config points to lie inside config_bytes, which must outlive every use of them.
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
    // Read through the client's own handle, which GENERIC_READ allows. dacl points into
    // descriptor, so only descriptor is freed.
    ASSERT_EQ(GetSecurityInfo(client, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                              &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    LPWSTR sddl = nullptr;
    ASSERT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1,
                                                                     DACL_SECURITY_INFORMATION, &sddl, nullptr));
    EXPECT_EQ(std::wstring(sddl), kPipeSddl);
    LocalFree(sddl);
    LocalFree(descriptor);
    // The name is matched with its capitals and quoted back as sent.
    EXPECT_EQ(exchange(client, "{\"op\":\"Keyboard_Read\"}\n"), error_reply("opération inconnue : Keyboard_Read") + "\n");
    CloseHandle(client);

    // One instance: while a silent client holds it, others are refused as busy; after the
    // bound the silent one is dropped and the next client is served.
    HANDLE silent = open_pipe_within(5s);
    ASSERT_NE(silent, INVALID_HANDLE_VALUE);
    // One try without retries, since the busy state itself is what is being checked.
    HANDLE second = open_pipe();
    EXPECT_EQ(second, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PIPE_BUSY));
    // This limit has to outlast the time the service grants a silent client.
    HANDLE next = open_pipe_within(15s);
    ASSERT_NE(next, INVALID_HANDLE_VALUE);
    char byte = 0;
    DWORD n = 0;
    EXPECT_FALSE(ReadFile(silent, &byte, 1, &n, nullptr));
    CloseHandle(silent);
    // The operation is recognised here, but a level of -1 is answered like an absent one.
    const std::string reply = exchange(next, "{\"op\":\"keyboard_write\",\"level\":-1}\n");
    EXPECT_EQ(reply, error_reply("niveau manquant") + "\n");
    CloseHandle(next);

    // Interrogating (or any control but stop) leaves it running.
    SERVICE_STATUS status{};
    EXPECT_TRUE(ControlService(service, SERVICE_CONTROL_INTERROGATE, &status)) << GetLastError();
    // 200 lies in the range Windows leaves to user-defined controls, 128 to 255.
    ControlService(service, 200, &status);  // wine reports success whatever the handler returns
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(service_state(service), static_cast<DWORD>(SERVICE_RUNNING));
    client = open_pipe_within(5s);
    ASSERT_NE(client, INVALID_HANDLE_VALUE);
    // Neither an object nor ended by a newline, the request still gets an answer, with an empty
    // operation name.
    EXPECT_EQ(exchange(client, "[]"), error_reply("opération inconnue : ") + "\n");
    CloseHandle(client);

    ASSERT_TRUE(ControlService(service, SERVICE_CONTROL_STOP, &status)) << GetLastError();
    EXPECT_TRUE(wait_for_state(service, SERVICE_STOPPED));
    ASSERT_TRUE(QueryServiceStatus(service, &status));
    EXPECT_EQ(status.dwWin32ExitCode, static_cast<DWORD>(NO_ERROR));
    // An open handle would keep the deleted service registered, and the second uninstall below
    // could still find it.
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
    // Peeking leaves the bytes in the pipe, so the test can act between the reply's arrival and
    // its reading.
    for (;;) {
        DWORD available = 0;
        if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) return false;
        if (available > 0) return true;
        std::this_thread::sleep_for(10ms);
    }
}

// The reading half of exchange, kept apart so that a pause or a stop can come before it.
std::string read_reply(HANDLE pipe) {
    std::string reply;
    char buffer[4096];
    DWORD n = 0;
    while (reply.find('\n') == std::string::npos && ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) {
        reply.append(buffer, n);
    }
    return reply;
}

// The reply stays readable until the client closes: after more bytes than the service reads,
// and when a stop comes while the reply waits to be read.
TEST_F(ServiceWindows, ClientReadsItsReplyAfterExtraBytesAndAStop) {
    ASSERT_EQ(run_mirabex(L"service install").exit_code, 0u);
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
    // 13 bytes of JSON and 6000 spaces make 6013, so 1917 stay unread after the service takes
    // 4096.
    const std::string oversized = "{\"op\":\"nope\"}" + std::string(6000, ' ');
    DWORD n = 0;
    WriteFile(client, oversized.data(), static_cast<DWORD>(oversized.size()), &n, nullptr);
    EXPECT_TRUE(reply_waiting(client));
    std::this_thread::sleep_for(300ms);  // room for the service to drop the client, were it to
    EXPECT_EQ(read_reply(client), unknown);
    CloseHandle(client);

    client = open_pipe_within(10s);
    ASSERT_NE(client, INVALID_HANDLE_VALUE) << GetLastError();
    // 14 is the 13 bytes of JSON plus the newline.
    EXPECT_TRUE(WriteFile(client, "{\"op\":\"nope\"}\n", 14, &n, nullptr));
    ASSERT_TRUE(reply_waiting(client));
    SERVICE_STATUS status{};
    ASSERT_TRUE(ControlService(service, SERVICE_CONTROL_STOP, &status)) << GetLastError();
    std::this_thread::sleep_for(300ms);  // room for the service to drop the client, were it to
    EXPECT_EQ(read_reply(client), unknown);
    CloseHandle(client);
    // Awaited only after the client has closed, as the service may hold on until its reply is
    // read.
    EXPECT_TRUE(wait_for_state(service, SERVICE_STOPPED));
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
}

}  // namespace
}  // namespace mirabex::cli
