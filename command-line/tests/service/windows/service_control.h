// The MirabexHal service as its Windows tests and measures drive it: the service manager's
// side (start, wait for a state, remove), raw clients of its pipe, and processes of their own
// that flood it with silent connections.
#pragma once

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "mirabex/hal/create_process.h"

namespace mirabex::cli::testing {

inline constexpr wchar_t kName[] = L"MirabexHal";
inline constexpr wchar_t kPipe[] = L"\\\\.\\pipe\\MirabexHal";

// mirabex.exe, beside the running program.
inline std::wstring program_path() {
    std::wstring self(MAX_PATH, L'\0');
    self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    return self.substr(0, self.find_last_of(L"\\/") + 1) + L"mirabex.exe";
}

inline HANDLE open_pipe() {
    return CreateFileW(kPipe, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                       SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
}

// Tries again while no instance listens, until `end` (once at least).
inline HANDLE open_pipe_until(std::chrono::steady_clock::time_point end) {
    for (;;) {
        HANDLE pipe = open_pipe();
        if (pipe != INVALID_HANDLE_VALUE || std::chrono::steady_clock::now() > end) return pipe;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

inline HANDLE open_pipe_within(std::chrono::milliseconds limit) {
    return open_pipe_until(std::chrono::steady_clock::now() + limit);
}

// Opens the pipe as the library's client does: while every instance is taken, it waits for one
// to listen again (the system wakes it then), `limit` at most.
inline HANDLE open_pipe_waiting(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        HANDLE pipe = open_pipe();
        if (pipe != INVALID_HANDLE_VALUE || GetLastError() != ERROR_PIPE_BUSY) return pipe;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0 || !WaitNamedPipeW(kPipe, static_cast<DWORD>(left))) return INVALID_HANDLE_VALUE;
    }
}

// The request, then the reply up to its line feed, as the library's client reads it: a service
// that answers without reading (busy) may have closed its end before the request is written.
inline std::string exchange(HANDLE pipe, const std::string& request) {
    DWORD n = 0;
    (void)WriteFile(pipe, request.data(), static_cast<DWORD>(request.size()), &n, nullptr);
    std::string reply;
    char buffer[4096];
    while (reply.find('\n') == std::string::npos && ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) {
        reply.append(buffer, n);
    }
    return reply;
}

// The reply up to its line feed, or what came before the pipe went away.
inline std::string read_reply(HANDLE pipe) {
    std::string reply;
    char buffer[4096];
    DWORD n = 0;
    while (reply.find('\n') == std::string::npos && ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) {
        reply.append(buffer, n);
    }
    return reply;
}

// The tests that register, serve and delete the one MirabexHal service, or stand in for the
// system's PowerShell, change only wine's prefix of the tests' own. On a real Windows they would
// delete the installed service and replace the system's shell.
inline bool under_wine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

inline DWORD service_state(SC_HANDLE service) {
    SERVICE_STATUS status{};
    return QueryServiceStatus(service, &status) ? status.dwCurrentState : 0;
}

inline bool wait_for_state(SC_HANDLE service, DWORD state) {
    for (int i = 0; i < 200; ++i) {
        if (service_state(service) == state) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Starts the registered service and waits until it says it runs; nullptr when it does not.
inline SC_HANDLE start_registered_service(SC_HANDLE manager) {
    SC_HANDLE service = OpenServiceW(manager, kName, SERVICE_ALL_ACCESS);
    if (service == nullptr) return nullptr;
    if (!StartServiceW(service, 0, nullptr) || !wait_for_state(service, SERVICE_RUNNING)) {
        CloseServiceHandle(service);
        return nullptr;
    }
    return service;
}

// Never leave the service registered: wine would start it at every boot of the prefix.
inline void remove_service() {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!manager) return;
    if (SC_HANDLE service = OpenServiceW(manager, kName, SERVICE_ALL_ACCESS)) {
        SERVICE_STATUS status{};
        ControlService(service, SERVICE_CONTROL_STOP, &status);
        wait_for_state(service, SERVICE_STOPPED);
        DeleteService(service);
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
}

// A process of the tests' own (pipe_flood.exe in `programs`) that holds up to `count` silent
// connections, as many as it is let have; under_way() returns once it has opened what it could.
class Flood {
public:
    Flood(const std::filesystem::path& programs, int count) {
        static int floods = 0;
        const std::wstring event_name = L"Local\\MirabexTestFlood-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                        std::to_wstring(floods++);
        opened_ = CreateEventW(nullptr, TRUE, FALSE, event_name.c_str());
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        std::wstring command = L"\"" + (std::filesystem::absolute(programs) / "pipe_flood.exe").wstring() + L"\" " +
                               std::to_wstring(count) + L" " + event_name;
        if (!hal::windows_backend::create_process(nullptr, command.data(), FALSE, 0, nullptr, &startup, &process_)) {
            process_ = {};
        }
    }
    ~Flood() {
        if (process_.hProcess != nullptr) {
            TerminateProcess(process_.hProcess, 0);
            WaitForSingleObject(process_.hProcess, 10000);
            CloseHandle(process_.hProcess);
            CloseHandle(process_.hThread);
        }
        if (opened_ != nullptr) CloseHandle(opened_);
    }
    Flood(const Flood&) = delete;
    Flood& operator=(const Flood&) = delete;

    // False when the process did not start, or ended before it was under way.
    bool under_way() const {
        if (process_.hProcess == nullptr || opened_ == nullptr) return false;
        HANDLE either[] = {opened_, process_.hProcess};
        return WaitForMultipleObjects(2, either, FALSE, 30000) == WAIT_OBJECT_0;
    }

private:
    PROCESS_INFORMATION process_{};
    HANDLE opened_ = nullptr;
};

}  // namespace mirabex::cli::testing
