// The owned descriptor's close.
#include "mirabex/os/unique_fd.h"

#include <unistd.h>

#include <cerrno>

namespace mirabex::os {

// Closes the owned descriptor at most once; an interrupted close counts as done, since Linux has
// already released the number.
void UniqueFd::reset(int fd) noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd < 0 ? -1 : fd;
}

int UniqueFd::close() noexcept {
    if (fd_ < 0) return 0;
    if (::close(std::exchange(fd_, -1)) == 0 || errno == EINTR) return 0;
    return errno;
}

}  // namespace mirabex::os
