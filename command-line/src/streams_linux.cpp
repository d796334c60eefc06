// Standard streams and the report file on Linux.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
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

Status<std::string> write_file_replacing(const std::string& path, std::string_view bytes) {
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
    if (!write_all(fd, bytes) || ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return fail(hal::os_error_text(error));
    }
    return Unit{};
}

}  // namespace mirabex::cli
