#include "qt/linux/display_probes_linux.h"

#include <sys/socket.h>
#include <xcb/xcb.h>

#include <cerrno>

#include "linux/unix_socket_linux.h"
#include "mirabex/os/unique_fd.h"

namespace mirabex::ui::qt {

std::shared_ptr<void> connect_x_display(const std::string& display) {
    // The whole handshake, the server's verdict on our authorisation included: a display that
    // refuses us (a cookie missing under sudo, say) fails the toolkit just as an absent one does.
    std::shared_ptr<xcb_connection_t> connection(xcb_connect(display.c_str(), nullptr), xcb_disconnect);
    if (xcb_connection_has_error(connection.get()) != 0) return nullptr;
    return connection;
}

bool wayland_compositor_answers(const std::filesystem::path& socket) {
    const auto address = linux_port::unix_socket_address(socket);
    if (!address) return false;
    const os::UniqueFd client(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!client.valid()) return false;
    if (::connect(client.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0) return true;
    // A compositor whose backlog is full is there all the same: the toolkit waits its turn.
    return errno == EAGAIN || errno == EINPROGRESS;
}

}  // namespace mirabex::ui::qt
