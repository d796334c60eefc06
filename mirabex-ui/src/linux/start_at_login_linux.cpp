// Start at login on Linux: the XDG autostart entry `mirabex.desktop`, which every desktop
// session starts when it opens.
#include <unistd.h>

#include <cerrno>

#include "core/config/start_at_login.h"
#include "core/system/file_system.h"
#include "linux/user_config_linux.h"

namespace mirabex::ui {
namespace {

std::optional<std::filesystem::path> autostart_entry(const Environment& environment) {
    auto home = linux_port::config_home(environment);
    if (!home) return std::nullopt;
    return *home / "autostart" / "mirabex.desktop";
}

// `Hidden=true` in an entry means that it was removed.
bool hidden(std::string_view entry) {
    for (std::size_t pos = 0; pos < entry.size();) {
        const auto end = entry.find('\n', pos);
        std::string_view line = entry.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        if (line == "Hidden=true") return true;
        if (end == std::string_view::npos) break;
        pos = end + 1;
    }
    return false;
}

}  // namespace

bool run_key_present(const PlatformContext& context) {
    auto entry = autostart_entry(*context.environment);
    if (!entry) return false;
    auto text = read_file(*entry, 64 * 1024);
    return text && !hidden(*text);
}

IoStatus set_run_key(std::string_view executable, bool on, const PlatformContext& context) {
    auto entry = autostart_entry(*context.environment);
    if (!entry) return fail(IoError::not_found(kNoConfigFolder));
    if (on) {
        if (auto made = create_folders(entry->parent_path()); !made) return made;
        return replace_file(*entry, autostart_entry_text(executable));
    }
    if (::unlink(entry->c_str()) != 0 && errno != ENOENT) return fail(IoError::system(errno));
    return Unit{};
}

}  // namespace mirabex::ui
