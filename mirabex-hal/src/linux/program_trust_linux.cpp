// Program places on Linux: every part of the path belongs to root (or to the owner of the
// folder programs are taken from, when that one is trusted too), and no one else may write the
// program or the folder it is taken from; above that, a sticky folder (such as /tmp) may be
// writable by all, since no one else can rename or remove those owners' entries in it.
#include <sys/stat.h>

#include "mirabex/hal/place_trust.h"
#include "mirabex/hal/os_error.h"
#include "mirabex/hal/program_trust.h"
#include "mirabex/hal/text.h"

namespace mirabex::hal {

namespace linux_backend {

namespace {

// The owner of the folder programs would be taken from, trusted with SystemAndOwner.
Result<uid_t, std::string> owner_of_source(const std::string& path, ProgramPlace place) {
    std::string folder = path;
    if (place == ProgramPlace::File) {
        const auto slash = folder.rfind('/');
        folder = slash == 0 ? std::string("/") : folder.substr(0, slash);
    }
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) return fail(folder + " : " + last_os_error_text());
    return info.st_uid;
}

}  // namespace

std::string place_fault_text(const std::string& part, const os::Other& other) {
    switch (other.kind) {
        case os::Other::Kind::User:
            return part + " appartient à l'utilisateur " + text::format_unsigned(other.id);
        case os::Other::Kind::Group:
            return part + " est modifiable par le groupe " + text::format_unsigned(other.id);
        case os::Other::Kind::Everyone:
            break;
    }
    return part + " est modifiable par tous";
}

std::string unsafe_way_text(const os::ChaseError& refusal) {
    const std::string& at = refusal.at;
    const os::Other& other = refusal.other;
    const char* const verb = refusal.read ? "lire" : "écrire";
    switch (other.kind) {
        case os::Other::Kind::User:
            return at + " mène où l'utilisateur " + text::format_unsigned(other.id) + " ne peut " + verb + " : non suivi";
        case os::Other::Kind::Group:
            return at + " mène où le groupe " + text::format_unsigned(other.id) + " ne peut " + verb + " : non suivi";
        case os::Other::Kind::Everyone:
            break;
    }
    return at + " mène où tous ne peuvent " + verb + " : non suivi";
}

Result<os::Chased, std::string> trusted_place(const std::string& path, ProgramPlace place, PlaceTrust trust) {
    if (path.empty() || path.front() != '/') return fail("chemin non absolu : " + path);
    // Each part of the path must be the folder the text names.
    if ((path + "/").find("/./") != std::string::npos || (path + "/").find("/../") != std::string::npos) {
        return fail("chemin non canonique : " + path);
    }
    uid_t trusted = 0;
    if (trust == PlaceTrust::SystemAndOwner) {
        auto owner = owner_of_source(path, place);
        if (!owner) return fail(std::move(owner).error());
        trusted = *owner;
    }
    auto chased = os::chase(path, {os::CHASE_NO_LINKS | os::CHASE_TRUSTED, trusted});
    if (!chased) {
        const os::ChaseError& error = chased.error();
        switch (error.kind) {
            case os::ChaseError::Kind::Link:
                return fail(error.at + " est un lien symbolique");
            case os::ChaseError::Kind::Untrusted:
                return fail(place_fault_text(error.at, error.other));
            default:
                return fail(error.at + " : " + os_error_text(error.code));
        }
    }
    const std::string& shown = chased->shown;
    if (place == ProgramPlace::File && !S_ISREG(chased->info.st_mode)) return fail(shown + " n'est pas un fichier ordinaire");
    if (place == ProgramPlace::Folder && !S_ISDIR(chased->info.st_mode)) return fail(shown + " n'est pas un dossier");
    // Where programs are taken from, anyone who may add a name could add a program: a sticky
    // folder is no protection there.
    if (auto other = os::other_writer(chased->info, trusted, os::Sticky::Open)) return fail(place_fault_text(shown, *other));
    if (place == ProgramPlace::File && !chased->name.empty()) {
        if (auto other = os::other_writer(chased->folder_info, trusted, os::Sticky::Open)) {
            const auto slash = shown.rfind('/');
            return fail(place_fault_text(slash == 0 ? std::string("/") : shown.substr(0, slash), *other));
        }
    }
    return std::move(*chased);
}

}  // namespace linux_backend

std::optional<std::string> program_place_fault(const std::string& path, ProgramPlace place, PlaceTrust trust) {
    auto trusted = linux_backend::trusted_place(path, place, trust);
    if (!trusted) return std::move(trusted).error();
    return std::nullopt;
}

}  // namespace mirabex::hal
