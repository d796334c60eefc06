// The backlight client as a small program, and a test of which sockets can be reached, for the
// booted-container check of the Linux service.
//   backlight-probe read | write N           the library's client (the service, else its script)
//   backlight-probe service read | write N   the service's socket alone: its reply line as it came
//   backlight-probe connect PATH...          whether a connect() to the socket at each PATH is accepted
//   backlight-probe listen PATH              a stream socket of root's alone (0600) at PATH, which
//                                            appears once it listens and accepts until the end
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "mirabex/hal/backlight.h"
#include "mirabex/hal/error.h"
#include "mirabex/hal/keyboard.h"

namespace {

using namespace mirabex;

int usage() {
    std::fputs("usage: backlight-probe [service] read | write N | connect PATH... | listen PATH\n", stderr);
    return 2;
}

// One request on the service's socket, the reply printed whole; no fallback of any kind, so
// that what is printed can only have come from the service.
int ask_service(const std::string& request) {
    const std::string path = hal::backlight_service_endpoint();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return 1;
    std::memcpy(address.sun_path, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        std::printf("service unreachable at %s: %s\n", path.c_str(), std::strerror(errno));
        return 1;
    }
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0) {
        std::printf("server: process %d, uid %u\n", static_cast<int>(peer.pid), static_cast<unsigned>(peer.uid));
    }
    (void)!::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string reply;
    char buffer[4096];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) reply.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    std::printf("reply: %s", reply.c_str());
    if (reply.empty() || reply.back() != '\n') std::printf("\n");
    return reply.empty() ? 1 : 0;
}

// One line per path, whatever the outcome, so that a refusal is told as plainly as an
// acceptance. A datagram socket (systemd's notify and journal sockets) turns a stream connect
// away with EPROTOTYPE: the datagram connect is what tells whether it could be reached.
int try_connects(char** paths, int count) {
    for (int i = 0; i < count; ++i) {
        const std::string_view path = paths[i];
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path) {
            std::printf("connect %s: name too long\n", paths[i]);
            continue;
        }
        std::memcpy(address.sun_path, path.data(), path.size());
        int error = 0;
        for (const int type : {SOCK_STREAM, SOCK_DGRAM}) {
            const int fd = ::socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
            if (fd < 0) {
                error = errno;
                break;
            }
            error = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ? 0 : errno;
            ::close(fd);
            if (error != EPROTOTYPE) break;
        }
        if (error == 0) {
            std::printf("connect %s: accepted\n", paths[i]);
        } else {
            std::printf("connect %s: refused (%s)\n", paths[i], std::strerror(error));
        }
    }
    return 0;
}

// Bound beside PATH and renamed into place once listening, so that whoever waits for PATH to be
// a socket finds one that accepts. Every connection is closed at once.
int listen_at(const std::string& path) {
    const std::string partial = path + ".new";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (partial.size() >= sizeof address.sun_path) return 1;
    std::memcpy(address.sun_path, partial.data(), partial.size());
    ::umask(0177);
    ::unlink(partial.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0 ||
        ::rename(partial.c_str(), path.c_str()) != 0) {
        std::printf("listen %s: %s\n", path.c_str(), std::strerror(errno));
        return 1;
    }
    for (;;) {
        const int client = ::accept(fd, nullptr, nullptr);
        if (client >= 0) ::close(client);
    }
}

int ask_client(std::string_view mode, std::uint8_t level) {
    const auto outcome = mode == "write" ? hal::write_keyboard_backlight(level) : hal::read_keyboard_backlight();
    if (!outcome) {
        std::printf("error: %s\n", hal::hal_error_display(outcome.error()).c_str());
        return 1;
    }
    std::printf("level=%u max_level=%u known=%s source=%s\n", static_cast<unsigned>(outcome->level),
                static_cast<unsigned>(outcome->max_level), outcome->known ? "true" : "false",
                std::string(hal::keyboard_source_wire_name(outcome->source)).c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    const bool service = argc > first && std::string_view(argv[first]) == "service";
    if (service) ++first;
    if (argc <= first) return usage();
    if (!service && std::string_view(argv[first]) == "connect") return try_connects(argv + first + 1, argc - first - 1);
    if (!service && std::string_view(argv[first]) == "listen") return argc == first + 2 ? listen_at(argv[first + 1]) : usage();
    const std::string_view mode = argv[first];
    std::uint8_t level = 0;
    if (mode == "write") {
        if (argc != first + 2 || std::strlen(argv[first + 1]) != 1 || argv[first + 1][0] < '0' || argv[first + 1][0] > '9') {
            return usage();
        }
        level = static_cast<std::uint8_t>(argv[first + 1][0] - '0');
    } else if (mode != "read" || argc != first + 1) {
        return usage();
    }
    if (service) return ask_service(hal::keyboard_request_line(mode, level));
    return ask_client(mode, level);
}
