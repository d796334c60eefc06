// The address of a Unix stream socket at a path, for the sockets the program serves or asks.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>
#include <filesystem>
#include <optional>

namespace mirabex::ui::linux_port {

// Nothing when the path is too long for a socket address.
inline std::optional<sockaddr_un> unix_socket_address(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string& text = path.native();
    if (text.size() >= sizeof address.sun_path) return std::nullopt;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return address;
}

}  // namespace mirabex::ui::linux_port
