// The report file on Linux. The path is walked one name at a time on descriptors, and every
// check (type, owner, link) is made on the descriptor of what is then written or replaced:
// someone who renames entries meanwhile changes nothing of what was checked.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "mirabex/hal/os_error.h"
#include "mirabex/hal/text.h"
#include "mirabex/os/chase.h"
#include "mirabex/os/file_io.h"
#include "platform.h"

namespace mirabex::cli {

namespace {

using os::UniqueFd;

// Walks `requested` as the kernel would for a write, links included, under the kernel's rules
// for links and fifos in shared folders (fs.protected_symlinks, fs.protected_fifos) whatever
// their settings: in a sticky folder that all may write, only an entry of the caller's own or
// of the folder's owner. Followed by root, a planted link would aim the report at any file; a
// planted fifo would hand the report to whoever planted it.
Result<os::Chased, std::string> find_place(const std::string& requested) {
    if (requested.empty()) return fail(hal::os_error_text(ENOENT));
    auto chased = os::chase(requested, {os::CHASE_PROTECTED | os::CHASE_NONEXISTENT, std::nullopt});
    if (!chased) {
        const os::ChaseError& error = chased.error();
        if (error.kind == os::ChaseError::Kind::Protected) {
            const bool fifo = error.type == S_IFIFO;
            return fail(std::string(fifo ? "fifo " : "lien symbolique ") + error.at + " de l'utilisateur " +
                        text::format_unsigned(error.other.id) + " dans un dossier partagé : " +
                        (fifo ? "non ouverte" : "non suivi"));
        }
        return fail(hal::os_error_text(error.code));
    }
    // A final slash wants a folder, which is no report.
    if (requested.back() == '/') {
        return fail(hal::os_error_text(chased->entry && !S_ISDIR(chased->info.st_mode) ? ENOTDIR : EISDIR));
    }
    return std::move(*chased);
}

// A device or a fifo is written where it is: renaming a file over it would replace the node.
Status<std::string> write_in_place(const os::Chased& place, std::string_view bytes) {
    const bool fifo = S_ISFIFO(place.info.st_mode);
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
Status<std::string> replace(const os::Chased& place, std::string_view bytes) {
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
