// The report file on Linux. The path is walked one name at a time on descriptors, and every
// check (type, owner, link) is made on the descriptor of what is then written or replaced:
// someone who renames entries meanwhile changes nothing of what was checked.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>

#include "mirabex/hal/os_error.h"
#include "mirabex/hal/text.h"
#include "mirabex/os/file_io.h"
#include "platform.h"

namespace mirabex::cli {

namespace {

using os::UniqueFd;

// The kernel follows a link inside at most 40 others; so does the walk.
constexpr int kMaxLinks = 40;

// Where the report goes: a name in a folder, and what the name held when it was looked at.
struct Place {
    UniqueFd folder;
    std::string name;
    std::string shown;  // the path as walked, for the messages
    UniqueFd entry;     // O_PATH, not valid when the name is free
    struct stat info{};
};

std::string joined(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + '/' + name;
}

// A sticky folder that all may write, such as /tmp: anyone may plant an entry in it.
bool is_shared(const struct stat& folder) { return (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0; }

// The kernel's rules for links (fs.protected_symlinks) and fifos (fs.protected_fifos), applied
// whatever the settings say: in a shared folder, only an entry of the caller's own or of the
// folder's owner. Followed by root, a planted link would aim the report at any file; a planted
// fifo would hand the report to whoever planted it.
Status<std::string> may_use(int folder, const std::string& shown, const struct stat& entry, const char* what,
                            const char* refused) {
    struct stat info{};
    if (::fstat(folder, &info) != 0) return fail(hal::last_os_error_text());
    if (!is_shared(info) || entry.st_uid == ::geteuid() || entry.st_uid == info.st_uid) return Unit{};
    return fail(std::string(what) + " " + shown + " de l'utilisateur " + text::format_unsigned(entry.st_uid) +
                " dans un dossier partagé : " + refused);
}

std::deque<std::string> names_of(const std::string& path) {
    std::deque<std::string> names;
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) names.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

UniqueFd open_folder(const char* path) { return UniqueFd(::open(path, O_PATH | O_DIRECTORY | O_CLOEXEC)); }

Result<std::string, std::string> link_target(int link) {
    std::string target(PATH_MAX, '\0');
    // An empty name reads the link that the descriptor itself stands for.
    const ssize_t n = ::readlinkat(link, "", target.data(), target.size());
    if (n < 0) return fail(hal::last_os_error_text());
    target.resize(static_cast<std::size_t>(n));
    if (target.empty()) return fail(hal::os_error_text(ENOENT));
    return target;
}

// Walks `requested` as the kernel would for a write, links included, but never by a whole
// name: each name is opened in the folder reached so far, without following it, and a link is
// read from the descriptor that was checked.
Result<Place, std::string> find_place(const std::string& requested) {
    if (requested.empty()) return fail(hal::os_error_text(ENOENT));
    const bool absolute = requested.front() == '/';
    const bool folder_wanted = requested.back() == '/';
    std::deque<std::string> rest = names_of(requested);
    Place place;
    place.folder = open_folder(absolute ? "/" : ".");
    if (!place.folder) return fail(hal::last_os_error_text());
    std::string shown = absolute ? "/" : "";
    if (rest.empty()) return fail(hal::os_error_text(EISDIR));  // "/" alone
    int links = 0;
    while (!rest.empty()) {
        std::string name = std::move(rest.front());
        rest.pop_front();
        const bool last = rest.empty();
        std::string entry_shown = joined(shown, name);
        UniqueFd entry(::openat(place.folder.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat info{};
        if (!entry) {
            if (errno != ENOENT || !last) return fail(hal::last_os_error_text());
            if (folder_wanted) return fail(hal::os_error_text(EISDIR));
            place.name = std::move(name);
            place.shown = std::move(entry_shown);
            return place;
        }
        if (::fstat(entry.get(), &info) != 0) return fail(hal::last_os_error_text());
        if (S_ISLNK(info.st_mode)) {
            if (++links > kMaxLinks) return fail(hal::os_error_text(ELOOP));
            if (auto allowed = may_use(place.folder.get(), entry_shown, info, "lien symbolique", "non suivi"); !allowed)
                return fail(std::move(allowed).error());
            auto target = link_target(entry.get());
            if (!target) return fail(std::move(target).error());
            std::deque<std::string> names = names_of(*target);
            rest.insert(rest.begin(), names.begin(), names.end());
            if (target->front() == '/') {
                place.folder = open_folder("/");
                if (!place.folder) return fail(hal::last_os_error_text());
                shown = "/";
            }  // a relative one goes on from the folder that holds it
            if (rest.empty()) return fail(hal::os_error_text(EISDIR));  // a link to "/"
            continue;
        }
        if (last) {
            if (folder_wanted && !S_ISDIR(info.st_mode)) return fail(hal::os_error_text(ENOTDIR));
            place.name = std::move(name);
            place.shown = std::move(entry_shown);
            place.entry = std::move(entry);
            place.info = info;
            return place;
        }
        if (!S_ISDIR(info.st_mode)) return fail(hal::os_error_text(ENOTDIR));
        place.folder = std::move(entry);
        shown = std::move(entry_shown);
    }
    return fail(hal::os_error_text(ENOENT));  // not reached: the last name always returns
}

// A device or a fifo is written where it is: renaming a file over it would replace the node.
Status<std::string> write_in_place(const Place& place, std::string_view bytes) {
    const bool fifo = S_ISFIFO(place.info.st_mode);
    if (fifo) {
        if (auto allowed = may_use(place.folder.get(), place.shown, place.info, "fifo", "non ouverte"); !allowed)
            return fail(std::move(allowed).error());
    }
    // Without O_NONBLOCK, opening a fifo waits until someone reads it.
    UniqueFd fd = os::reopen(place.entry.get(), O_WRONLY | O_NONBLOCK | O_NOCTTY);
    if (!fd) {
        if (fifo && errno == ENXIO) return fail("fifo " + place.shown + " sans lecteur");
        return fail(hal::last_os_error_text());
    }
    // Once open, it is written like any stream: a reader that reads slowly is waited for.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return fail(hal::last_os_error_text());
    int error = os::write_all(fd.get(), bytes);
    if (const int closed = fd.close(); error == 0) error = closed;
    if (error != 0) return fail(hal::os_error_text(error));
    return Unit{};
}

// A plain file, or a free name: a new file beside it, renamed over the name. The rename
// replaces whatever holds the name by then, a link included, and follows nothing.
Status<std::string> replace(const Place& place, std::string_view bytes) {
    if (const int error = os::replace_at(place.folder.get(), place.name, bytes, 0644)) return fail(hal::os_error_text(error));
    return Unit{};
}

}  // namespace

Status<std::string> write_file_replacing(const std::string& requested, std::string_view bytes) {
    auto place = find_place(requested);
    if (!place) return fail(std::move(place).error());
    if (!place->entry) return replace(*place, bytes);
    if (S_ISDIR(place->info.st_mode)) return fail(hal::os_error_text(EISDIR));
    if (!S_ISREG(place->info.st_mode)) return write_in_place(*place, bytes);
    return replace(*place, bytes);
}

}  // namespace mirabex::cli
