// The report file on Linux. The path is walked one name at a time on descriptors, and every
// check (type, owner, link) is made on the descriptor of what is then written or replaced:
// someone who renames entries meanwhile changes nothing of what was checked.
#include "output/linux/output_file_linux.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "mirabex/hal/os_error.h"
#include "mirabex/hal/place_trust.h"
#include "mirabex/hal/process.h"
#include "mirabex/hal/text.h"
#include "mirabex/os/chase.h"
#include "mirabex/os/file_io.h"
#include "platform.h"

namespace mirabex::cli {

namespace {

using os::UniqueFd;

// Walks `requested` as the kernel would for a write, links included, and:
// - under the kernel's rules for links and fifos in shared folders (fs.protected_symlinks,
//   fs.protected_fifos) whatever their settings: in a sticky folder that all may write, only an
//   entry of the caller's own or of the folder's owner. Followed by root, a planted link would
//   aim the report at any file; a planted fifo would hand the report to whoever planted it.
// - privileged, never where someone else, who could have chosen the way (a folder of theirs, a
//   link of theirs), could not write themselves.
// - /dev/stdout, /dev/stderr and /proc/self/fd/N: the caller's own descriptor, pipes included.
Result<os::Chased, std::string> find_place(const std::string& requested) {
    if (requested.empty()) return fail(hal::os_error_text(ENOENT));
    unsigned flags = os::CHASE_PROTECTED | os::CHASE_NONEXISTENT | os::CHASE_OWN_FDS;
    if (hal::running_privileged()) flags |= os::CHASE_SAFE;
    auto chased = os::chase(requested, {flags, std::nullopt});
    if (!chased) {
        const os::ChaseError& error = chased.error();
        if (error.kind == os::ChaseError::Kind::Protected) {
            const bool fifo = error.type == S_IFIFO;
            return fail(std::string(fifo ? "fifo " : "lien symbolique ") + error.at + " de l'utilisateur " +
                        text::format_unsigned(error.other.id) + " dans un dossier partagé : " +
                        (fifo ? "non ouverte" : "non suivi"));
        }
        if (error.kind == os::ChaseError::Kind::Unsafe) {
            return fail(hal::linux_backend::unsafe_way_text(error));
        }
        return fail(hal::os_error_text(error.code));
    }
    // A final slash wants a folder, which is no report.
    if (requested.back() == '/') {
        return fail(hal::os_error_text(chased->entry && !S_ISDIR(chased->info.st_mode) ? ENOTDIR : EISDIR));
    }
    return std::move(*chased);
}

Status<std::string> written(int error) {
    if (error != 0) return fail(hal::os_error_text(error));
    return Unit{};
}

// The caller's own descriptor, written where it stands (a terminal, a pipe, a file opened for
// appending): it is the caller's to give.
Status<std::string> write_to_descriptor(int descriptor, std::string_view bytes) {
    UniqueFd fd(::fcntl(descriptor, F_DUPFD_CLOEXEC, 0));
    if (!fd) return fail(hal::last_os_error_text());
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return fail(hal::last_os_error_text());
    if (S_ISDIR(info.st_mode)) return fail(hal::os_error_text(EISDIR));
    if (S_ISBLK(info.st_mode)) return fail("périphérique bloc /proc/self/fd/" + text::format_unsigned(descriptor) + " : non écrit");
    int error = os::write_all(fd.get(), bytes);
    if (const int closed = fd.close(); error == 0) error = closed;
    return written(error);
}

// A fifo is written where it is, and never waited for: not to be opened (no reader), nor, once
// open, past the deadline (a reader that stopped reading). A privileged caller opens only its
// own: another user's fifo hands the report to that user, whoever reads it.
Status<std::string> write_to_fifo(const os::Chased& place, std::string_view bytes, std::chrono::milliseconds deadline) {
    if (hal::running_privileged() && place.info.st_uid != ::geteuid()) {
        return fail("fifo " + place.shown + " de l'utilisateur " + text::format_unsigned(place.info.st_uid) +
                    " : non ouverte par un programme privilégié");
    }
    UniqueFd fd = os::reopen(place.entry.get(), O_WRONLY | O_NONBLOCK | O_NOCTTY);
    if (!fd) {
        if (errno == ENXIO) return fail("fifo " + place.shown + " sans lecteur");
        return fail(hal::last_os_error_text());
    }
    int error = os::write_all(fd.get(), bytes, deadline);
    if (const int closed = fd.close(); error == 0) error = closed;
    return written(error);
}

// A character device is written where it is: renaming a file over it would replace the node.
// A block device never is: a report over a disk is no one's wish.
Status<std::string> write_in_place(const os::Chased& place, std::string_view bytes) {
    if (S_ISBLK(place.info.st_mode)) return fail("périphérique bloc " + place.shown + " : non écrit");
    // Opening waits for nothing (a serial line's carrier); writing waits for room as it must.
    UniqueFd fd = os::reopen(place.entry.get(), O_WRONLY | O_NONBLOCK | O_NOCTTY);
    if (!fd) return fail(hal::last_os_error_text());
    int error = os::write_all(fd.get(), bytes);
    if (const int closed = fd.close(); error == 0) error = closed;
    return written(error);
}

// A plain file, or a free name: a new file beside it, renamed over the name. The rename
// replaces whatever holds the name by then, a link included, and follows nothing.
Status<std::string> replace(const os::Chased& place, std::string_view bytes) {
    return written(os::replace_at(place.folder.get(), place.name, bytes, 0644));
}

}  // namespace

Status<std::string> write_report_file(const std::string& requested, std::string_view bytes,
                                      std::chrono::milliseconds fifo_deadline) {
    auto place = find_place(requested);
    if (!place) return fail(std::move(place).error());
    if (place->descriptor >= 0) return write_to_descriptor(place->descriptor, bytes);
    if (!place->entry || S_ISREG(place->info.st_mode)) return replace(*place, bytes);
    if (S_ISDIR(place->info.st_mode)) return fail(hal::os_error_text(EISDIR));
    if (S_ISFIFO(place->info.st_mode)) return write_to_fifo(*place, bytes, fifo_deadline);
    return write_in_place(*place, bytes);
}

Status<std::string> write_file_replacing(const std::string& requested, std::string_view bytes) {
    return write_report_file(requested, bytes, kFifoDeadline);
}

}  // namespace mirabex::cli
