// Loading a folder of machine profiles: every *.toml file, sorted by name, all or nothing.
#include "mirabex/hal/profile_loader.h"

#include <algorithm>

#include "mirabex/hal/text.h"
#include "profiles/profile_files.h"

namespace mirabex::hal {

namespace {

// The text after the last dot; a name whose only dot is its first character has none.
bool has_toml_extension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    return name.substr(dot + 1) == "toml";
}

}  // namespace

namespace profile_files {

std::string not_a_plain_file(const std::string& path) { return path + " : pas un fichier ordinaire, non lu"; }
std::string too_large(const std::string& path) { return path + " : fichier de plus de 1 Mio, non lu"; }

}  // namespace profile_files

HalResult<std::vector<MachineProfile>> load_machine_profiles(const std::string& folder) {
    auto entries = profile_files::list_folder(folder);
    if (!entries) return fail(std::move(entries).error());

    std::vector<std::string> names;
    for (std::string& name : *entries) {
        if (has_toml_extension(name)) names.push_back(std::move(name));
    }
    // Every path shares the folder, so ordering by name is ordering by path; byte order is code
    // point order in UTF-8, which puts upper case first and a name before its extensions.
    std::stable_sort(names.begin(), names.end());

    std::vector<MachineProfile> profiles;
    profiles.reserve(names.size());
    for (const std::string& name : names) {
        const std::string path = profile_files::join_path(folder, name);
        auto file = profile_files::read_file(path);
        if (!file) return fail(std::move(file).error());
        if (!text::is_valid_utf8(file->bytes)) return invalid("le contenu n'est pas du texte UTF-8 valide");
        auto profile = parse_machine_profile(file->bytes, file->detail);
        if (!profile) return invalid(path + " : " + profile.error().text());
        profiles.push_back(std::move(*profile));
    }
    return profiles;
}

}  // namespace mirabex::hal
