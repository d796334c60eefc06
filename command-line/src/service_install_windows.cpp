// `service install` and `service uninstall`: the MirabexHal registration with the service
// control manager (automatic start, LocalSystem, the program itself with --service).
#include <windows.h>

#include <fmt/format.h>

#include "mirabex/hal/os_error.h"
#include "platform.h"
#include "service_names.h"
#include "windows/wide_windows.h"

namespace mirabex::cli {

namespace {

using hal::windows_backend::widen;

// Owns one service manager handle and closes it exactly once. Copying is deleted because two
// owners would close the same handle twice.
class ServiceHandle {
public:
    explicit ServiceHandle(SC_HANDLE handle) : handle_(handle) {}
    ~ServiceHandle() {
        if (handle_) CloseServiceHandle(handle_);
    }
    ServiceHandle(const ServiceHandle&) = delete;
    ServiceHandle& operator=(const ServiceHandle&) = delete;
    SC_HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    // Releases the handle before the scope ends. Setting it to null keeps the destructor, or a
    // second call, from closing it again.
    void close() {
        if (handle_) CloseServiceHandle(handle_);
        handle_ = nullptr;
    }

private:
    SC_HANDLE handle_;
};

std::string manager_unreachable(DWORD code) {
    return fmt::format("gestionnaire de services inaccessible (code {}) : invite administrateur requise", code);
}

// Gives the full path of the running program, growing the buffer until the path fits: MAX_PATH
// (260) characters first, then 520, then 1040.
Result<std::wstring, std::string> executable_path() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return fail("chemin de l'exécutable introuvable : " + hal::last_os_error_text());
        // A path that fits returns its length without the terminator, so less than the buffer
        // size. A result equal to the size means the path was cut, and the loop tries again.
        if (n < buffer.size()) {
            buffer.resize(n);
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

// Succeeds when the service is created or already exists; an existing registration is left as it
// is, its command line included.
Status<std::string> install_service(const LineWriter& out) {
    const std::wstring name = widen(kServiceName);
    const std::wstring display = widen(kServiceDisplayName);
    ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
    if (!manager) return fail(manager_unreachable(GetLastError()));
    auto path = executable_path();
    if (!path) return fail(path.error());
    // The quotes keep a folder with spaces in one piece.
    const std::wstring command = L"\"" + *path + L"\" --service";
    // The last five nulls are load group, tag, dependencies, account and password; a null account
    // means LocalSystem.
    ServiceHandle service(CreateServiceW(manager.get(), name.c_str(), display.c_str(), SERVICE_ALL_ACCESS,
                                         SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                                         command.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr));
    // Read before closing the manager, since that call may overwrite the last error. It is
    // meaningful only when the creation failed.
    const DWORD code = GetLastError();
    manager.close();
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

// Removes the registration; a service that is not there counts as success, so a repeated uninstall
// does not fail.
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
    // This marks the service for deletion. The manager drops it once every handle to it is closed
    // and it no longer runs; nothing here stops it.
    const BOOL deleted = DeleteService(service.get());
    // Saved before the two closes for the same reason as in install_service.
    const DWORD code = GetLastError();
    service.close();
    manager.close();
    if (!deleted) return fail(fmt::format("suppression du service refusée (code {})", code));
    out(fmt::format("service {} désinstallé\n", kServiceName));
    return Unit{};
}

}  // namespace mirabex::cli
