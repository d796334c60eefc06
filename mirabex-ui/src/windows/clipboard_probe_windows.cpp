#include "windows/clipboard_probe_windows.h"

#include <windows.h>

#include <vector>

#include "health/compatibility_probes.h"
#include "mirabex/hal/text.h"

namespace mirabex::ui {

namespace windows_port {

namespace {

std::wstring widen(std::string_view utf8) {
    const std::u16string u16 = text::utf8_to_utf16(utf8);
    return std::wstring(u16.begin(), u16.end());
}

}  // namespace

std::string clip_exe_path(const std::optional<std::string>& system_root) {
    return system_root.value_or("C:\\Windows") + "\\System32\\clip.exe";
}

bool clip_exe_present(const std::optional<std::string>& system_root) {
    const DWORD attributes = GetFileAttributesW(widen(clip_exe_path(system_root)).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

std::optional<std::string> system_root_variable() {
    const DWORD needed = GetEnvironmentVariableW(L"SystemRoot", nullptr, 0);
    if (needed <= 1) return std::nullopt;
    std::vector<wchar_t> buffer(needed);
    const DWORD length = GetEnvironmentVariableW(L"SystemRoot", buffer.data(), needed);
    if (length == 0 || length >= needed) return std::nullopt;
    const std::u16string_view wide(reinterpret_cast<const char16_t*>(buffer.data()), length);
    return text::utf16_to_utf8(wide);
}

}  // namespace windows_port

bool clipboard_copy_available() { return windows_port::clip_exe_present(windows_port::system_root_variable()); }

}  // namespace mirabex::ui
