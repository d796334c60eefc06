// External programs on Windows: CreateProcessW without a console window, inside a Job object
// that ends the program and whatever it started when it ends, at the time bound or on the
// caller's stop; both output pipes are drained by their own thread so that a program filling
// one of them never blocks.
#include "windows/process_windows.h"

#include <algorithm>
#include <chrono>
#include <cwctype>
#include <thread>

#include "mirabex/hal/os_error.h"
#include "mirabex/hal/process.h"
#include "mirabex/hal/program_trust.h"
#include "mirabex/hal/wide.h"
#include "mirabex/os/unique_handle.h"

namespace mirabex::hal {

windows_backend::UpdateThreadAttribute windows_backend::update_thread_attribute = UpdateProcThreadAttribute;
windows_backend::CreateProcessCall windows_backend::create_process_call = CreateProcessW;

namespace {

using windows_backend::narrow;
using windows_backend::widen;

using Handle = os::UniqueHandle;

ProgramError launch_error(DWORD code) {
    return {ProgramError::Kind::Launch, static_cast<int>(code), os_error_text(static_cast<int>(code))};
}

ProgramError output_too_large() {
    return {ProgramError::Kind::OutputTooLarge, 0, "sortie de plus de 16 Mio, arrêté"};
}

std::wstring module_path() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        if (path.size() >= 32768) return {};
        path.resize(path.size() * 2);
    }
}

std::wstring folder_of(const std::wstring& path) {
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring system_string(UINT (*get)(LPWSTR, UINT)) {
    wchar_t buffer[MAX_PATH + 1] = {};
    const UINT n = get(buffer, MAX_PATH + 1);
    return n == 0 || n > MAX_PATH ? std::wstring() : std::wstring(buffer, n);
}

bool is_absolute(std::string_view path) {
    return (path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) ||
           (path.size() >= 2 && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/'));
}

// An inheritable duplicate of `source` for the child, or of the null device when it has none.
Result<Handle, DWORD> inheritable(HANDLE source, bool for_input) {
    if (source == nullptr || source == INVALID_HANDLE_VALUE) {
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE nul = CreateFileW(L"NUL", for_input ? GENERIC_READ : GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 &inherit, OPEN_EXISTING, 0, nullptr);
        if (nul == INVALID_HANDLE_VALUE) return fail(GetLastError());
        return Handle(nul);
    }
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), source, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
        return fail(GetLastError());
    }
    return Handle(copy);
}

struct Child {
    Handle process;
    Handle job;
};

bool same_name(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
               return std::towupper(x) == std::towupper(y);
           });
}

// The environment block for a child given `settings`: the caller's variables with those set on
// top (names compared without case, as Windows does). Empty when there is nothing to change.
std::wstring child_environment(const std::vector<std::pair<std::string, std::string>>& settings) {
    if (settings.empty()) return {};
    std::vector<std::wstring> wide_settings;
    for (const auto& [name, value] : settings) wide_settings.push_back(widen(name) + L"=" + widen(value));
    std::wstring block;
    if (LPWCH current = GetEnvironmentStringsW()) {
        for (const wchar_t* entry = current; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
            const std::wstring_view text(entry);
            // Entries such as "=C:=C:\dir" start with their separator, which belongs to the name.
            const std::wstring_view name = text.substr(0, text.find(L'=', 1));
            const bool replaced = std::any_of(settings.begin(), settings.end(), [&](const auto& setting) {
                return same_name(widen(setting.first), name);
            });
            if (!replaced) block.append(text).push_back(L'\0');
        }
        FreeEnvironmentStringsW(current);
    }
    for (const auto& setting : wide_settings) block.append(setting).push_back(L'\0');
    block.push_back(L'\0');
    return block;
}

// Starts the program suspended, puts it into a kill-on-close job, then lets it run. Only the
// three standard handles are inherited.
Result<Child, ProgramError> spawn(std::string_view program, const std::vector<std::string>& arguments,
                                  const ProgramOptions& options, HANDLE in, HANDLE out, HANDLE err) {
    const auto path = options.folders.empty() ? find_program(program) : find_program(program, options.folders);
    if (!path) return fail(launch_error(ERROR_FILE_NOT_FOUND));

    Handle std_handles[3];
    const HANDLE sources[3] = {in, out, err};
    for (int i = 0; i < 3; ++i) {
        auto h = inheritable(sources[i], i == 0);
        if (!h) return fail(launch_error(h.error()));
        std_handles[i] = std::move(*h);
    }
    HANDLE list[3] = {std_handles[0].get(), std_handles[1].get(), std_handles[2].get()};
    const std::size_t list_count = 3;

    // Without the list the child would inherit every inheritable handle of this process (a
    // service's pipe among them): no list, no child.
    SIZE_T attribute_size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &attribute_size);
    if (attribute_size == 0) return fail(launch_error(GetLastError()));
    std::vector<unsigned char> attribute_storage(attribute_size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attribute_storage.data());
    if (!InitializeProcThreadAttributeList(attributes, 1, 0, &attribute_size)) return fail(launch_error(GetLastError()));
    if (!windows_backend::update_thread_attribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, list,
                                                  list_count * sizeof(HANDLE), nullptr, nullptr)) {
        const DWORD error = GetLastError();
        DeleteProcThreadAttributeList(attributes);
        return fail(launch_error(error != ERROR_SUCCESS ? error : ERROR_INVALID_PARAMETER));
    }

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof(STARTUPINFOEXW);
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = list[0];
    startup.StartupInfo.hStdOutput = list[1];
    startup.StartupInfo.hStdError = list[2];
    startup.lpAttributeList = attributes;

    std::wstring application = widen(*path);
    std::wstring command_line = widen(build_command_line(program, arguments));
    std::wstring environment = child_environment(options.environment);
    PROCESS_INFORMATION info{};
    const DWORD flags = CREATE_NO_WINDOW | CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT |
                        (environment.empty() ? 0 : CREATE_UNICODE_ENVIRONMENT);
    const BOOL created = windows_backend::create_process(
        application.c_str(), command_line.data(), TRUE, flags, environment.empty() ? nullptr : environment.data(),
        &startup.StartupInfo, &info, windows_backend::create_process_call);
    const DWORD create_error = GetLastError();
    DeleteProcThreadAttributeList(attributes);
    if (!created) return fail(launch_error(create_error));

    Child child;
    child.process = Handle(info.hProcess);
    Handle thread(info.hThread);
    // Outside a job, something the program starts could hold the pipes open past the bound,
    // so a program that cannot be put in one is not run at all.
    child.job = Handle(CreateJobObjectW(nullptr, nullptr));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!child.job ||
        !SetInformationJobObject(child.job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits) ||
        !AssignProcessToJobObject(child.job.get(), child.process.get())) {
        const DWORD job_error = GetLastError();
        TerminateProcess(child.process.get(), 1);
        WaitForSingleObject(child.process.get(), 5000);
        return fail(launch_error(job_error));
    }
    ResumeThread(thread.get());
    return child;
}

// Waits for the program until the bound, until `overflow` (when given) is set or until the
// caller's stop fires; in those three cases the job is ended.
Result<std::uint32_t, ProgramError> finish(Child& child, std::chrono::steady_clock::time_point deadline,
                                           std::optional<StopSignal> stop, HANDLE overflow = nullptr) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const DWORD wait = left.count() <= 0 ? 0 : static_cast<DWORD>(std::min<long long>(left.count(), INFINITE - 1));
    HANDLE events[3] = {child.process.get()};
    DWORD count = 1;
    DWORD overflow_index = MAXDWORD, stop_index = MAXDWORD;
    if (overflow != nullptr) {
        overflow_index = count;
        events[count++] = overflow;
    }
    if (stop) {
        stop_index = count;
        events[count++] = reinterpret_cast<HANDLE>(*stop);
    }
    const DWORD rc = WaitForMultipleObjects(count, events, FALSE, wait);
    if (rc != WAIT_OBJECT_0) {
        TerminateJobObject(child.job.get(), 1);
        TerminateProcess(child.process.get(), 1);
        WaitForSingleObject(child.process.get(), 5000);
        child.job.reset();
        const auto woken_by = [rc](DWORD index) { return index != MAXDWORD && rc == WAIT_OBJECT_0 + index; };
        if (woken_by(overflow_index)) return fail(output_too_large());
        if (woken_by(stop_index)) return fail(ProgramError{ProgramError::Kind::Cancelled, 0, {}});
        return fail(ProgramError{ProgramError::Kind::TimedOut, 0, {}});
    }
    DWORD code = 0;
    if (!GetExitCodeProcess(child.process.get(), &code)) return fail(launch_error(GetLastError()));
    // Whatever the program left running dies with the job, which also closes its pipe ends.
    child.job.reset();
    return static_cast<std::uint32_t>(code);
}

// Reads until the pipe breaks; past the limit it stops reading and sets `overflow`.
void drain(HANDLE pipe, std::string& sink, HANDLE overflow) {
    char buffer[65536];
    const auto read = [&]() -> std::optional<std::string_view> {
        DWORD n = 0;
        if (!ReadFile(pipe, buffer, sizeof buffer, &n, nullptr)) return std::nullopt;
        return std::string_view(buffer, n);
    };
    if (!windows_backend::drain_stream(read, sink, kProgramOutputLimit)) SetEvent(overflow);
}

// An elevated administrator, LocalSystem, LocalService or NetworkService.
bool token_is_privileged(HANDLE token) {
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    if (GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) && elevation.TokenIsElevated) {
        return true;
    }
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size == 0) return true;  // unknown: take the safe side
    std::vector<unsigned char> buffer(size);
    if (!GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return true;
    PSID user = reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid;
    return IsWellKnownSid(user, WinLocalSystemSid) || IsWellKnownSid(user, WinLocalServiceSid) ||
           IsWellKnownSid(user, WinNetworkServiceSid);
}

}  // namespace

bool running_privileged() {
    HANDLE opened = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &opened)) return true;
    const Handle token(opened);
    return token_is_privileged(token.get());
}

std::string executable_folder() { return narrow(folder_of(module_path())); }

std::vector<std::string> program_search_folders(ProgramLookup lookup) {
    std::vector<std::string> folders;
    const auto system = system_string(GetSystemDirectoryW);
    const auto windows = system_string(GetWindowsDirectoryW);
    if (lookup == ProgramLookup::Privileged) {
        if (!system.empty()) folders.push_back(narrow(system));
        if (!windows.empty()) folders.push_back(narrow(windows));
        if (!system.empty()) folders.push_back(narrow(system + L"\\WindowsPowerShell\\v1.0"));
        return folders;
    }
    // A program beside the executable comes first, unless someone other than the folder's owner
    // and the system could have put it there: a program run from a shared folder must not run
    // what others left beside it.
    if (auto own = narrow(folder_of(module_path()));
        !own.empty() && !program_place_fault(own, ProgramPlace::Folder, PlaceTrust::SystemAndOwner)) {
        folders.push_back(std::move(own));
    }
    if (!system.empty()) folders.push_back(narrow(system));
    if (!windows.empty()) folders.push_back(narrow(windows));
    const DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    if (size > 0) {
        std::wstring path(size, L'\0');
        const DWORD n = GetEnvironmentVariableW(L"PATH", path.data(), size);
        path.resize(n < size ? n : 0);
        std::string rest = narrow(path);
        std::string_view view(rest);
        while (!view.empty()) {
            const auto semicolon = view.find(';');
            auto entry = view.substr(0, semicolon);
            if (entry.size() >= 2 && entry.front() == '"' && entry.back() == '"') entry = entry.substr(1, entry.size() - 2);
            if (is_absolute(entry)) folders.emplace_back(entry);
            if (semicolon == std::string_view::npos) break;
            view.remove_prefix(semicolon + 1);
        }
    }
    return folders;
}

std::optional<std::string> find_program(std::string_view program, const std::vector<std::string>& folders) {
    if (program.empty() || program.find_first_of("\\/:") != std::string_view::npos) return std::nullopt;
    for (const auto& folder : folders) {
        if (!is_absolute(folder)) continue;
        std::string candidate = folder;
        if (candidate.back() != '\\' && candidate.back() != '/') candidate.push_back('\\');
        candidate.append(program);
        const DWORD attributes = GetFileAttributesW(widen(candidate).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return candidate;
    }
    return std::nullopt;
}

Result<ProgramOutput, ProgramError> run_program_captured(std::string_view program,
                                                         const std::vector<std::string>& arguments,
                                                         const ProgramOptions& options) {
    const auto deadline = std::chrono::steady_clock::now() + options.timeout;
    HANDLE pipe_ends[4] = {};
    if (!CreatePipe(&pipe_ends[0], &pipe_ends[1], nullptr, 0)) return fail(launch_error(GetLastError()));
    Handle out_read(pipe_ends[0]), out_write(pipe_ends[1]);
    if (!CreatePipe(&pipe_ends[2], &pipe_ends[3], nullptr, 0)) return fail(launch_error(GetLastError()));
    Handle err_read(pipe_ends[2]), err_write(pipe_ends[3]);

    Handle overflow(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!overflow) return fail(launch_error(GetLastError()));

    auto child = spawn(program, arguments, options, nullptr, out_write.get(), err_write.get());
    if (!child) return fail(std::move(child).error());
    out_write.reset();
    err_write.reset();

    ProgramOutput output;
    std::thread error_reader(drain, err_read.get(), std::ref(output.standard_error), overflow.get());
    std::thread output_reader(drain, out_read.get(), std::ref(output.standard_output), overflow.get());
    auto code = finish(*child, deadline, options.stop, overflow.get());
    output_reader.join();
    error_reader.join();
    if (!code) return fail(std::move(code).error());
    // It may have ended on its own right after passing the limit: what it wrote is cut short.
    if (WaitForSingleObject(overflow.get(), 0) == WAIT_OBJECT_0) return fail(output_too_large());
    output.exit_code = *code;
    return output;
}

Result<std::uint32_t, ProgramError> run_program_status(std::string_view program,
                                                       const std::vector<std::string>& arguments,
                                                       const ProgramOptions& options) {
    const auto deadline = std::chrono::steady_clock::now() + options.timeout;
    auto child = spawn(program, arguments, options, GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE),
                       GetStdHandle(STD_ERROR_HANDLE));
    if (!child) return fail(std::move(child).error());
    return finish(*child, deadline, options.stop);
}

}  // namespace mirabex::hal
