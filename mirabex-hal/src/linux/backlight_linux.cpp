// The backlight client on Linux: the service's Unix socket (its peer must be root), else the
// sh script over /sys/class/leds.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "backlight/transport.h"
#include "mirabex/hal/native.h"
#include "mirabex/hal/os_error.h"
#include "mirabex/hal/process.h"
#include "mirabex/hal/roots.h"
#include "mirabex/hal/text.h"
#include "mirabex/os/chase.h"
#include "mirabex/os/file_io.h"

namespace mirabex::embedded {
std::string_view keyboard_backlight_sh();
}

namespace mirabex::hal {

std::string backlight_service_endpoint() {
    return linux_backend::system_roots().run + "/" + std::string(kBacklightSocketFolder) + "/" +
           std::string(kBacklightSocketName);
}

HalResult<KeyboardStatus> LinuxHardwareProvider::read_keyboard_backlight() { return hal::read_keyboard_backlight(); }

HalResult<KeyboardStatus> LinuxHardwareProvider::write_keyboard_backlight(std::uint8_t level) {
    return hal::write_keyboard_backlight(level);
}

namespace backlight_detail {
namespace {

using Clock = std::chrono::steady_clock;

using Socket = os::UniqueFd;

const char* kInterrupted = "service HAL joignable mais échange interrompu";

HalError timed_out(const BacklightOptions& options) {
    return HalError::unavailable(
        "service HAL " + std::string(kBacklightServiceName) + " sans réponse après " +
        text::format_integer(std::chrono::duration_cast<std::chrono::seconds>(options.exchange_timeout).count()) + " s");
}

// Waits until the socket is ready for `events`; false at the deadline.
bool wait_for(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(std::min<long long>(left, 1000)));
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return true;  // the next call reports the error
    }
}

// Connects, waiting while the service's backlog is full: the kernel holds a blocking connect
// until the service takes a connection, for as long as the send bound allows. False when the
// service is not there or stays full until `deadline`.
bool connect_within(int fd, const sockaddr_un& address, Clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        const timeval bound{static_cast<time_t>(left / 1000000), static_cast<suseconds_t>(left % 1000000)};
        if (::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound) != 0) return false;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
        if (errno != EINTR) return false;
    }
}

}  // namespace

std::optional<HalResult<std::string>> exchange_with_service(const std::string& endpoint, std::string_view request,
                                                            const BacklightOptions& options) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (endpoint.size() >= sizeof address.sun_path) return std::nullopt;
    std::memcpy(address.sun_path, endpoint.data(), endpoint.size());

    Socket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.get() < 0) return std::nullopt;
    if (!connect_within(socket.get(), address, Clock::now() + kBacklightConnectWait)) return std::nullopt;
    if (::fcntl(socket.get(), F_SETFL, O_NONBLOCK) != 0) return std::nullopt;

    ucred peer{};
    socklen_t peer_size = sizeof peer;
    if (::getsockopt(socket.get(), SOL_SOCKET, SO_PEERCRED, &peer, &peer_size) != 0) {
        return HalResult<std::string>(fail(HalError::denied("serveur de " + endpoint + " non identifiable : " +
                                                            last_os_error_text())));
    }
    const bool trusted = options.trusted_server_pid ? static_cast<std::uint32_t>(peer.pid) == *options.trusted_server_pid
                                                    : peer.uid == 0;
    if (!trusted) {
        return HalResult<std::string>(fail(HalError::denied("le serveur de " + endpoint +
                                                            " n'est pas le service " + std::string(kBacklightServiceName) +
                                                            " (processus " + text::format_integer(peer.pid) + ", uid " +
                                                            text::format_unsigned(peer.uid) + ")")));
    }

    const auto deadline = Clock::now() + options.exchange_timeout;
    std::size_t sent = 0;
    while (sent < request.size()) {
        const ssize_t n = ::send(socket.get(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!wait_for(socket.get(), POLLOUT, deadline)) return HalResult<std::string>(fail(timed_out(options)));
        } else {
            // A service that answers without reading (busy) may have closed already: what it
            // said is still there to be read.
            break;
        }
    }

    std::string reply;
    char buffer[kBacklightLineLimit];
    while (reply.size() < kBacklightLineLimit && reply.find('\n') == std::string::npos) {
        const ssize_t n = ::recv(socket.get(), buffer, kBacklightLineLimit - reply.size(), 0);
        if (n > 0) {
            reply.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno == EAGAIN || errno == EINTR) {
            if (!wait_for(socket.get(), POLLIN, deadline)) return HalResult<std::string>(fail(timed_out(options)));
        } else {
            return HalResult<std::string>(fail(HalError::unavailable(kInterrupted)));
        }
    }
    if (reply.empty()) return HalResult<std::string>(fail(HalError::unavailable(kInterrupted)));
    if (const auto line_end = reply.find('\n'); line_end != std::string::npos) reply.resize(line_end + 1);
    return HalResult<std::string>(std::move(reply));
}

std::string system_temp_folder() {
    const char* tmp = std::getenv("TMPDIR");
    if (tmp == nullptr || tmp[0] != '/') return "/tmp";
    // A privileged run's script folder is named by its path until the shell has read the
    // script: in a folder someone else may write (a user's TMPDIR that `sudo -E` handed on),
    // they could rename it away and put their own folder and script in its place. Only a
    // folder that no one but root could change, or a sticky one as /tmp, where no one else may
    // rename root's entries, will do.
    if (running_privileged()) {
        auto place = os::chase(tmp, {os::CHASE_TRUSTED, 0});
        if (!place || !place->entry || !S_ISDIR(place->info.st_mode)) return "/tmp";
    }
    return tmp;
}

std::optional<std::string> executable_path() {
    std::string path(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= path.size()) return std::nullopt;
    path.resize(static_cast<std::size_t>(n));
    return path;
}

std::string join_path(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.empty() && path.back() != '/') path.push_back('/');
    path.append(name);
    return path;
}

std::optional<std::string> parent_folder(std::string_view path) {
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return std::nullopt;
    return slash == 0 ? std::string("/") : std::string(path.substr(0, slash));
}

std::uint32_t current_process_id() { return static_cast<std::uint32_t>(::getpid()); }

Result<Unit, std::string> create_script_file(const std::string& path, std::string_view content) {
    os::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) return fail(last_os_error_text());
    int error = os::write_all(fd.get(), content);
    if (const int closed = fd.close(); error == 0) error = closed;
    if (error != 0) {
        ::unlink(path.c_str());
        return fail(os_error_text(error));
    }
    return Unit{};
}

void remove_script_file(const std::string& path) { ::unlink(path.c_str()); }

Result<std::string, std::string> create_script_folder(const std::string& base) {
    std::string folder = join_path(base, "mirabex-XXXXXX");
    if (::mkdtemp(folder.data()) == nullptr) return fail(last_os_error_text());  // mode 0700
    return folder;
}

// sh and the script leave nothing in the folder but the script itself.
void remove_script_folder(const std::string& folder) { ::rmdir(folder.c_str()); }

// The script finds the LED class under MIRABEX_LINUX_ROOT itself: it is given the root this
// process took, which is none when a privileged process refused the tree.
std::vector<std::pair<std::string, std::string>> script_environment(const std::string&) {
    if (std::getenv("MIRABEX_LINUX_ROOT") == nullptr) return {};
    return {{"MIRABEX_LINUX_ROOT", linux_backend::fixture_root().value_or("")}};
}

std::string_view script_text() { return embedded::keyboard_backlight_sh(); }
std::string_view script_extension() { return ".sh"; }
std::string_view script_shell() { return "sh"; }
std::string_view script_shell_label() { return "sh"; }

std::vector<std::string> script_arguments(const std::string& script, std::string_view mode, std::string_view level,
                                          const std::string& framework_folder) {
    return {script, "-Mode", std::string(mode), "-Level", std::string(level), "-FrameworkDir", framework_folder};
}

}  // namespace backlight_detail
}  // namespace mirabex::hal
