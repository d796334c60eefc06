// Stands in for clip.exe: keeps what it was given on its standard input and how it was
// started, in the files that MIRABEX_TEST_CLIP_OUT names (.bytes, .cmdline as UTF-16, and
// .console: "none" without a console window), and ends with MIRABEX_TEST_CLIP_STATUS.
#include <windows.h>

#include <string>

namespace {

std::wstring variable(const wchar_t* name) {
    wchar_t buffer[2048] = {};
    const DWORD n = GetEnvironmentVariableW(name, buffer, 2048);
    return n == 0 || n >= 2048 ? std::wstring() : std::wstring(buffer, n);
}

void write_file(const std::wstring& path, const void* data, DWORD size) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, data, size, &written, nullptr);
    CloseHandle(file);
}

}  // namespace

int main() {
    std::string input;
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &n, nullptr) && n > 0) input.append(buffer, n);

    const std::wstring out = variable(L"MIRABEX_TEST_CLIP_OUT");
    if (!out.empty()) {
        write_file(out + L".bytes", input.data(), static_cast<DWORD>(input.size()));
        const std::wstring command_line = GetCommandLineW();
        write_file(out + L".cmdline", command_line.data(), static_cast<DWORD>(command_line.size() * sizeof(wchar_t)));
        const char* console = GetConsoleWindow() == nullptr ? "none" : "window";
        write_file(out + L".console", console, static_cast<DWORD>(std::char_traits<char>::length(console)));
    }
    const std::wstring status = variable(L"MIRABEX_TEST_CLIP_STATUS");
    return status.empty() ? 0 : std::stoi(status);
}
