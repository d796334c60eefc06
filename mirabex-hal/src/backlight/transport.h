// What the backlight client needs from the platform: the service connection, the script's
// file and its shell.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mirabex/hal/backlight.h"

namespace mirabex::hal::backlight_detail {

// One request to the service. nullopt when it could not be reached at all (then the script
// runs); otherwise the reply line's bytes (up to the first line feed, at most 4096 bytes) or
// the error that ends the exchange.
std::optional<HalResult<std::string>> exchange_with_service(const std::string& endpoint, std::string_view request,
                                                            const BacklightOptions& options);

std::string system_temp_folder();  // empty when the system names none
std::optional<std::string> executable_path();
std::string join_path(std::string_view folder, std::string_view name);
std::optional<std::string> parent_folder(std::string_view path);
std::uint32_t current_process_id();

// Creates `path` exclusively (an existing file of that name, planted or stale, is an error and
// is left alone) and writes `content`; the error is the system's text.
Result<Unit, std::string> create_script_file(const std::string& path, std::string_view content);
void remove_script_file(const std::string& path);
// The folder one call writes its script in: a fresh folder with a name no one can guess below the
// temporary folder `base`, which only its owner (and on Windows SYSTEM and the administrators)
// can enter. A shared temporary folder (/tmp, C:\Windows\Temp) lets anyone take a fixed name
// first. The error is the system's text.
Result<std::string, std::string> create_script_folder(const std::string& base);
void remove_script_folder(const std::string& folder);  // with whatever the run left in it
// Variables that point the shell's own temporary files into the call's folder.
std::vector<std::pair<std::string, std::string>> script_environment(const std::string& folder);

// The framework folder beside `executable` (nullopt: not known). A privileged caller gets it only
// when it exists and passes the program place check: it would run the tools found there.
std::string framework_folder_beside(const std::optional<std::string>& executable, bool privileged);

std::string_view script_text();
std::string_view script_extension();
std::string_view script_shell();
std::string_view script_shell_label();  // named in messages
std::vector<std::string> script_arguments(const std::string& script, std::string_view mode, std::string_view level,
                                          const std::string& framework_folder);

}  // namespace mirabex::hal::backlight_detail
