// The start-up options of mirabex-ui, from the command line and the environment. Reading them
// never fails and prints nothing: the program has no usage text.
#pragma once

#include <filesystem>
#include <span>
#include <string>

#include "core/system/environment.h"

namespace mirabex::ui {

struct StartupOptions {
    bool read_only = false;
    bool english = false;
    std::filesystem::path profiles_dir{"profiles"};
    bool background = false;

    friend bool operator==(const StartupOptions&, const StartupOptions&) = default;
};

// `arguments` starts with the program path. Options are whole arguments, compared byte for
// byte; an option's value is the next argument whatever it looks like.
StartupOptions read_startup_options(std::span<const std::string> arguments,
                                    const Environment& environment = process_environment());

// True when the language value, its ASCII letters lower-cased, begins with "en".
bool language_is_english(std::string_view value) noexcept;

}  // namespace mirabex::ui
