// Standard streams and the report file on Linux.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <random>

#include "mirabex/hal/os_error.h"
#include "mirabex/hal/text.h"
#include "platform.h"

namespace mirabex::cli {

namespace {

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

bool write_standard_output(std::string_view text) { return write_all(STDOUT_FILENO, text); }
bool write_standard_error(std::string_view text) { return write_all(STDERR_FILENO, text); }

namespace {

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The kernel's rule for following a link (fs.protected_symlinks): in a sticky folder that all
// may write, such as /tmp, only a link of the caller's own or of the folder's owner. Anyone can
// plant a link there; followed by root, it would aim the report at any file.
Status<std::string> may_follow(const std::string& link, const struct stat& link_info) {
    struct stat folder{};
    if (::stat(folder_of(link).c_str(), &folder) != 0) return fail(hal::last_os_error_text());
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    if (!shared || link_info.st_uid == ::geteuid() || link_info.st_uid == folder.st_uid) return Unit{};
    return fail("lien symbolique " + link + " de l'utilisateur " + text::format_unsigned(link_info.st_uid) +
                " dans un dossier partagé : non suivi");
}

// Where a write to `path` lands: symbolic links are followed where the kernel would follow them
// (a dangling one names the file it would create). Gives up after as many links as the kernel does.
Result<std::string, std::string> resolve_links(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info{};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        if (auto allowed = may_follow(path, info); !allowed) return fail(std::move(allowed).error());
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0) return fail(hal::last_os_error_text());
        target.resize(static_cast<std::size_t>(n));
        if (target.empty() || target.front() != '/') {
            const std::size_t slash = path.rfind('/');
            if (slash != std::string::npos) target = path.substr(0, slash + 1) + target;
        }
        path = std::move(target);
    }
    return fail(hal::os_error_text(ELOOP));
}

// A device or a fifo is written where it is: renaming a file over it would replace the node.
Status<std::string> write_in_place(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return fail(hal::last_os_error_text());
    int error = write_all(fd, bytes) ? 0 : errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) return fail(hal::os_error_text(error));
    return Unit{};
}

}  // namespace

Status<std::string> write_file_replacing(const std::string& requested, std::string_view bytes) {
    auto resolved = resolve_links(requested);
    if (!resolved) return fail(std::move(resolved).error());
    const std::string& path = *resolved;
    struct stat existing{};
    const bool exists = ::lstat(path.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) return write_in_place(path, bytes);

    std::random_device random;
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = path + ".tmp-" + text::format_unsigned(static_cast<std::uint64_t>(::getpid())) + "-" +
                    text::format_unsigned(random());
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return fail(hal::last_os_error_text());
    int error = 0;
    // The replacement keeps the permissions the user gave the old report.
    if (exists && ::fchmod(fd, existing.st_mode & 07777) != 0) error = errno;
    if (error == 0 && (!write_all(fd, bytes) || ::fsync(fd) != 0)) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return fail(hal::os_error_text(error));
    }
    return Unit{};
}

}  // namespace mirabex::cli
