// Whole-file reads with a size cap.
#include "linux/file_linux.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace mirabex::hal::linux_backend {

namespace {

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

template <class Buffer>
Result<Buffer, int> read_all(const std::string& path, std::size_t limit) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return fail(errno);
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

}  // namespace mirabex::hal::linux_backend
