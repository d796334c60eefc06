/*
 * Answers whether a copy can be offered by looking for clip.exe on disk, without starting it. The
 * folder comes from the SystemRoot variable of the environment passed in, so another Environment
 * object can change the answer.
 */
#include "windows/clipboard_probe_windows.h"

#include <windows.h>

#include "core/system/clipboard_probe.h"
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
    // A path whose attributes cannot be read counts as absent too, whatever the reason.
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

}  // namespace windows_port

bool clipboard_copy_available(const Environment& environment) {
    return windows_port::clip_exe_present(non_empty_variable(environment, "SystemRoot"));
}

}  // namespace mirabex::ui
