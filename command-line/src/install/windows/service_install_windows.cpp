// `service install` and `service uninstall`: the MirabexHal registration with the service
// control manager (automatic start, LocalSystem, the program itself with --service).
#include <windows.h>

#include <algorithm>

#include <fmt/format.h>

#include "mirabex/hal/os_error.h"
#include "mirabex/hal/program_trust.h"
#include "platform.h"
#include "install/windows/service_install_windows.h"
#include "service/service_names.h"
#include "mirabex/hal/wide.h"
#include "mirabex/os/unique_handle.h"

namespace mirabex::cli {

namespace {

using hal::windows_backend::widen;

using ServiceHandle = os::UniqueServiceHandle;

std::string manager_unreachable(DWORD code) {
    return fmt::format("gestionnaire de services inaccessible (code {}) : invite administrateur requise", code);
}

Result<std::wstring, std::string> executable_path() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return fail("chemin de l'exécutable introuvable : " + hal::last_os_error_text());
        if (n < buffer.size()) {
            buffer.resize(n);
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// How long `service uninstall` waits for the running service to stop before giving up: the
// service's own stop takes at most its wait hint.
constexpr DWORD kStopBoundMs = 30000;

DWORD current_state(SC_HANDLE service, DWORD& wait_hint) {
    SERVICE_STATUS_PROCESS status{};
    DWORD needed = 0;
    if (!QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&status), sizeof status,
                              &needed)) {
        return 0;
    }
    wait_hint = status.dwWaitHint;
    return status.dwCurrentState;
}

// Asks a running service to stop and waits until it has, so that it is not left serving the pipe
// as SYSTEM once removed (and blocking a new installation until it ends).
Status<std::string> stop_before_removal(SC_HANDLE service) {
    DWORD wait_hint = 0;
    DWORD state = current_state(service, wait_hint);
    if (state == 0) return fail(fmt::format("état du service illisible (code {})", GetLastError()));
    if (state == SERVICE_STOPPED) return Unit{};
    if (state != SERVICE_STOP_PENDING) {
        SERVICE_STATUS status{};
        if (!ControlService(service, SERVICE_CONTROL_STOP, &status)) {
            const DWORD code = GetLastError();
            // Stopped meanwhile, or busy starting or stopping: the wait below settles it.
            if (code != ERROR_SERVICE_NOT_ACTIVE && code != ERROR_SERVICE_CANNOT_ACCEPT_CTRL) {
                return fail(fmt::format("arrêt du service refusé (code {})", code));
            }
        }
    }
    const ULONGLONG deadline = GetTickCount64() + kStopBoundMs;
    for (;;) {
        state = current_state(service, wait_hint);
        if (state == SERVICE_STOPPED) return Unit{};
        if (state == 0) return fail(fmt::format("état du service illisible (code {})", GetLastError()));
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) {
            return fail(fmt::format("le service {} ne s'est pas arrêté en {} s : il n'est pas supprimé", kServiceName,
                                    kStopBoundMs / 1000));
        }
        // Polled every tenth of the service's wait hint, as the service manager's documentation advises.
        const DWORD pause = std::clamp<DWORD>(wait_hint / 10, 50, 1000);
        Sleep(static_cast<DWORD>(std::min<ULONGLONG>(pause, deadline - now)));
    }
}

}  // namespace

Status<std::string> register_service(const std::wstring& executable, const LineWriter& out) {
    const std::wstring name = widen(kServiceName);
    const std::wstring display = widen(kServiceDisplayName);
    ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
    if (!manager) return fail(manager_unreachable(GetLastError()));
    // The quotes keep a folder with spaces in one piece.
    const std::wstring command = L"\"" + executable + L"\" --service";
    ServiceHandle service(CreateServiceW(manager.get(), name.c_str(), display.c_str(), SERVICE_ALL_ACCESS,
                                         SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                                         command.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr));
    const DWORD code = GetLastError();
    manager.reset();
    if (service) {
        out(fmt::format("service {} installé et démarré au prochain reboot\n", kServiceName));
        out(fmt::format("démarrez-le avec : sc start {}\n", kServiceName));
        return Unit{};
    }
    if (code == ERROR_SERVICE_EXISTS) {
        out(fmt::format("le service {} est déjà installé\n", kServiceName));
        return Unit{};
    }
    return fail(fmt::format("création du service refusée (code {})", code));
}

Status<std::string> install_service(const LineWriter& out) {
    ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
    if (!manager) return fail(manager_unreachable(GetLastError()));
    manager.reset();
    auto path = executable_path();
    if (!path) return fail(path.error());
    // The service manager starts this file as LocalSystem at every boot: whoever could change it
    // would run as SYSTEM.
    if (auto fault = hal::program_place_fault(hal::windows_backend::narrow(*path), hal::ProgramPlace::File)) {
        return fail("exécutable non protégé : " + *fault +
                    " ; installez mirabex dans un dossier que seuls le système et les administrateurs peuvent modifier");
    }
    return register_service(*path, out);
}

Status<std::string> uninstall_service(const LineWriter& out) {
    const std::wstring name = widen(kServiceName);
    ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
    if (!manager) return fail(manager_unreachable(GetLastError()));
    ServiceHandle service(OpenServiceW(manager.get(), name.c_str(), SERVICE_ALL_ACCESS));
    if (!service) {
        const DWORD code = GetLastError();
        // Only a missing service is "not installed"; a refusal must not pass for success.
        if (code == ERROR_SERVICE_DOES_NOT_EXIST) {
            out(fmt::format("le service {} n'est pas installé\n", kServiceName));
            return Unit{};
        }
        return fail(fmt::format("ouverture du service refusée (code {})", code));
    }
    if (auto stopped = stop_before_removal(service.get()); !stopped) return fail(std::move(stopped).error());
    const BOOL deleted = DeleteService(service.get());
    const DWORD code = GetLastError();
    service.reset();
    manager.reset();
    if (!deleted) return fail(fmt::format("suppression du service refusée (code {})", code));
    out(fmt::format("service {} désinstallé\n", kServiceName));
    return Unit{};
}

}  // namespace mirabex::cli
