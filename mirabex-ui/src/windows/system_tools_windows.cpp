/*
 * Locates the system's own programs and runs reg.exe for the rest of the Windows code. run_reg
 * takes its search folders and time limit from system_program_options, which prefers the folders
 * of the context and otherwise asks Windows for the system folder. Folder names travel as UTF-8,
 * and widen turns text back into UTF-16 for the wide API.
 */
#include "windows/system_tools_windows.h"

#include <windows.h>

#include "mirabex/hal/text.h"

namespace mirabex::ui::windows_port {
namespace {

// Both directory functions share one signature, so the caller picks which to ask. A count above
// MAX_PATH is a needed size, not a length.
std::string folder_from(UINT (*get)(LPWSTR, UINT)) {
    wchar_t buffer[MAX_PATH + 1] = {};
    const UINT n = get(buffer, MAX_PATH + 1);
    if (n == 0 || n > MAX_PATH) return {};
    return text::utf16_to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(buffer), n));
}

// reg.exe answers at once; the bound only keeps a wedged one from freezing the window.
constexpr std::chrono::seconds kRegTimeout{30};

}  // namespace

std::string system_folder() { return folder_from(GetSystemDirectoryW); }
std::string windows_folder() { return folder_from(GetWindowsDirectoryW); }

hal::ProgramOptions system_program_options(const PlatformContext& context) {
    hal::ProgramOptions options;
    options.timeout = kRegTimeout;
    if (!context.program_folders.empty()) {
        options.folders = context.program_folders;
    } else if (auto folder = system_folder(); !folder.empty()) {
        options.folders = {folder};
    } else {
        // A lookup that finds nothing rather than the library's default folders.
        options.folders = {"?"};
    }
    return options;
}

Result<hal::ProgramOutput, hal::ProgramError> run_reg(const std::vector<std::string>& arguments,
                                                      const PlatformContext& context) {
    return hal::run_program_captured("reg.exe", arguments, system_program_options(context));
}

std::wstring widen(std::string_view utf8) {
    const std::u16string wide = text::utf8_to_utf16(utf8);
    return std::wstring(wide.begin(), wide.end());
}

}  // namespace mirabex::ui::windows_port
