// The service on Linux: `mirabex --service` runs in the foreground as root and answers one
// request per connection on a Unix socket in a root-owned folder of /run (the connections
// themselves: client_loop_linux). SIGTERM and SIGINT are the stop request.
#include "service/linux/socket_server_linux.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

#include "service/linux/client_loop_linux.h"
#include "service/descendants.h"
#include "mirabex/hal/roots.h"
#include "service/login_range.h"
#include "mirabex/hal/os_error.h"
#include "mirabex/os/chase.h"
#include "platform.h"
#include "service/service_backlight.h"
#include "service/service_names.h"

namespace mirabex::cli {

namespace {

using os::UniqueFd;

std::atomic<int> stop_signal_fd{-1};

extern "C" void on_stop_signal(int) {
    const int saved = errno;
    const int fd = stop_signal_fd.load();
    if (fd >= 0) {
        const char byte = 1;
        (void)!::write(fd, &byte, 1);
    }
    errno = saved;
}

// The run folder, root's alone: made when missing, then kept open to everyone for reaching the
// socket whatever the umask or an older folder left. Only root may create the name in it, so
// nobody can stand in for the service.
Status<std::string> prepare_run_folder(const std::string& run, const std::string& folder) {
    const std::string refused = "dossier " + folder + " : doit être un dossier de root fermé en écriture aux autres";
    auto parent = os::chase(run, {os::CHASE_TRUSTED, 0});
    if (!parent) {
        if (parent.error().kind == os::ChaseError::Kind::System)
            return fail("dossier " + parent.error().at + " : " + hal::os_error_text(parent.error().code));
        return fail(refused);
    }
    if (!parent->entry || !S_ISDIR(parent->info.st_mode)) return fail("dossier " + run + " : " + hal::os_error_text(ENOTDIR));
    const std::string name(kServiceSocketFolder);
    if (::mkdirat(parent->entry.get(), name.c_str(), 0755) != 0 && errno != EEXIST) {
        return fail("dossier " + folder + " : " + hal::last_os_error_text());
    }
    UniqueFd own(::openat(parent->entry.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info{};
    if (!own) {
        if (errno == ENOTDIR || errno == ELOOP) return fail(refused);
        return fail("dossier " + folder + " : " + hal::last_os_error_text());
    }
    if (::fstat(own.get(), &info) != 0) return fail("dossier " + folder + " : " + hal::last_os_error_text());
    if (os::other_writer(info, 0, os::Sticky::Open)) return fail(refused);
    if (::fchmod(own.get(), 0755) != 0) return fail("dossier " + folder + " : " + hal::last_os_error_text());
    return Unit{};
}

int refuse_start(const std::string& cause) {
    write_standard_error("erreur : démarrage du service refusé : " + cause + "\n");
    return 1;
}

}  // namespace

Result<int, std::string> open_service_listener(const std::string& run, const std::string& folder,
                                               const std::string& path) {
    if (auto prepared = prepare_run_folder(run, folder); !prepared) return fail(std::move(prepared).error());
    struct stat info{};
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return fail("chemin du socket trop long : " + path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return fail("socket : " + hal::last_os_error_text());
    UniqueFd guard(fd);
    if (::lstat(path.c_str(), &info) == 0) {
        // A socket left by a service that ended badly is replaced; a live one is not.
        UniqueFd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (probe.get() >= 0 &&
            ::connect(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            return fail("un autre service répond déjà sur " + path);
        }
        ::unlink(path.c_str());
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return fail("socket " + path + " : " + hal::last_os_error_text());
    }
    // Every local user may ask; what they may ask is only the backlight. A full backlog: every
    // connection is taken at once and answered within its bound.
    if (::chmod(path.c_str(), 0666) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        const std::string cause = hal::last_os_error_text();
        ::unlink(path.c_str());
        return fail("socket " + path + " : " + cause);
    }
    return guard.release();
}

int run_service_dispatcher() {
    if (::geteuid() != 0) return refuse_start("le service doit s'exécuter en root");
    // A fixture root handed on by `sudo -E` is worked on only when it is root's alone; the
    // command line has said so where it is not.
    const hal::linux_backend::LinuxRoots roots = hal::linux_backend::system_roots();
    const std::string folder = roots.run + "/" + std::string(kServiceSocketFolder);
    const std::string path = folder + "/" + std::string(kServiceSocketName);

    int stop_pipe[2];
    if (::pipe2(stop_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return refuse_start(hal::last_os_error_text());
    UniqueFd stop_read(stop_pipe[0]), stop_write(stop_pipe[1]);
    stop_signal_fd.store(stop_write.get());
    struct sigaction action{};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    // Whatever a script leaves running is given to the service, which ends it.
    if (!adopt_orphaned_descendants()) return refuse_start("sous-processus : " + hal::last_os_error_text());
    std::string login_defs_refused;
    const LoginUidRange accounts = read_login_uid_range(roots.etc + "/login.defs", &login_defs_refused);
    if (!login_defs_refused.empty()) {
        write_standard_error("attention : " + roots.etc + "/login.defs ignoré : " + login_defs_refused + "\n");
    }

    auto opened = open_service_listener(roots.run, folder, path);
    if (!opened) return refuse_start(opened.error());
    UniqueFd listener(*opened);
    // A stop request also ends a script that is running for a client.
    const auto served = serve_clients(listener.get(), stop_read.get(), accounts,
                                      service_backlight_actions(service_script_options(stop_read.get())));
    ::unlink(path.c_str());
    stop_signal_fd.store(-1);
    if (!served) {
        write_standard_error("erreur : service arrêté : " + served.error() + "\n");
        return 1;
    }
    return 0;
}

}  // namespace mirabex::cli
