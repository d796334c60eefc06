/*
 * Turns the arguments and environment into one StartupOptions value. A value on the command line
 * wins over MIRABEX_LANG and over the search for a profiles folder. Arguments that match no option
 * are ignored.
 */
#include "core/startup/startup_options.h"

#include <algorithm>
#include <optional>

#include "core/system/file_system.h"
#include "mirabex/hal/text.h"
#include "mirabex/hal/utf8_path.h"

namespace mirabex::ui {
namespace {

bool has_flag(std::span<const std::string> arguments, std::string_view flag) {
    return std::find(arguments.begin(), arguments.end(), flag) != arguments.end();
}

// The argument after the first occurrence of `option` that has one.
std::optional<std::string> value_of(std::span<const std::string> arguments, std::string_view option) {
    // Stopping one short keeps i + 1 in range, so a trailing `--lang` counts as absent. Written as
    // i < size() - 1, an empty span would wrap.
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == option) return arguments[i + 1];
    }
    return std::nullopt;
}

// The working folder wins over the executable's own folder when both hold `profiles`.
std::filesystem::path find_profiles_dir(const Environment& environment) {
    const std::filesystem::path here = environment.working_folder() / "profiles";
    if (is_folder(here)) return here;
    if (auto executable = environment.executable_path(); executable && executable->has_parent_path()) {
        const std::filesystem::path beside = executable->parent_path() / "profiles";
        if (is_folder(beside)) return beside;
    }
    // The loading reports that it is missing.
    return "profiles";
}

}  // namespace

bool language_is_english(std::string_view value) noexcept { return text::ascii_istarts_with(value, "en"); }

StartupOptions read_startup_options(std::span<const std::string> arguments, const Environment& environment) {
    StartupOptions options;
    options.read_only = has_flag(arguments, "--read-only");
    options.background = has_flag(arguments, "--background");

    // The variable is read only when `--lang` gives no value: `--lang fr` with MIRABEX_LANG=en
    // leaves `english` false.
    auto language = value_of(arguments, "--lang");
    if (!language) language = environment.variable("MIRABEX_LANG");
    options.english = language && language_is_english(*language);

    // A folder named here is taken unchecked; a missing one does not fall back to the search.
    if (auto folder = value_of(arguments, "--profiles")) {
        options.profiles_dir = path_from_utf8(*folder);
    } else {
        options.profiles_dir = find_profiles_dir(environment);
    }
    return options;
}

}  // namespace mirabex::ui
