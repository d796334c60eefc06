#include "linux/file_at_linux.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "core/system/file_system.h"

namespace mirabex::ui::linux_port {
namespace {

int write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

}  // namespace

IoStatus replace_at(int folder, const std::string& name, std::string_view contents) {
    std::string temporary;
    Fd file;
    for (int attempt = 0; attempt < 16 && !file.valid(); ++attempt) {
        temporary = file_system_port::temporary_beside(name).string();
        file = Fd(::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
        if (!file.valid() && errno != EEXIST) return fail(IoError::system(errno));
    }
    if (!file.valid()) return fail(IoError::system(EEXIST));
    auto discard = [&](int code) {
        file.close();
        ::unlinkat(folder, temporary.c_str(), 0);
        return fail(IoError::system(code));
    };
    // A file the user made private stays private; someone else's file lends it nothing.
    struct stat old {};
    if (::fstatat(folder, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode) &&
        old.st_uid == ::geteuid()) {
        ::fchmod(file.get(), old.st_mode & 0777);
    }
    if (const int code = write_all(file.get(), contents)) return discard(code);
    if (::fsync(file.get()) != 0) return discard(errno);
    if (const int code = file.close()) return discard(code);
    if (::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) return discard(errno);
    return Unit{};
}

IoStatus append_at(int folder, const std::string& name, std::string_view bytes, bool no_link) {
    const int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | (no_link ? O_NOFOLLOW : 0);
    Fd fd(::openat(folder, name.c_str(), flags, 0666));
    if (!fd.valid()) return fail(IoError::system(errno));
    // One write call: with O_APPEND the kernel places it whole at the end, whoever else appends.
    ssize_t n;
    do {
        n = ::write(fd.get(), bytes.data(), bytes.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0) return fail(IoError::system(errno));
    if (static_cast<std::size_t>(n) != bytes.size()) return fail(IoError::system(ENOSPC));
    if (const int code = fd.close()) return fail(IoError::system(code));
    return Unit{};
}

IoResult<std::string> read_at(int folder, const std::string& name, std::size_t limit, bool no_link) {
    // Non-blocking open: a fifo put in the file's place must not hang the caller.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (no_link ? O_NOFOLLOW : 0);
    Fd fd(::openat(folder, name.c_str(), flags));
    if (!fd.valid()) return fail(IoError::system(errno));
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return fail(IoError::system(errno));
    if (!S_ISREG(info.st_mode)) return fail(IoError::system(S_ISDIR(info.st_mode) ? EISDIR : EINVAL));
    std::string out;
    char chunk[8192];
    for (;;) {
        const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(IoError::system(errno));
        }
        if (n == 0) break;
        if (out.size() + static_cast<std::size_t>(n) > limit) return fail(IoError::system(EFBIG));
        out.append(chunk, static_cast<std::size_t>(n));
    }
    return out;
}

}  // namespace mirabex::ui::linux_port
