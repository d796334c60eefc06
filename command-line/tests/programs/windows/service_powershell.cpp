// The service tests' powershell.exe, put where the service looks for the system's. The service
// runs with the service manager's environment, not the test's, so this one takes its orders from
// files beside itself and leaves its record there:
//   service-powershell-reply.txt   the line to print, or "hang" to never end
//   service-powershell-record.txt  written: its arguments, TEMP, TMP, the security descriptor of
//                                  TEMP, whether the script was in TEMP, its process id; one per line
// Once the record is written it signals the event Global\MirabexTestShellStarted when the test
// made one.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <cstdio>
#include <string>

namespace {

std::wstring own_folder() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    return folder.substr(0, folder.find_last_of(L'\\'));
}

std::string narrow(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring variable(const wchar_t* name) {
    wchar_t value[32768] = {};
    const DWORD n = GetEnvironmentVariableW(name, value, 32768);
    return n == 0 || n >= 32768 ? std::wstring() : std::wstring(value, n);
}

std::string descriptor_of(const std::wstring& path) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                              nullptr, &descriptor) != ERROR_SUCCESS) {
        return "?";
    }
    LPWSTR text = nullptr;
    std::string out = "?";
    if (ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                             &text, nullptr)) {
        out = narrow(text);
        LocalFree(text);
    }
    LocalFree(descriptor);
    return out;
}

std::string read_file(const std::wstring& path) {
    std::string text;
    if (std::FILE* in = _wfopen(path.c_str(), L"rb")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) text.append(buffer, n);
        std::fclose(in);
    }
    return text;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring folder = own_folder();
    const std::wstring temp = variable(L"TEMP");
    std::wstring script;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::wstring(argv[i]) == L"-File") script = argv[i + 1];
    }
    std::string record;
    for (int i = 1; i < argc; ++i) record += narrow(argv[i]) + "\n";
    record += "TEMP=" + narrow(temp) + "\nTMP=" + narrow(variable(L"TMP")) + "\n";
    record += "TEMP descriptor=" + descriptor_of(temp) + "\n";
    const bool script_in_temp = !script.empty() && script.rfind(temp + L"\\", 0) == 0 &&
                                GetFileAttributesW(script.c_str()) != INVALID_FILE_ATTRIBUTES;
    record += std::string("script in TEMP=") + (script_in_temp ? "yes" : "no") + "\n";
    record += "pid=" + std::to_string(GetCurrentProcessId()) + "\n";
    if (std::FILE* out = _wfopen((folder + L"\\service-powershell-record.txt").c_str(), L"wb")) {
        std::fwrite(record.data(), 1, record.size(), out);
        std::fclose(out);
    }
    if (HANDLE started = OpenEventW(EVENT_MODIFY_STATE, FALSE, L"Global\\MirabexTestShellStarted")) {
        SetEvent(started);
        CloseHandle(started);
    }
    const std::string reply = read_file(folder + L"\\service-powershell-reply.txt");
    if (reply == "hang") {
        for (;;) Sleep(1000);
    }
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), reply.data(), static_cast<DWORD>(reply.size()), &written, nullptr);
    return 0;
}
