// The backlight client on Windows: the service's named pipe (its server must be the
// MirabexHal service or LocalSystem), else the PowerShell script.
#include <windows.h>
#include <bcrypt.h>
#include <sddl.h>

#include <chrono>
#include <vector>

#include "backlight/transport.h"
#include "mirabex/hal/native.h"
#include "mirabex/hal/os_error.h"
#include "mirabex/hal/text.h"
#include "mirabex/hal/token.h"
#include "mirabex/hal/wide.h"
#include "mirabex/os/file_io.h"
#include "mirabex/os/unique_handle.h"

namespace mirabex::embedded {
// Gives access to the keyboard backlight by two routes: one line sent to a service over a named
// pipe and one line read back, or an embedded PowerShell script run from a folder of its own.
// exchange_with_service opens the pipe, checks which process serves it, and only then writes and
// reads under a single deadline. For the script, create_script_folder comes first, then
// create_script_file inside it, and remove_script_folder clears both. Failures come back as
// values, with French messages on the pipe route.
std::string_view keyboard_backlight_ps1();
}

namespace mirabex::hal {

using windows_backend::narrow;
using windows_backend::widen;

std::string backlight_service_endpoint() { return std::string(kBacklightPipeName); }

// The hal:: prefix picks the free function; the bare name would find this member and call itself
// forever. The write below depends on it too.
HalResult<KeyboardStatus> WindowsHardwareProvider::read_keyboard_backlight() { return hal::read_keyboard_backlight(); }

HalResult<KeyboardStatus> WindowsHardwareProvider::write_keyboard_backlight(std::uint8_t level) {
    return hal::write_keyboard_backlight(level);
}

namespace backlight_detail {
namespace {

using Clock = std::chrono::steady_clock;

using Handle = os::UniqueHandle;
using ServiceHandle = os::UniqueServiceHandle;

// Used when the pipe opened but not one byte of reply came back.
const char* kInterrupted = "service HAL joignable mais échange interrompu";

// Asks the service manager which process runs the service now. Empty covers not installed, not
// running and not allowed to ask alike; the caller then falls back on the account check.
std::optional<DWORD> service_process_id() {
    ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (manager.get() == nullptr) return std::nullopt;
    ServiceHandle service(OpenServiceW(manager.get(), widen(kBacklightServiceName).c_str(), SERVICE_QUERY_STATUS));
    if (service.get() == nullptr) return std::nullopt;
    SERVICE_STATUS_PROCESS status{};
    DWORD needed = 0;
    // Only SERVICE_RUNNING counts: a service still starting or stopping is treated as having no
    // process.
    if (!QueryServiceStatusEx(service.get(), SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&status), sizeof status,
                              &needed) ||
        status.dwCurrentState != SERVICE_RUNNING || status.dwProcessId == 0) {
        return std::nullopt;
    }
    return status.dwProcessId;
}

// Any step that fails gives false, so a process that cannot be opened is never taken for
// LocalSystem.
bool runs_as_local_system(DWORD pid) {
    Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process) return false;
    HANDLE raw_token = nullptr;
    if (!OpenProcessToken(process.get(), TOKEN_QUERY, &raw_token)) return false;
    Handle token(raw_token);
    const auto user = windows_backend::token_user(token.get());
    return user && IsWellKnownSid(windows_backend::token_user_sid(*user), WinLocalSystemSid) != FALSE;
}

enum class Io { Done, Failed, TimedOut };

// One overlapped read or write, abandoned (and cancelled) at the deadline.
Io transfer(HANDLE pipe, bool write, void* data, DWORD size, DWORD& moved, Clock::time_point deadline) {
    // Manual-reset and initially unsignalled, one for each transfer, so a completion cannot be
    // mistaken for that of an earlier one.
    Handle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event) return Io::Failed;
    OVERLAPPED overlapped{};
    overlapped.hEvent = event.get();
    const BOOL started = write ? WriteFile(pipe, data, size, nullptr, &overlapped)
                               : ReadFile(pipe, data, size, nullptr, &overlapped);
    if (!started && GetLastError() != ERROR_IO_PENDING) return GetLastError() == ERROR_MORE_DATA ? Io::Done : Io::Failed;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Past the deadline the wait is 0, which still accepts a transfer that has already finished.
    // The cap at INFINITE - 1 keeps a huge timeout from turning into an endless wait.
    const DWORD wait = left <= 0 ? 0 : static_cast<DWORD>(std::min<long long>(left, INFINITE - 1));
    if (WaitForSingleObject(event.get(), wait) != WAIT_OBJECT_0) {
        // Cancelling is only a request.
        CancelIoEx(pipe, &overlapped);
        // Blocks until the system has let go of `overlapped` and `data`. Both belong to stack
        // frames about to end, and returning earlier would let a late completion write into reused
        // memory.
        GetOverlappedResult(pipe, &overlapped, &moved, TRUE);
        return Io::TimedOut;
    }
    if (!GetOverlappedResult(pipe, &overlapped, &moved, FALSE)) {
        // ERROR_MORE_DATA means the message was longer than the buffer: the read itself worked and
        // the rest stays for the next one.
        return GetLastError() == ERROR_MORE_DATA ? Io::Done : Io::Failed;
    }
    return Io::Done;
}

// Opens the service's pipe, waiting while every instance is taken: the system wakes the wait as
// soon as one listens again. INVALID_HANDLE_VALUE when the service is not there or stays busy
// until `deadline`.
HANDLE open_service_pipe(const std::wstring& name, Clock::time_point deadline) {
    // Waiting does not reserve an instance: another client can take it before CreateFileW runs, so
    // a successful wait leads back to a new attempt.
    for (;;) {
        // Identification only: the server may learn who we are but cannot act as us.
        HANDLE pipe = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION | FILE_FLAG_OVERLAPPED, nullptr);
        // Any error but a busy pipe, such as no pipe of that name, ends the search at once. The
        // caller owns the handle returned.
        if (pipe != INVALID_HANDLE_VALUE || GetLastError() != ERROR_PIPE_BUSY) return pipe;
        // Rounded up so that 0.4 ms left becomes a wait of 1 rather than 0.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // (0 would mean the pipe's own default wait.)
        if (left <= 0 || !WaitNamedPipeW(name.c_str(), static_cast<DWORD>(left))) return INVALID_HANDLE_VALUE;
    }
}

}  // namespace

// Empty means only that no pipe could be opened, which tells the caller no service was reached.
// Once it is open, each failure is returned as an error inside the result.
std::optional<HalResult<std::string>> exchange_with_service(const std::string& endpoint, std::string_view request,
                                                            const BacklightOptions& options) {
    Handle pipe(open_service_pipe(widen(endpoint), Clock::now() + kBacklightConnectWait));
    if (!pipe) return std::nullopt;

    ULONG server_pid = 0;
    // Done before the first write, so a server that fails the check never sees the request.
    if (!GetNamedPipeServerProcessId(pipe.get(), &server_pid)) {
        return HalResult<std::string>(
            fail(HalError::denied("serveur de " + endpoint + " non identifiable : " + last_os_error_text())));
    }
    bool trusted = false;
    if (options.trusted_server_pid) {
        // A process id given in the options replaces both other checks; neither the service
        // manager nor the account is then consulted.
        trusted = server_pid == *options.trusted_server_pid;
    } else {
        const auto service_pid = service_process_id();
        // The account is looked up only when the service's process id is unknown or differs.
        trusted = (service_pid && *service_pid == server_pid) || runs_as_local_system(server_pid);
    }
    if (!trusted) {
        return HalResult<std::string>(fail(HalError::denied("le serveur de " + endpoint + " n'est pas le service " +
                                                            std::string(kBacklightServiceName) + " (processus " +
                                                            text::format_unsigned(server_pid) + ")")));
    }

    // Starts after connecting and covers the write and all reads together, so a reply arriving in
    // small pieces cannot stretch the total time.
    const auto deadline = Clock::now() + options.exchange_timeout;
    // The timeout is shown in whole seconds, any fraction cut off.
    const auto timed_out = [&] {
        return HalResult<std::string>(fail(HalError::unavailable(
            "service HAL " + std::string(kBacklightServiceName) + " sans réponse après " +
            text::format_integer(std::chrono::duration_cast<std::chrono::seconds>(options.exchange_timeout).count()) +
            " s")));
    };

    // A copy, because transfer takes a writable pointer for both directions.
    std::string line(request);
    DWORD moved = 0;
    // A service that answers without reading (busy) may have closed its end already: the write
    // fails then, but what it said is still there to be read.
    if (transfer(pipe.get(), true, line.data(), static_cast<DWORD>(line.size()), moved, deadline) == Io::TimedOut) {
        return timed_out();
    }

    std::string reply;
    char buffer[kBacklightLineLimit];
    while (reply.size() < kBacklightLineLimit && reply.find('\n') == std::string::npos) {
        // Cleared each time, since a read that fails at once leaves the previous count in place
        // and the test below would see it.
        moved = 0;
        // Asks only for what is left up to the limit, so `reply` never grows past
        // kBacklightLineLimit.
        const Io io = transfer(pipe.get(), false, buffer, static_cast<DWORD>(kBacklightLineLimit - reply.size()), moved,
                               deadline);
        if (io == Io::TimedOut) return timed_out();
        if (io == Io::Failed || moved == 0) break;  // the end of the stream, or a broken pipe
        reply.append(buffer, moved);
    }
    if (reply.empty()) return HalResult<std::string>(fail(HalError::unavailable(kInterrupted)));
    // Drops whatever follows the first line but keeps its newline. A reply that ended without one
    // is passed on as received, so the caller can tell the two apart.
    if (const auto line_end = reply.find('\n'); line_end != std::string::npos) reply.resize(line_end + 1);
    return HalResult<std::string>(std::move(reply));
}

std::string system_temp_folder() {
    using GetTempPath2 = DWORD(WINAPI*)(DWORD, LPWSTR);
    // GetTempPath2W (a private folder for LocalSystem) exists only on recent Windows.
    auto* temp_path2 = reinterpret_cast<GetTempPath2>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetTempPath2W")));
    wchar_t buffer[MAX_PATH + 2] = {};
    const DWORD n = temp_path2 != nullptr ? temp_path2(MAX_PATH + 1, buffer) : GetTempPathW(MAX_PATH + 1, buffer);
    // A value above the size passed in is the length needed, not a length written. The empty
    // string stands for failure.
    if (n == 0 || n > MAX_PATH + 1) return {};
    return narrow(std::wstring_view(buffer, n));
}

std::optional<std::string> executable_path() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return std::nullopt;
        // On truncation the call returns the full buffer size, so only a smaller value proves that
        // the whole path fitted.
        if (n < path.size()) return narrow(std::wstring_view(path.data(), n));
        // Doubling from 260 goes 520, 1040 and on to 33280; if that is still too short the search
        // ends.
        if (path.size() >= 32768) return std::nullopt;
        path.resize(path.size() * 2);
    }
}

std::string join_path(std::string_view folder, std::string_view name) {
    std::string path(folder);
    // An empty folder gets no separator, which would turn a relative name into one at the drive's
    // root.
    if (!path.empty() && path.back() != '\\' && path.back() != '/') path.push_back('\\');
    path.append(name);
    return path;
}

std::optional<std::string> parent_folder(std::string_view path) {
    const auto slash = path.find_last_of("\\/");
    // Neither a bare name nor one directly under a leading slash has a usable parent;
    // "C:\Tools\a.exe" gives "C:\Tools".
    if (slash == std::string_view::npos || slash == 0) return std::nullopt;
    return std::string(path.substr(0, slash));
}

std::uint32_t current_process_id() { return GetCurrentProcessId(); }

Result<Unit, std::string> create_script_file(const std::string& path, std::string_view content) {
    const std::wstring wide = widen(path);
    std::string error;
    {
        // CREATE_NEW fails if the name exists, so nothing already there is overwritten. The handle
        // shares nothing, so it must close at the end of this block before the deletion below can
        // work.
        Handle file(CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return fail(last_os_error_text());
        if (const int code = os::write_all(file.get(), content)) error = os_error_text(code);
    }
    if (!error.empty()) {
        // A half-written script must not stay behind where it could be run.
        DeleteFileW(wide.c_str());
        return fail(error);
    }
    return Unit{};
}

void remove_script_file(const std::string& path) { DeleteFileW(widen(path).c_str()); }

namespace {

// SYSTEM, the administrators and the caller's own account, on the folder and on everything
// created in it; nothing inherited from the temporary folder above, which may let every user in.
Result<std::wstring, std::string> private_folder_sddl() {
    HANDLE raw_token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw_token)) return fail(last_os_error_text());
    Handle token(raw_token);
    const auto buffer = windows_backend::token_user(token.get());
    if (!buffer) return fail(last_os_error_text());
    PSID user = windows_backend::token_user_sid(*buffer);
    // P blocks inherited entries, OICI passes each entry on to files and subfolders, and FA is
    // full access.
    std::wstring sddl = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
    // When the caller is SYSTEM the first entry already covers it.
    if (!IsWellKnownSid(user, WinLocalSystemSid)) {
        LPWSTR text = nullptr;
        if (!ConvertSidToStringSidW(user, &text)) return fail(last_os_error_text());
        sddl += L"(A;OICI;FA;;;" + std::wstring(text) + L")";
        // ConvertSidToStringSidW allocates the text and leaves freeing it to the caller.
        LocalFree(text);
    }
    return sddl;
}

// Hexadecimal digits from the system's cryptographic generator: a name no one can take first.
Result<std::string, std::string> random_hex(std::size_t digits) {
    static constexpr char hex[] = "0123456789abcdef";
    // Two digits a byte, rounded up: 16 digits take 8 bytes, 5 take 3 and the sixth digit is cut
    // by the resize.
    std::vector<unsigned char> bytes((digits + 1) / 2);
    const NTSTATUS status = BCryptGenRandom(nullptr, bytes.data(), static_cast<ULONG>(bytes.size()),
                                            BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (status != 0) return fail(text::format_status_hex(static_cast<std::uint32_t>(status)));
    std::string out;
    for (const unsigned char byte : bytes) {
        out += hex[byte >> 4];
        out += hex[byte & 0xF];
    }
    out.resize(digits);
    return out;
}

// Removes `folder` and what it holds; links inside are removed, never followed.
void remove_tree(const std::wstring& folder) {
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring_view name(data.cFileName);
            // Following these would recurse into the folder itself without end, or into its
            // parent.
            if (name == L"." || name == L"..") continue;
            const std::wstring path = folder + L"\\" + std::wstring(name);
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                // DeleteFileW refuses read-only files, so the attribute is cleared first.
                SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(path.c_str());
            } else if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
                // Removes the junction or link alone; recursing would empty the folder it points
                // to.
                RemoveDirectoryW(path.c_str());
            } else {
                remove_tree(path);
            }
        } while (FindNextFileW(find, &data));
        // An open search handle would keep the folder from being removed.
        FindClose(find);
    }
    // Fails quietly if something inside could not be deleted; cleaning up is best effort.
    RemoveDirectoryW(folder.c_str());
}

}  // namespace

Result<std::string, std::string> create_script_folder(const std::string& base) {
    auto sddl = private_folder_sddl();
    if (!sddl) return fail(sddl.error());
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl->c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
        return fail(last_os_error_text());
    }
    // The access list is applied as the folder is created, so it never exists with the rights of
    // the folder above.
    SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE};
    std::string folder;
    DWORD error = ERROR_SUCCESS;
    // A name someone took first is not ours: try another one.
    for (int attempt = 0; attempt < 16; ++attempt) {
        auto name = random_hex(16);
        if (!name) {
            LocalFree(descriptor);
            return fail(name.error());
        }
        folder = join_path(base, "mirabex-" + *name);
        if (CreateDirectoryW(widen(folder).c_str(), &security)) {
            error = ERROR_SUCCESS;
            break;
        }
        error = GetLastError();
        // Only a taken name is worth another try; a missing base folder or denied access would
        // fail the same way again. After 16 taken names this error is the one reported.
        if (error != ERROR_ALREADY_EXISTS) break;
    }
    LocalFree(descriptor);
    if (error != ERROR_SUCCESS) return fail(os_error_text(static_cast<int>(error)));
    return folder;
}

void remove_script_folder(const std::string& folder) { remove_tree(widen(folder)); }

std::vector<std::pair<std::string, std::string>> script_environment(const std::string& folder) {
    // Programs may read either variable, so both point to the script's folder and temporary files
    // put there go when it is removed.
    return {{"TEMP", folder}, {"TMP", folder}};
}

std::string_view script_text() { return embedded::keyboard_backlight_ps1(); }
std::string_view script_extension() { return ".ps1"; }
std::string_view script_shell() { return "powershell.exe"; }
std::string_view script_shell_label() { return "PowerShell"; }

std::vector<std::string> script_arguments(const std::string& script, std::string_view mode, std::string_view level,
                                          const std::string& framework_folder) {
    // PowerShell hands everything after the -File path to the script, so its own switches must
    // come before it and -Mode, -Level and -FrameworkDir after.
    return {"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-File", script, "-Mode", std::string(mode),
            "-Level", std::string(level), "-FrameworkDir", framework_folder};
}

}  // namespace backlight_detail
}  // namespace mirabex::hal
