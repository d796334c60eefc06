// The self-pipe way: the signal handler only writes one byte; a socket notifier of the event
// loop reads it and asks the loop to end.
#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include "qt/termination_requests.h"

namespace mirabex::ui::qt {
namespace {

int signal_pipe[2] = {-1, -1};

extern "C" void on_termination_signal(int) {
    const int saved = errno;
    const char byte = 1;
    (void)!::write(signal_pipe[0], &byte, 1);
    errno = saved;
}

}  // namespace

void quit_on_termination_requests(std::function<void()> quit) {
    if (signal_pipe[0] >= 0) return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signal_pipe) != 0) return;

    // The pipe lives as long as the process; its notifier goes with the application, whose
    // event loop is the one it serves.
    auto* notifier = new QSocketNotifier(signal_pipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [quit = std::move(quit)] {
        char bytes[16];
        while (::read(signal_pipe[1], bytes, sizeof bytes) > 0) {
        }
        quit();
    });

    struct sigaction action {};
    action.sa_handler = on_termination_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

}  // namespace mirabex::ui::qt
