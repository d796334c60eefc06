/*
 * Finds the program's configuration folder from the environment and keeps the preferences, the
 * notice's acknowledgement and the exports under it. Writers open the folder with creation allowed
 * and hand any error back to the caller. Readers open it without creating it and turn a failure
 * into an answer: default preferences, or a notice not yet accepted. The preferences travel as
 * key=value lines, which file_text writes and parse reads back.
 */
#include "core/config/config_files.h"

#include "core/system/file_system.h"
#include "mirabex/hal/text.h"
#include "mirabex/hal/utf8_path.h"

namespace mirabex::ui {
namespace {

constexpr const char* kPreferencesFile = "preferences";
constexpr const char* kNoticeFile = "notice-accepted";
// Far above what the program writes: a stray big file is not worth reading.
constexpr std::size_t kSmallFileLimit = 64 * 1024;

}  // namespace

// APPDATA wins when both variables are usable; with only HOME=/home/u the result is
// /home/u/.config/Mirabex. Nothing is created here, and with neither variable there is no folder,
// which the callers turn into a not-found error.
std::optional<std::filesystem::path> config_dir(const Environment& environment) {
    if (auto appdata = non_empty_variable(environment, "APPDATA")) return path_from_utf8(*appdata) / "Mirabex";
    if (auto home = non_empty_variable(environment, "HOME")) return path_from_utf8(*home) / ".config" / "Mirabex";
    return std::nullopt;
}

IoResult<OwnFolder> open_config_folder(bool create, const Environment& environment) {
    auto folder = config_dir(environment);
    if (!folder) return fail(IoError::not_found(kNoConfigFolder));
    return OwnFolder::open(*folder, create);
}

IoResult<std::filesystem::path> exports_dir(const Environment& environment) {
    auto folder = config_dir(environment);
    if (!folder) return fail(IoError::not_found(kNoConfigFolder));
    return *folder / "exports";
}

// The extension comes without its dot: "profile", 12 and "json" give "profile-12.json". The time
// counts whole seconds, so two calls within one second with the same prefix and extension give the
// same name.
std::string export_file_name(std::string_view prefix, std::uint64_t seconds, std::string_view extension) {
    std::string name(prefix);
    name += '-';
    name += text::format_unsigned(seconds);
    name += '.';
    name += extension;
    return name;
}

IoResult<std::filesystem::path> write_export_file(const std::filesystem::path& folder, std::string_view prefix,
                                                  std::string_view extension, std::string_view contents,
                                                  const Environment& environment) {
    // An own folder, as the configuration folder is: on Linux, nothing made or written in a
    // folder of another user's, nor through a link someone else could have put on the way.
    auto own = OwnFolder::open(folder, true);
    if (!own) return fail(std::move(own).error());
    const std::string name = export_file_name(prefix, unix_seconds(environment.now()), extension);
    if (auto written = own->replace(name, contents); !written) return fail(std::move(written).error());
    return folder / path_from_utf8(name);
}

IoResult<std::filesystem::path> write_config_export(std::string_view prefix, std::string_view extension,
                                                    std::string_view contents, const Environment& environment) {
    auto config = open_config_folder(true, environment);
    if (!config) return fail(std::move(config).error());
    // Opened through the configuration folder already held, not from a joined path as exports_dir
    // builds.
    auto folder = config->sub_folder("exports", true);
    if (!folder) return fail(std::move(folder).error());
    const std::string name = export_file_name(prefix, unix_seconds(environment.now()), extension);
    if (auto written = folder->replace(name, contents); !written) return fail(std::move(written).error());
    return folder->path() / path_from_utf8(name);
}

bool notice_accepted(const Environment& environment) {
    auto folder = open_config_folder(false, environment);
    if (!folder) return false;
    auto content = folder->read(kNoticeFile, kSmallFileLimit);
    // The bytes are checked as UTF-8 before they are trimmed; blanks around the "1" are tolerated,
    // any other content counts as not accepted.
    return content && text::is_valid_utf8(*content) && text::trim(*content) == "1";
}

IoStatus accept_notice(const Environment& environment) {
    auto folder = open_config_folder(true, environment);
    if (!folder) return fail(std::move(folder).error());
    return folder->replace(kNoticeFile, "1");
}

IoStatus Preferences::save(const Environment& environment) const {
    auto folder = open_config_folder(true, environment);
    if (!folder) return fail(std::move(folder).error());
    return folder->replace(kPreferencesFile, file_text());
}

Preferences Preferences::load(const Environment& environment) {
    auto folder = open_config_folder(false, environment);
    if (!folder) return {};
    auto content = folder->read(kPreferencesFile, kSmallFileLimit);
    if (!content) return {};
    return parse(*content);
}

std::string Preferences::file_text() const {
    // Exactly the two words parse accepts, each with the line feed that ends its line.
    auto word = [](bool on) { return on ? "true\n" : "false\n"; };
    std::string out;
    out += "run_in_background=";
    out += word(run_in_background);
    out += "start_with_windows=";
    out += word(start_with_windows);
    out += "auto_quiet=";
    out += word(auto_quiet);
    return out;
}

// Starts from the defaults and lets each valid line override one field, so a damaged line costs
// only its own setting. A repeated key keeps its last valid value: "auto_quiet=true" followed by
// "auto_quiet=yes" stays true.
Preferences Preferences::parse(std::string_view text) {
    Preferences out;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a line feed takes all that remains; npos + 1 would wrap to 0, remove
        // nothing and loop forever.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Accepts CR LF files too: with the CR left on, "true" would not match.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        const auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, equals);
        // Compared as it stands, without trimming: "auto_quiet= true" is skipped.
        const std::string_view value = line.substr(equals + 1);
        bool on;
        if (value == "true") {
            on = true;
        } else if (value == "false") {
            on = false;
        } else {
            continue;
        }
        if (key == "run_in_background") {
            out.run_in_background = on;
        } else if (key == "start_with_windows") {
            out.start_with_windows = on;
        } else if (key == "auto_quiet") {
            out.auto_quiet = on;
        }
    }
    return out;
}

}  // namespace mirabex::ui
