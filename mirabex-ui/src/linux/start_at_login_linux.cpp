// Start at login on Linux: the XDG autostart entry `mirabex.desktop`, which every desktop
// session starts when it opens.
#include <cerrno>

#include "core/config/start_at_login.h"
#include "core/system/file_system.h"
#include "core/system/own_folder.h"
#include "linux/user_config_linux.h"

namespace mirabex::ui {
namespace {

constexpr const char* kAutostartName = "mirabex.desktop";

std::optional<std::filesystem::path> autostart_entry(const Environment& environment) {
    auto home = linux_port::config_home(environment);
    if (!home) return std::nullopt;
    return *home / "autostart" / kAutostartName;
}

// The autostart folder of the configuration folder `home`, both made when `create` is set.
IoResult<OwnFolder> autostart_folder(const std::filesystem::path& home, bool create) {
    auto config = OwnFolder::open(home, create);
    if (!config) return fail(std::move(config).error());
    return config->sub_folder("autostart", create);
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
    auto home = linux_port::config_home(*context.environment);
    if (!home) return fail(IoError::not_found(kNoConfigFolder));
    // The autostart folder as an own folder, as the configuration folder is: a root run with a
    // user's HOME or XDG_CONFIG_HOME makes, writes and removes nothing there, nor where a link
    // of that user's on the way would lead (another user's autostart folder, the system's).
    auto folder = autostart_folder(*home, on);
    if (!folder) {
        const IoError& error = folder.error();
        // Nothing to remove where there is no folder.
        if (!on && error.kind == IoError::Kind::System && error.code == ENOENT) return Unit{};
        return fail(std::move(folder).error());
    }
    if (on) return folder->replace(kAutostartName, autostart_entry_text(executable));
    return folder->remove(kAutostartName);
}

}  // namespace mirabex::ui
