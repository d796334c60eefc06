// The program's own files: the configuration folder with the preferences, the notice marker
// and the exports, and the naming of exported files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/system/environment.h"
#include "core/system/io_error.h"
#include "core/system/own_folder.h"

namespace mirabex::ui {

// `Mirabex` in APPDATA, else in HOME's `.config`; nothing when neither is set. Never created
// here: the first write does it.
std::optional<std::filesystem::path> config_dir(const Environment& environment = process_environment());

// The configuration folder, opened as an own folder (see OwnFolder: on Linux only a folder of
// the effective user's, made with `create` only inside one); the not-found error without it.
IoResult<OwnFolder> open_config_folder(bool create, const Environment& environment = process_environment());

// The configuration folder's `exports`, or the not-found error.
IoResult<std::filesystem::path> exports_dir(const Environment& environment = process_environment());

// "{prefix}-{unix seconds}.{extension}"; two exports within one second share the name.
std::string export_file_name(std::string_view prefix, std::uint64_t seconds, std::string_view extension);

// Writes `contents` whole into `folder` (made when missing) under export_file_name at the
// environment's time; an export of the same name is replaced. The folder is opened as an own
// folder (see OwnFolder). Returns the path written.
IoResult<std::filesystem::path> write_export_file(const std::filesystem::path& folder, std::string_view prefix,
                                                  std::string_view extension, std::string_view contents,
                                                  const Environment& environment = process_environment());

// Writes `contents` as an export of the configuration folder's `exports` (made when missing),
// named as write_export_file names it. Returns the path written.
IoResult<std::filesystem::path> write_config_export(std::string_view prefix, std::string_view extension,
                                                    std::string_view contents,
                                                    const Environment& environment = process_environment());

// True only when `notice-accepted` reads, trimmed, exactly "1".
bool notice_accepted(const Environment& environment = process_environment());
// Writes the one byte "1" to `notice-accepted`.
IoStatus accept_notice(const Environment& environment = process_environment());

// The three settings, with the values a first start begins from.
struct Preferences {
    bool run_in_background = true;
    bool start_with_windows = false;
    bool auto_quiet = false;

    // Rewrites `preferences` whole with the three lines of file_text().
    IoStatus save(const Environment& environment = process_environment()) const;
    // The saved settings; a missing or unreadable file gives the defaults, and so does each key
    // the file does not hold (`start_with_windows` is the caller's to take from the real state).
    static Preferences load(const Environment& environment = process_environment());

    // "run_in_background=true\nstart_with_windows=false\nauto_quiet=false\n" for the defaults.
    std::string file_text() const;
    // Reads what file_text wrote, over the defaults: "key=true|false" lines, a final carriage
    // return allowed; unknown keys and malformed lines are ignored.
    static Preferences parse(std::string_view text);

    friend bool operator==(const Preferences&, const Preferences&) = default;
};

}  // namespace mirabex::ui
