// Program places on Linux: every part of the path belongs to root (or to the place's own owner,
// when that one is trusted too), and no one else may write the program or the folder it is taken
// from; above that, a sticky folder (such as /tmp) may be writable by all, since no one else can
// rename or remove those owners' entries in it.
#include <sys/stat.h>

#include "mirabex/hal/os_error.h"
#include "mirabex/hal/program_trust.h"
#include "mirabex/hal/text.h"

namespace mirabex::hal {

namespace {

std::optional<std::string> fault_of(const std::string& part, const struct stat& info, bool holds_programs,
                                    uid_t trusted_owner) {
    if (S_ISLNK(info.st_mode)) return part + " est un lien symbolique";
    if (info.st_uid != 0 && info.st_uid != trusted_owner) {
        return part + " appartient à l'utilisateur " + text::format_unsigned(info.st_uid);
    }
    const bool others_write = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    if (!others_write || (!holds_programs && S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX) != 0)) return std::nullopt;
    if ((info.st_mode & S_IWOTH) != 0) return part + " est modifiable par tous";
    return part + " est modifiable par le groupe " + text::format_unsigned(info.st_gid);
}

}  // namespace

std::optional<std::string> unprotected_program_place(const std::string& path, ProgramPlace place, PlaceTrust trust) {
    if (path.empty() || path.front() != '/') return "chemin non absolu : " + path;
    // Walking up by the text must be walking up the tree.
    if ((path + "/").find("/./") != std::string::npos || (path + "/").find("/../") != std::string::npos) {
        return "chemin non canonique : " + path;
    }
    std::string part = path;
    while (part.size() > 1 && part.back() == '/') part.pop_back();
    uid_t trusted_owner = 0;
    for (int level = 0;; ++level) {
        struct stat info {};
        if (::lstat(part.c_str(), &info) != 0) return part + " : " + last_os_error_text();
        if (level == 0) {
            if (trust == PlaceTrust::SystemAndOwner) trusted_owner = info.st_uid;
            if (place == ProgramPlace::File && !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
                return part + " n'est pas un fichier ordinaire";
            }
            if (place == ProgramPlace::Folder && !S_ISDIR(info.st_mode) && !S_ISLNK(info.st_mode)) {
                return part + " n'est pas un dossier";
            }
        }
        const bool holds_programs = level == 0 || (level == 1 && place == ProgramPlace::File);
        if (auto fault = fault_of(part, info, holds_programs, trusted_owner)) return fault;
        if (part == "/") return std::nullopt;
        const auto slash = part.rfind('/');
        part = slash == 0 ? std::string("/") : part.substr(0, slash);
    }
}

}  // namespace mirabex::hal
