// The program's own files on Linux, on the file primitives every component shares.
#include "linux/file_at_linux.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "mirabex/os/file_io.h"

namespace mirabex::ui::linux_port {

IoStatus replace_at(int folder, const std::string& name, std::string_view contents) {
    if (const int code = os::replace_at(folder, name, contents, 0666)) return fail(IoError::system(code));
    return Unit{};
}

IoStatus append_at(int folder, const std::string& name, std::string_view bytes, bool no_link) {
    const int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | (no_link ? O_NOFOLLOW : 0);
    os::UniqueFd fd(::openat(folder, name.c_str(), flags, 0666));
    if (!fd) return fail(IoError::system(errno));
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
    auto content = os::read_regular_at(folder, name, limit, no_link ? os::LastLink::Refuse : os::LastLink::Follow);
    if (!content) return fail(IoError::system(content.error()));
    return std::move(*content);
}

}  // namespace mirabex::ui::linux_port
