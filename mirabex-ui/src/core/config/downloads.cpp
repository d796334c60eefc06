/*
 * Saves the health report into the Downloads folder and holds two parsers that find a folder path
 * in text: one for `reg query` output, one for a user-dirs.dirs file. The parsers work on the text
 * they are given and touch neither registry nor disk. Both walk it through for_each_line, which
 * cannot be stopped early, so each keeps its result in a captured optional: the registry search
 * holds on to the first match, the user-dirs one lets a later valid line replace an earlier one.
 */
#include "core/config/downloads.h"

#include "core/config/config_files.h"
#include "mirabex/hal/text.h"

namespace mirabex::ui {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The lines of `text`, a carriage return before each line feed removed.
template <class Visit>
void for_each_line(std::string_view text, Visit visit) {
    // Without a line feed `end` is npos and substr takes the whole rest, so an unterminated last
    // line is still visited. "a\n" gives one line, with no empty one after it.
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        visit(line);
    }
}

std::string_view skip_blanks(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    return s;
}

}  // namespace

IoResult<std::filesystem::path> write_health_report_file(std::string_view contents, const PlatformContext& context) {
    auto folder = downloads_dir(context);
    if (!folder) return fail(std::move(folder).error());
    return write_export_file(*folder, "sante", "html", contents, *context.environment);
}

std::optional<RegistryString> find_registry_string(std::string_view output, std::string_view name) {
    std::optional<RegistryString> found;
    for_each_line(output, [&](std::string_view line) {
        if (found) return;
        // The name must be followed by a blank, so a value whose name merely begins with `name` is
        // passed over. The size test comes before the index to keep it in range.
        line = skip_blanks(line);
        // reg.exe lines: the name, the type, the data, separated by runs of spaces.
        if (!text::ascii_istarts_with(line, name) || line.size() == name.size() || !is_blank(line[name.size()])) return;
        std::string_view rest = skip_blanks(line.substr(name.size()));
        const auto type_end = rest.find_first_of(" \t");
        const std::string_view type = rest.substr(0, type_end);
        if (type != "REG_SZ" && type != "REG_EXPAND_SZ") return;
        rest.remove_prefix(type_end == std::string_view::npos ? rest.size() : type_end);
        // From "REG_SZ    D:\My Files" the type ends at 6, and what remains is trimmed to "D:\My
        // Files", inner space kept.
        found = RegistryString{type == "REG_EXPAND_SZ", std::string(text::trim(text::decode_utf8_lossy(rest)))};
    });
    return found;
}

std::optional<std::string> user_dirs_download(std::string_view file, std::optional<std::string_view> home) {
    constexpr std::string_view key = "XDG_DOWNLOAD_DIR=";
    std::optional<std::string> found;
    for_each_line(file, [&](std::string_view line) {
        line = skip_blanks(line);
        if (line.substr(0, key.size()) != key) return;
        std::string_view rest = line.substr(key.size());
        if (rest.empty() || rest.front() != '"') return;
        rest.remove_prefix(1);
        std::string value;
        bool closed = false;
        while (!rest.empty()) {
            char c = rest.front();
            rest.remove_prefix(1);
            if (c == '"') {
                closed = true;
                break;
            }
            // The character after a backslash is taken literally, so \" does not close the value.
            if (c == '\\' && !rest.empty()) {
                c = rest.front();
                rest.remove_prefix(1);
            }
            value += c;
        }
        if (!closed) return;
        constexpr std::string_view home_word = "$HOME";
        // With home "/home/u", "$HOME/Downloads" becomes "/home/u/Downloads". "$HOMER/x" fails the
        // slash test and is then dropped as not absolute.
        if (value.rfind(home_word, 0) == 0 && (value.size() == home_word.size() || value[home_word.size()] == '/')) {
            if (!home) return;
            value = std::string(*home) + value.substr(home_word.size());
        } else if (value.empty() || value.front() != '/') {
            return;
        }
        // An invalid later line returns before this point and leaves the earlier result standing.
        found = std::move(value);
    });
    return found;
}

}  // namespace mirabex::ui
