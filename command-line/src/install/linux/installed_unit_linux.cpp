// The look at what the service's name holds, and at the drop-ins beside it, on the descriptor
// walker: the install runs as root over folders that anyone who once had root may have filled.
#include "install/linux/installed_unit_linux.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "install/linux/systemd_escapes_linux.h"
#include "mirabex/hal/os_error.h"
#include "mirabex/hal/place_trust.h"
#include "mirabex/hal/text.h"
#include "mirabex/os/chase.h"
#include "mirabex/os/file_io.h"

namespace mirabex::cli::linux_service {

namespace {

// Units are a few kilobytes; what is larger is no unit this program wrote, and is not read whole.
constexpr std::size_t kUnitLimit = 64 * 1024;

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The first word of an ExecStart= value, as systemd splits the command line, its C-style escapes
// undone.
std::optional<std::string> first_word(std::string_view value) {
    // "@", "-", ":", "+", "!" and "!!" say how the program runs, not which.
    while (!value.empty() && std::string_view("@-:+!").find(value.front()) != std::string_view::npos) value.remove_prefix(1);
    std::string word;
    char quote = 0;
    if (!value.empty() && (value.front() == '"' || value.front() == '\'')) {
        quote = value.front();
        value.remove_prefix(1);
    }
    for (std::size_t i = 0; i < value.size();) {
        const char c = value[i];
        if (c == '\\' && i + 1 < value.size()) {
            i = undo_systemd_escape(value, i, word);
            continue;
        }
        if (quote != 0 ? c == quote : (c == ' ' || c == '\t')) break;
        if (c == '%' && i + 1 < value.size() && value[i + 1] == '%') ++i;
        word += value[i++];
    }
    if (word.empty()) return std::nullopt;
    return word;
}

bool null_device(const struct stat& info) {
    return S_ISCHR(info.st_mode) && major(info.st_rdev) == 1 && minor(info.st_rdev) == 3;
}

std::string starts(const std::string& text) {
    const auto program = started_program(text);
    return program ? "démarre " + *program : "ne démarre aucun programme";
}

// What a link at the name leads to; no link is the unit this program writes, whatever its target says.
FoundUnit found_through_link(const os::Chased& place, const std::string& path) {
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlinkat(place.entry.get(), "", target.data(), target.size());
    if (n < 0) return {FoundUnit::Kind::Other, path + " : lien illisible : " + hal::last_os_error_text()};
    target.resize(static_cast<std::size_t>(n));
    const std::string link = path + " est un lien vers " + target;
    const std::string folder = path.substr(0, std::max<std::size_t>(path.rfind('/'), 1));
    auto reached = os::chase_at(place.folder.get(), folder, target, {os::CHASE_SAFE | os::CHASE_READ, std::nullopt});
    if (!reached) {
        const os::ChaseError& error = reached.error();
        if (error.kind == os::ChaseError::Kind::Unsafe) return {FoundUnit::Kind::Other, link + " (" + hal::linux_backend::unsafe_way_text(error) + ")"};
        return {FoundUnit::Kind::Other, link + " : " + hal::os_error_text(error.code)};
    }
    if (null_device(reached->info)) return {FoundUnit::Kind::Masked, path + " mène à /dev/null"};
    auto text = os::read_regular(reached->entry.get(), kUnitLimit);
    if (!text) {
        if (text.error() == EINVAL || text.error() == EISDIR) return {FoundUnit::Kind::Other, link + ", qui n'est pas un fichier ordinaire"};
        return {FoundUnit::Kind::Other, link + " : " + hal::os_error_text(text.error())};
    }
    if (text->empty()) return {FoundUnit::Kind::Masked, link + ", vide"};
    return {FoundUnit::Kind::Other, link + ", qui " + starts(*text)};
}

}  // namespace

std::optional<std::string> started_program(std::string_view unit) {
    bool in_service = false;
    std::vector<std::string_view> assigned;
    for (std::size_t start = 0; start < unit.size();) {
        const std::size_t end = std::min(unit.find('\n', start), unit.size());
        const std::string_view line = trimmed(unit.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        if (line.front() == '[') {
            in_service = line == "[Service]";
            continue;
        }
        const auto equals = line.find('=');
        if (!in_service || equals == std::string_view::npos || trimmed(line.substr(0, equals)) != "ExecStart") continue;
        const std::string_view value = trimmed(line.substr(equals + 1));
        if (value.empty()) {
            assigned.clear();
        } else {
            assigned.push_back(value);
        }
    }
    if (assigned.empty()) return std::nullopt;
    return first_word(assigned.front());
}

namespace {

// What holds the name, said with the names and words found there as they are.
FoundUnit look_at_unit(const std::string& path, const std::string& unit) {
    auto place = os::chase(path, {os::CHASE_NOFOLLOW | os::CHASE_TRUSTED, std::nullopt});
    if (!place) {
        const os::ChaseError& error = place.error();
        if (error.kind == os::ChaseError::Kind::Untrusted) {
            return {FoundUnit::Kind::Other, hal::linux_backend::place_fault_text(error.at, error.other)};
        }
        return {FoundUnit::Kind::Other, path + " : " + hal::os_error_text(error.code)};
    }
    if (S_ISLNK(place->info.st_mode)) return found_through_link(*place, path);
    if (null_device(place->info)) return {FoundUnit::Kind::Masked, path + " est /dev/null"};
    auto text = os::read_regular(place->entry.get(), kUnitLimit);
    if (!text) {
        if (text.error() == EINVAL || text.error() == EISDIR) return {FoundUnit::Kind::Other, path + " n'est pas un fichier ordinaire"};
        if (text.error() == EFBIG) return {FoundUnit::Kind::Other, path + " dépasse la taille d'une unité"};
        return {FoundUnit::Kind::Other, path + " : " + hal::os_error_text(text.error())};
    }
    if (text->empty()) return {FoundUnit::Kind::Masked, path + " est vide"};
    if (*text == unit) return {FoundUnit::Kind::Same, path};
    if (const auto program = started_program(*text); program && program == started_program(unit)) {
        return {FoundUnit::Kind::SameProgram, path};
    }
    return {FoundUnit::Kind::Other, path + " " + starts(*text)};
}

}  // namespace

// Names, link targets and the program's words are what anyone who once had root chose: what is
// said of them reaches root's terminal, escaped.
FoundUnit found_unit(const std::string& path, const std::string& unit) {
    FoundUnit found = look_at_unit(path, unit);
    found.said = text::escape_controls(found.said);
    return found;
}

std::vector<DropInFile> drop_in_files(const std::vector<DropInFolder>& folders) {
    std::vector<DropInFile> files;
    for (const DropInFolder& folder : folders) {
        auto place = os::chase(folder.path, {os::CHASE_SAFE | os::CHASE_READ, std::nullopt});
        if (!place || !S_ISDIR(place->info.st_mode)) continue;
        auto names = os::folder_names(place->entry.get());
        if (!names) continue;
        std::sort(names->begin(), names->end());
        for (const std::string& name : *names) {
            if (name.size() > 5 && name.ends_with(".conf")) files.push_back({folder.path + "/" + name, folder.set_property});
        }
    }
    return files;
}

}  // namespace mirabex::cli::linux_service
