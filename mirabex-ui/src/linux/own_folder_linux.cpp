// The user's own folder on Linux: its path walked one name at a time on descriptors, through no
// link but one that no one but root or the user could have put there, and held open by its
// descriptor once its owner is checked, so that nothing renamed or linked in its place
// afterwards is written to; its files are opened inside it without following links.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/system/own_folder.h"
#include "linux/file_at_linux.h"
#include "mirabex/hal/text.h"
#include "mirabex/os/chase.h"

namespace mirabex::ui {
namespace {

using Fd = os::UniqueFd;

IoError link_refused(const std::filesystem::path& path) {
    return IoError::refused("lien symbolique non suivi : " + path.string());
}

IoError other_users(const struct stat& info, const std::filesystem::path& path) {
    return IoError::refused("dossier d'un autre utilisateur (uid " + text::format_unsigned(info.st_uid) + ") : " +
                            path.string());
}

// One name of the walk: the folder it names inside `parent`, a link followed only when no one
// but root or the user could have put it there (as a dotfile manager makes it); its target is
// read from the link that was checked, a relative one from the folder that holds the link.
// Null when the name is free.
IoResult<Fd> step(int parent, const std::string& name, const std::filesystem::path& path, struct stat& info) {
    auto chased = os::chase_at(parent, path.parent_path().native(), name,
                               {os::CHASE_TRUSTED_LINKS | os::CHASE_NONEXISTENT, std::nullopt});
    if (!chased) {
        const os::ChaseError& error = chased.error();
        if (error.kind == os::ChaseError::Kind::Untrusted) return fail(link_refused(path));
        return fail(IoError::system(error.code));
    }
    if (!chased->entry) {
        // A link to nothing yet is not made real here.
        if (chased->links > 0) return fail(IoError::system(ENOENT));
        return Fd();
    }
    if (!S_ISDIR(chased->info.st_mode)) return fail(IoError::system(ENOTDIR));
    info = chased->info;
    return std::move(chased->entry);
}

// The folder `path` (reached from `start`, the open folder `start_path`, by the names of
// `names`), made first with the missing ones above it when `create` is set, but only inside a
// folder that is already the user's: the folder, or the nearest that exists above it, must be.
IoResult<Fd> open_path(int start, std::filesystem::path at, const std::vector<std::string>& names, bool create) {
    Fd folder(::openat(start, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat info {};
    if (!folder || ::fstat(folder.get(), &info) != 0) return fail(IoError::system(errno));
    bool made = false;
    for (const std::string& name : names) {
        const std::filesystem::path path = at / name;
        auto next = step(folder.get(), name, path, info);
        if (!next) return fail(std::move(next).error());
        if (!next->valid()) {
            if (!create) return fail(IoError::system(ENOENT));
            if (!made && info.st_uid != ::geteuid()) return fail(other_users(info, at));
            if (::mkdirat(folder.get(), name.c_str(), 0700) != 0 && errno != EEXIST) return fail(IoError::system(errno));
            made = true;
            next = step(folder.get(), name, path, info);
            if (!next) return fail(std::move(next).error());
            if (!next->valid()) return fail(IoError::system(ENOENT));
        }
        folder = std::move(*next);
        at = path;
    }
    if (info.st_uid != ::geteuid()) return fail(other_users(info, at));
    return folder;
}

std::vector<std::string> names_of(const std::filesystem::path& path) {
    std::vector<std::string> names;
    for (const auto& part : path.relative_path()) {
        if (!part.empty()) names.push_back(part.native());
    }
    return names;
}

}  // namespace

IoResult<OwnFolder> OwnFolder::open(const std::filesystem::path& folder, bool create) {
    Fd start(::open(folder.is_absolute() ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!start) return fail(IoError::system(errno));
    auto opened = open_path(start.get(), folder.root_path(), names_of(folder), create);
    if (!opened) return fail(std::move(opened).error());
    return OwnFolder(folder, opened->release());
}

IoResult<OwnFolder> OwnFolder::sub_folder(std::string_view name, bool create) const {
    const std::filesystem::path path = path_ / std::string(name);
    auto opened = open_path(static_cast<int>(handle_), path_, {std::string(name)}, create);
    if (!opened) return fail(std::move(opened).error());
    return OwnFolder(path, opened->release());
}

OwnFolder::OwnFolder(OwnFolder&& other) noexcept : path_(std::move(other.path_)), handle_(std::exchange(other.handle_, -1)) {}

OwnFolder& OwnFolder::operator=(OwnFolder&& other) noexcept {
    if (this != &other) {
        Fd(static_cast<int>(std::exchange(handle_, std::exchange(other.handle_, -1))));  // closes the old one
        path_ = std::move(other.path_);
    }
    return *this;
}

OwnFolder::~OwnFolder() { Fd(static_cast<int>(handle_)); }

IoStatus OwnFolder::replace(std::string_view name, std::string_view contents) const {
    return linux_port::replace_at(static_cast<int>(handle_), std::string(name), contents);
}

IoStatus OwnFolder::append(std::string_view name, std::string_view bytes) const {
    auto appended = linux_port::append_at(static_cast<int>(handle_), std::string(name), bytes, true);
    if (!appended && appended.error().code == ELOOP) return fail(link_refused(path_ / std::string(name)));
    return appended;
}

IoResult<std::string> OwnFolder::read(std::string_view name, std::size_t limit) const {
    auto content = linux_port::read_at(static_cast<int>(handle_), std::string(name), limit, true);
    if (!content && content.error().code == ELOOP) return fail(link_refused(path_ / std::string(name)));
    return content;
}

IoStatus OwnFolder::remove(std::string_view name) const {
    if (::unlinkat(static_cast<int>(handle_), std::string(name).c_str(), 0) != 0 && errno != ENOENT) {
        return fail(IoError::system(errno));
    }
    return Unit{};
}

}  // namespace mirabex::ui
