// Opening a file through explorer.exe, started by its full path and left running.
#include <windows.h>

#include "core/config/opener.h"
#include "mirabex/hal/create_process.h"
#include "mirabex/os/unique_handle.h"
#include "windows/system_tools_windows.h"

namespace mirabex::ui {

IoStatus open_in_explorer(std::string_view path, const PlatformContext& context) {
    std::vector<std::string> folders = context.program_folders;
    if (folders.empty()) folders = {windows_port::windows_folder()};
    const auto program = hal::find_program("explorer.exe", folders);
    if (!program) return fail(IoError::system(ERROR_FILE_NOT_FOUND));

    std::wstring application = windows_port::widen(*program);
    std::wstring command_line = windows_port::widen(hal::build_command_line("explorer.exe", {std::string(path)}));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!hal::windows_backend::create_process(application.c_str(), command_line.data(), FALSE, 0, nullptr, &startup,
                                              &info)) {
        return fail(IoError::system(static_cast<int>(GetLastError())));
    }
    // Left running on its own: only the handles to it are let go.
    const os::UniqueHandle thread(info.hThread), process(info.hProcess);
    return Unit{};
}

}  // namespace mirabex::ui
