#include "core/system/file_system.h"

#include <vector>

namespace mirabex::ui {

IoStatus create_folders(const std::filesystem::path& folder) {
    // Walk up to the first folder that exists (a drive root, a network share, /home/...), then
    // make the missing ones downwards: a share's name cannot be made, only found.
    std::vector<std::filesystem::path> missing;
    std::filesystem::path at = folder;
    while (!at.empty() && !is_folder(at)) {
        missing.push_back(at);
        std::filesystem::path parent = at.parent_path();
        if (parent == at) break;
        at = std::move(parent);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        const int code = file_system_port::make_one_folder(*it);
        if (code == 0) continue;
        // Made meanwhile by someone else (a second instance) is as good as made here.
        if (file_system_port::already_exists(code) && is_folder(*it)) continue;
        return fail(IoError::system(code));
    }
    return Unit{};
}

}  // namespace mirabex::ui
