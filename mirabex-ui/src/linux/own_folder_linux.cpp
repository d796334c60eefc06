// The user's own folder on Linux: held open by its descriptor once its owner is checked, so that
// nothing renamed or linked in its place afterwards is written to; its files are opened inside it
// without following links.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/system/own_folder.h"
#include "linux/file_at_linux.h"
#include "mirabex/hal/text.h"
#include "mirabex/os/unique_fd.h"

namespace mirabex::ui {
namespace {

using Fd = os::UniqueFd;

IoError link_refused(const std::filesystem::path& path) {
    return IoError::refused("lien symbolique non suivi : " + path.string());
}

// The open folder when it belongs to this process's effective user.
IoResult<Fd> owned(Fd folder, const std::filesystem::path& path) {
    struct stat info {};
    if (::fstat(folder.get(), &info) != 0) return fail(IoError::system(errno));
    if (info.st_uid != ::geteuid()) {
        return fail(IoError::refused("dossier d'un autre utilisateur (uid " + text::format_unsigned(info.st_uid) +
                                     ") : " + path.string()));
    }
    return folder;
}

// The folder that the link `name` inside `parent` names, when the link is the user's own (as a
// dotfile manager makes it): its target is read from the link that was checked, so nothing put
// in its place afterwards is followed. Another user's link is not followed, as the kernel would
// not follow it in a shared folder.
IoResult<Fd> through_own_link(int parent, const std::string& name, const std::filesystem::path& path) {
    Fd link(::openat(parent, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!link.valid() || ::fstat(link.get(), &info) != 0 || !S_ISLNK(info.st_mode) || info.st_uid != ::geteuid()) {
        return fail(link_refused(path));
    }
    std::string target(4096, '\0');
    const ssize_t length = ::readlinkat(link.get(), "", target.data(), target.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return fail(link_refused(path));
    target.resize(static_cast<std::size_t>(length));
    // A relative target starts from the folder that holds the link, which `name` may name too.
    const std::filesystem::path holder = std::filesystem::path(name).parent_path();
    if (target.front() != '/' && !holder.empty()) target = (holder / target).native();
    Fd folder(::openat(parent, target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) return fail(IoError::system(errno));
    return folder;
}

// `name` inside the open folder `parent`, made first when it is missing and `create` is set;
// only a folder of the user's own is returned, reached through no link but one of the user's.
IoResult<Fd> open_inside(int parent, const std::string& name, const std::filesystem::path& path, bool create) {
    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    Fd folder(::openat(parent, name.c_str(), kFlags));
    if (!folder.valid() && errno == ENOENT && create) {
        if (::mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST) return fail(IoError::system(errno));
        folder = Fd(::openat(parent, name.c_str(), kFlags));
    }
    if (!folder.valid()) {
        // A link in the folder's place fails as "not a folder" (ELOOP or ENOTDIR).
        const int error = errno;
        struct stat info {};
        const bool link = ::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
        if (!link) return fail(IoError::system(error));
        auto followed = through_own_link(parent, name, path);
        if (!followed) return fail(std::move(followed).error());
        folder = std::move(*followed);
    }
    return owned(std::move(folder), path);
}

// The folder in which a missing `path` is to be made: the nearest folder above that exists,
// which must be the user's own (links on the way to it are followed, as any path's are), with
// the missing ones between made in it.
IoResult<Fd> open_to_make_in(const std::filesystem::path& path) {
    Fd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.valid()) return owned(std::move(folder), path);
    const int error = errno;
    const std::filesystem::path parent = path.parent_path();
    if (error != ENOENT || parent.empty() || parent == path) return fail(IoError::system(error));
    auto above = open_to_make_in(parent);
    if (!above) return fail(std::move(above).error());
    return open_inside(above->get(), path.filename().native(), path, true);
}

}  // namespace

IoResult<OwnFolder> OwnFolder::open(const std::filesystem::path& folder, bool create) {
    auto opened = open_inside(AT_FDCWD, folder.native(), folder, false);
    const std::filesystem::path parent = folder.parent_path();
    if (!opened && opened.error().code == ENOENT && create && !parent.empty() && parent != folder) {
        auto above = open_to_make_in(parent);
        if (!above) return fail(std::move(above).error());
        opened = open_inside(above->get(), folder.filename().native(), folder, true);
    }
    if (!opened) return fail(std::move(opened).error());
    return OwnFolder(folder, opened->release());
}

IoResult<OwnFolder> OwnFolder::sub_folder(std::string_view name, bool create) const {
    const std::filesystem::path path = path_ / std::string(name);
    auto opened = open_inside(static_cast<int>(handle_), std::string(name), path, create);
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

}  // namespace mirabex::ui
