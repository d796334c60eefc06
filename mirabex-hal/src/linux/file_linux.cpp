// Owned descriptors, whole-file reads with a size cap and writes, reopening by descriptor.
#include "linux/file_linux.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace mirabex::hal::linux_backend {

void UniqueFd::reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

int UniqueFd::close() {
    if (fd_ < 0) return 0;
    const int result = ::close(std::exchange(fd_, -1));
    return result == 0 ? 0 : errno;
}

namespace {

template <class Buffer>
Result<Buffer, int> read_all(const std::string& path, std::size_t limit) {
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return fail(errno);
    Buffer out;
    // sysfs files report a size of 4096 whatever they hold: read until the end.
    char chunk[8192];
    for (;;) {
        const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errno);
        }
        if (n == 0) break;
        if (out.size() + static_cast<std::size_t>(n) > limit) return fail(EFBIG);
        out.insert(out.end(), chunk, chunk + n);
    }
    return out;
}

}  // namespace

Result<std::vector<std::uint8_t>, int> read_file_bytes(const std::string& path, std::size_t limit) {
    return read_all<std::vector<std::uint8_t>>(path, limit);
}

Result<std::string, int> read_file_text(const std::string& path, std::size_t limit) {
    return read_all<std::string>(path, limit);
}

bool write_whole(int fd, std::string_view bytes) {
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

int reopen_descriptor(int place, int flags) {
    char name[32];
    std::snprintf(name, sizeof name, "/proc/self/fd/%d", place);
    return ::open(name, flags | O_CLOEXEC);
}

}  // namespace mirabex::hal::linux_backend
