// The backlight exchange: the service when it answers the connection, else the script.
#include "backlight/transport.h"
#include "mirabex/hal/keyboard_json.h"
#include "mirabex/hal/program_trust.h"
#include "mirabex/hal/text.h"

namespace mirabex::hal {

using namespace backlight_detail;

namespace {

// Removes the call's script folder on every path once it was created.
class ScriptFolder {
public:
    explicit ScriptFolder(std::string path) : path_(std::move(path)) {}
    ScriptFolder(const ScriptFolder&) = delete;
    ScriptFolder& operator=(const ScriptFolder&) = delete;
    ~ScriptFolder() { remove_script_folder(path_); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Deletes the script file on every path once it was created.
class ScriptFile {
public:
    explicit ScriptFile(std::string path) : path_(std::move(path)) {}
    ScriptFile(const ScriptFile&) = delete;
    ScriptFile& operator=(const ScriptFile&) = delete;
    ~ScriptFile() { remove_script_file(path_); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

std::string framework_folder_for(const BacklightOptions& options) {
    if (options.framework_folder) return *options.framework_folder;
    return framework_folder_beside(executable_path(), running_privileged());
}

}  // namespace

namespace backlight_detail {

std::string framework_folder_beside(const std::optional<std::string>& executable, bool privileged) {
    if (!executable) return {};
    const auto parent = parent_folder(*executable);
    if (!parent) return {};
    std::string folder = join_path(*parent, "framework");
    // The script runs the tools it finds there: for an ordinary caller too, only from a folder
    // that no one but its owner and the system could have put them in.
    const PlaceTrust trust = privileged ? PlaceTrust::System : PlaceTrust::SystemAndOwner;
    if (program_place_fault(folder, ProgramPlace::Folder, trust)) return {};
    return folder;
}

}  // namespace backlight_detail

std::string keyboard_request_line(std::string_view mode, std::uint8_t level) {
    if (mode == "write") {
        return "{\"op\":\"keyboard_write\",\"level\":" + text::format_unsigned(clamp_backlight_level(level)) + "}\n";
    }
    return "{\"op\":\"keyboard_read\"}\n";
}

HalResult<KeyboardStatus> keyboard_backlight_via_script(std::string_view mode, std::uint8_t level,
                                                        const BacklightOptions& options) {
    const std::string base = options.temp_folder.empty() ? system_temp_folder() : options.temp_folder;
    auto made = create_script_folder(base);
    if (!made) return unavailable("script de rétroéclairage non créé : " + made.error());
    const ScriptFolder folder(std::move(*made));
    const std::string name =
        "mirabex-keyboard-" + text::format_unsigned(current_process_id()) + std::string(script_extension());
    const std::string path = join_path(folder.path(), name);
    if (auto created = create_script_file(path, script_text()); !created) {
        return unavailable("script de rétroéclairage non créé : " + created.error());
    }
    ScriptFile script(path);

    const std::string run_mode = mode == "write" ? "write" : "read";
    ProgramOptions shell = options.script;
    for (auto& setting : script_environment(folder.path())) shell.environment.push_back(std::move(setting));
    auto run = run_program_captured(
        script_shell(), script_arguments(script.path(), run_mode, text::format_unsigned(level), framework_folder_for(options)),
        shell);
    if (!run) {
        switch (run.error().kind) {
            case ProgramError::Kind::TimedOut:
                return unavailable(std::string(script_shell_label()) + " sans réponse après " +
                                   text::format_integer(std::chrono::duration_cast<std::chrono::seconds>(shell.timeout).count()) +
                                   " s : script de rétroéclairage arrêté");
            case ProgramError::Kind::Cancelled:
                return unavailable("script de rétroéclairage interrompu : arrêt demandé");
            default:
                return unavailable(std::string(script_shell_label()) + " indisponible : " + run.error().text);
        }
    }
    if (run->exit_code != 0) return unavailable("commande de rétroéclairage en échec");
    return interpret_keyboard_reply(text::decode_utf8_lossy(run->standard_output), mode);
}

HalResult<KeyboardStatus> keyboard_backlight_exchange(std::string_view mode, std::uint8_t level,
                                                      const BacklightOptions& options) {
    const std::string endpoint = options.endpoint.empty() ? backlight_service_endpoint() : options.endpoint;
    if (auto served = exchange_with_service(endpoint, keyboard_request_line(mode, level), options)) {
        if (!*served) return fail(std::move(*served).error());
        const std::string reply = text::decode_utf8_lossy(served->value());
        if (const auto record = read_keyboard_json(text::trim(reply)); record && !record->available) {
            // A busy service carried nothing out: the request is the client's to make, as when
            // the service cannot be reached at all.
            if (record->reason == kBacklightBusyReason) return keyboard_backlight_via_script(mode, level, options);
            if (record->reason.starts_with(kBacklightRefusalPrefix)) return fail(HalError::denied(record->reason));
            // The service's error is already a display form: its kind is named once, not once
            // more in front of it.
            if (auto error = hal_error_from_display(record->reason)) return fail(std::move(*error));
        }
        return interpret_keyboard_reply(reply, mode);
    }
    return keyboard_backlight_via_script(mode, level, options);
}

HalResult<KeyboardStatus> read_keyboard_backlight(const BacklightOptions& options) {
    return keyboard_backlight_exchange("read", 0, options);
}

HalResult<KeyboardStatus> write_keyboard_backlight(std::uint8_t level, const BacklightOptions& options) {
    return keyboard_backlight_exchange("write", clamp_backlight_level(level), options);
}

}  // namespace mirabex::hal
