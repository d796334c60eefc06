// Reads /etc/login.defs for the service: a small regular file, never a link or a device.
#include <fcntl.h>

#include "login_range.h"
#include "mirabex/os/file_io.h"

namespace mirabex::cli {

namespace {

// Real ones are a few kilobytes.
constexpr std::size_t kLoginDefsLimit = 256 * 1024;

}  // namespace

LoginUidRange read_login_uid_range(const std::string& path) {
    auto text = os::read_regular_at(AT_FDCWD, path, kLoginDefsLimit, os::LastLink::Refuse);
    return login_uid_range(text ? *text : std::string());
}

}  // namespace mirabex::cli
