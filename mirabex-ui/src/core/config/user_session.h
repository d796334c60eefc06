// What the handlers change or open in the user's session besides the program's own files:
// the start at login, the health report in the Downloads folder and opening it.
// native_user_session() is the real one; tests script their own.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "core/system/environment.h"
#include "core/system/io_error.h"

namespace mirabex::ui {

class UserSession {
public:
    virtual ~UserSession() = default;

    // Whether the program starts at login (Windows: the Run value; Linux: the autostart
    // entry); false when that cannot be read.
    virtual bool run_key_present() = 0;
    // Adds (`on`) or removes the start at login of `executable`.
    virtual IoStatus set_run_key(std::string_view executable, bool on) = 0;
    // Writes the health report `sante-{seconds}.html` into the Downloads folder: the path.
    virtual IoResult<std::filesystem::path> write_health_report(std::string_view html) = 0;
    // Opens a file with the user's program for it, not waited for.
    virtual IoStatus open_in_explorer(std::string_view path) = 0;
};

std::shared_ptr<UserSession> native_user_session(const Environment& environment = process_environment());

}  // namespace mirabex::ui
