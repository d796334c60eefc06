// The Downloads folder from the Explorer's shell folders, read with reg.exe.
#include "core/downloads.h"
#include "core/file_system.h"
#include "core/utf8_path.h"
#include "windows/system_tools_windows.h"

namespace mirabex::ui {

IoResult<std::filesystem::path> downloads_dir(const PlatformContext& context) {
    const Environment& environment = *context.environment;
    auto run = windows_port::run_reg({"query", std::string(kShellFoldersKey), "/v", std::string(kDownloadsValueName)},
                                     context);
    if (run && run->exit_code == 0) {
        if (auto value = find_registry_string(run->standard_output, kDownloadsValueName)) {
            const std::string folder =
                value->expandable ? expand_environment_references(value->data, environment) : value->data;
            if (!folder.empty() && is_folder(path_from_utf8(folder))) return path_from_utf8(folder);
        }
    }
    if (auto profile = non_empty_variable(environment, "USERPROFILE")) return path_from_utf8(*profile) / "Downloads";
    return fail(IoError::not_found(kNoDownloadsFolder));
}

}  // namespace mirabex::ui
