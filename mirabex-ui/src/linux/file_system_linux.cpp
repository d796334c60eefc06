// The program's own files on Linux: O_APPEND for the journal, a temporary file renamed over
// the target for everything written whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "core/file_system.h"

namespace mirabex::ui {
namespace {

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { close(); }
    int get() const { return fd_; }
    // The close of a written file can report a write error of its own.
    int close() {
        if (fd_ < 0) return 0;
        const int rc = ::close(std::exchange(fd_, -1));
        return rc == 0 || errno == EINTR ? 0 : errno;
    }

private:
    int fd_;
};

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

namespace file_system_port {

int make_one_folder(const std::filesystem::path& folder) { return ::mkdir(folder.c_str(), 0700) == 0 ? 0 : errno; }

bool already_exists(int code) { return code == EEXIST; }

}  // namespace file_system_port

bool is_folder(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

IoStatus replace_file(const std::filesystem::path& target, std::string_view contents) {
    std::filesystem::path temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = file_system_port::temporary_beside(target);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST) return fail(IoError::system(errno));
    }
    if (fd < 0) return fail(IoError::system(EEXIST));
    Fd file(fd);
    auto discard = [&](int code) {
        file.close();
        ::unlink(temporary.c_str());
        return fail(IoError::system(code));
    };
    // A file the user made private stays private.
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(file.get(), old.st_mode & 07777);
    if (const int code = write_all(file.get(), contents)) return discard(code);
    if (::fsync(file.get()) != 0) return discard(errno);
    if (const int code = file.close()) return discard(code);
    if (::rename(temporary.c_str(), target.c_str()) != 0) return discard(errno);
    return Unit{};
}

IoStatus append_to_file(const std::filesystem::path& file, std::string_view bytes) {
    Fd fd(::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666));
    if (fd.get() < 0) return fail(IoError::system(errno));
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

IoResult<std::string> read_file(const std::filesystem::path& file, std::size_t limit) {
    // Non-blocking open: a fifo put in the file's place must not hang the caller.
    Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) return fail(IoError::system(errno));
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

}  // namespace mirabex::ui
