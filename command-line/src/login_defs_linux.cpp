// Reads /etc/login.defs for the service: a small regular file, never a link or a device.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "linux/file_linux.h"
#include "login_range.h"

namespace mirabex::cli {

namespace {

// Real ones are a few kilobytes.
constexpr off_t kLoginDefsLimit = 256 * 1024;

}  // namespace

LoginUidRange read_login_uid_range(const std::string& path) {
    const hal::linux_backend::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) return {};
    struct stat info {};
    std::string text;
    if (::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kLoginDefsLimit) {
        text.resize(static_cast<std::size_t>(info.st_size));
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::read(fd.get(), text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        text.resize(done);
    }
    return login_uid_range(text);
}

}  // namespace mirabex::cli
