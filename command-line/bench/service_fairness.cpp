// By-hand measure of the Linux service's fairness: one user's backlight writes through the
// library's client, beside what other users do to the service, with the count the service
// carried out and the time each took. Run as root: service_fairness [--nofile N] [scenario...]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "mirabex/hal/backlight.h"
#include "support/linux/unprivileged.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using mirabex::testing::TempDir;

// A user of its own, apart from every uid the scenarios load the service with (1002, 2001-2008 and
// 100000-100007), so the writer shares no uid with those it competes against.
constexpr uid_t kWriter = 1001;
constexpr int kWrites = 20;

// Returns a connected, non-blocking descriptor that the caller must close, or -1. Being
// non-blocking, the connect fails at once when the service's queue of pending connections is full
// instead of waiting for room, so callers that want another try loop themselves.
int connect_to(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// One request and whatever comes back until the service closes.
void request_once(const std::string& path, std::string_view request) {
    const int fd = connect_to(path);
    if (fd < 0) return;
    ::fcntl(fd, F_SETFL, 0);
    (void)!::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char buffer[4096];
    // The descriptor was put back in blocking mode above, so each recv sleeps until something
    // comes; 0 is the service's close, -1 an error, and either ends the exchange. The reply is
    // thrown away, as only the work it causes counts here.
    while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
    }
    ::close(fd);
}

// Processes that work on the service as other users until they are ended; each says once on
// `ready` that it is under way.
class Disturbance {
public:
    Disturbance() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) std::exit(1);
        ready_read_ = ends[0];
        ready_write_ = ends[1];
    }
    // Signals every child before waiting for the first, so the whole load stops at about the same
    // time, then reaps them all. It takes a kill because work such as hold_silent never returns.
    ~Disturbance() {
        for (const pid_t pid : pids_) ::kill(pid, SIGKILL);
        for (const pid_t pid : pids_) ::waitpid(pid, nullptr, 0);
        ::close(ready_read_);
        ::close(ready_write_);
    }
    // Forks a child that takes on `uid` and does `work`, while the parent notes the pid and
    // returns. The child leaves by _exit and so never goes back into main to run a second copy of
    // the measure.
    void spawn(uid_t uid, const std::function<void(const std::function<void()>& under_way)>& work) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            mirabex::testing::become_user(uid);
            // Keeps it to one byte a process: hold_silent and the churn loop call under_way on
            // every pass, and wait_under_way would take a second byte for another process.
            bool said = false;
            work([&] {
                if (!said) (void)!::write(ready_write_, "x", 1);
                said = true;
            });
            ::_exit(0);
        }
        pids_.push_back(pid);
    }
    // Until every process said it is under way.
    void wait_under_way() {
        // Call it after the last spawn. Only a byte read moves the count, so with 8 children it
        // returns after the eighth byte, and with none, as in "alone", at once.
        for (std::size_t seen = 0; seen < pids_.size();) {
            char byte = 0;
            if (::read(ready_read_, &byte, 1) == 1) ++seen;
        }
    }

private:
    int ready_read_ = -1;
    int ready_write_ = -1;
    std::vector<pid_t> pids_;
};

// Holds up to `count` silent connections, opening again those the service lets go.
void hold_silent(const std::string& path, std::size_t count, const std::function<void()>& under_way) {
    std::vector<int> open;
    for (;;) {
        // A failed connect ends the attempt for this pass only: with 32 wanted and 29 open, up to
        // 3 are opened, and those still lacking are tried for again after the poll.
        while (open.size() < count) {
            const int fd = connect_to(path);
            if (fd < 0) break;
            open.push_back(fd);
        }
        // Said whether or not `count` was reached, since the service may let a user have fewer,
        // and waiting for the full number might then never end.
        under_way();
        std::vector<pollfd> entries;
        // Nothing is sent on these connections, so an event is either something the service said
        // or its hang-up, which poll reports unasked. The 50 ms also pace the attempts: with no
        // connection open poll merely sleeps, which makes about 20 tries a second.
        for (const int fd : open) entries.push_back({fd, POLLIN, 0});
        ::poll(entries.data(), entries.size(), 50);
        // Walks the copy in `entries`, so erasing from `open` does not upset the loop.
        for (const pollfd& entry : entries) {
            if (entry.revents == 0) continue;
            ::close(entry.fd);
            open.erase(std::find(open.begin(), open.end(), entry.fd));
        }
    }
}

// The command line selects by `name`, and `what` is only printed. `start` spawns the load and
// returns; the load runs until its Disturbance is destroyed.
struct Scenario {
    const char* name;
    const char* what;
    std::function<void(Disturbance&, const std::string& path)> start;
};

// Built once, on the first call. The work takes `path` by reference, which holds because spawn
// runs it in the child before the call that owns the string has ended.
const std::vector<Scenario>& scenarios() {
    static const std::vector<Scenario> all = {
        {"alone", "nothing else", [](Disturbance&, const std::string&) {}},
        {"reads", "uid 1002 reading back to back from 4 threads",
         [](Disturbance& d, const std::string& path) {
             d.spawn(1002, [&](const std::function<void()>& under_way) {
                 std::vector<std::thread> threads;
                 for (int i = 0; i < 4; ++i) {
                     // The threads start after spawn has changed the user, so all four connect as
                     // 1002. They never end; the joins below just keep the process alive until it
                     // is killed.
                     threads.emplace_back([&] {
                         for (;;) request_once(path, "{\"op\":\"keyboard_read\"}\n");
                     });
                 }
                 under_way();
                 for (auto& t : threads) t.join();
             });
         }},
        {"refused", "8 refused uids (100000-100007), 32 silent connections each",
         [](Disturbance& d, const std::string& path) {
             for (uid_t uid = 100000; uid < 100008; ++uid) {
                 d.spawn(uid, [&](const std::function<void()>& under_way) { hold_silent(path, 32, under_way); });
             }
         }},
        {"capped", "8 login uids (2001-2008), each holding all the silent connections it is let have",
         [](Disturbance& d, const std::string& path) {
             // Each user asks for 64, so 512 in all; how many it keeps is up to the service.
             for (uid_t uid = 2001; uid < 2009; ++uid) {
                 d.spawn(uid, [&](const std::function<void()>& under_way) { hold_silent(path, 64, under_way); });
             }
         }},
        {"churn", "uid 1002 connecting and closing in a loop, 4 processes",
         [](Disturbance& d, const std::string& path) {
             for (int i = 0; i < 4; ++i) {
                 d.spawn(1002, [&](const std::function<void()>& under_way) {
                     for (;;) {
                         // Closes without sending anything, so the load is connections coming and
                         // going with no request to answer.
                         const int fd = connect_to(path);
                         if (fd >= 0) ::close(fd);
                         under_way();
                     }
                 });
             }
         }},
    };
    return all;
}

class Service {
public:
    // Lays out a root with a keyboard light in it, starts the program on that root and returns
    // only once the socket takes a connection, so callers can connect straight away. Without
    // `nofile` the service inherits this process's limit on open files.
    Service(std::optional<rlim_t> nofile) {
        ::chmod(root_.path().c_str(), 0755);
        std::filesystem::create_directories(root_.fs_path() / "run");
        std::filesystem::create_directories(led());
        // Starting at 0 with a maximum of 2 puts both levels that writes() asks for, 1 and 2, in
        // range and makes the first write a real change.
        std::ofstream(led() / "max_brightness") << "2\n";
        std::ofstream(led() / "brightness") << "0\n";
        // Gives the same answer whatever it is asked. Its source, "framework", is how writes()
        // tells a write that went through this script from one the service carried out.
        std::ofstream(fallback_.fs_path() / "sh")
            << "#!/bin/sh\necho '{\"available\":true,\"known\":true,\"level\":0,\"max_level\":1,"
               "\"source\":\"framework\",\"applied\":true,\"reason\":\"\"}'\n";
        ::chmod((fallback_.fs_path() / "sh").c_str(), 0755);
        ::chmod(fallback_.path().c_str(), 0755);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setenv("MIRABEX_LINUX_ROOT", root_.path().c_str(), 1);
            if (nofile) {
                // Soft and hard limit get the same number, and both outlast the exec.
                const rlimit limit{*nofile, *nofile};
                ::setrlimit(RLIMIT_NOFILE, &limit);
            }
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::execl(MIRABEX_PROGRAM, MIRABEX_PROGRAM, "--service", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Tries every 10 ms for up to 20 s, and closes the connection that proves the service is
        // listening.
        for (const auto end = Clock::now() + 20s; Clock::now() < end; std::this_thread::sleep_for(10ms)) {
            const int fd = connect_to(socket());
            if (fd >= 0) {
                ::close(fd);
                return;
            }
        }
        std::fprintf(stderr, "the service never listened\n");
        std::exit(1);
    }
    // Waits for the service to end, because the directories are members and go only after this
    // body.
    ~Service() {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    std::string socket() const { return root_.path() + "/run/mirabex/hal.sock"; }
    std::string fallback() const { return fallback_.path(); }

private:
    std::filesystem::path led() const { return root_.fs_path() / "sys/class/leds/tpacpi::kbd_backlight"; }

    TempDir root_, fallback_;
    pid_t pid_ = -1;
};

// Each write adds to one of the three counts and to `took`, so the counts add up to took.size().
// Failed writes are timed too.
struct Outcome {
    int served = 0, fell_back = 0, failed = 0;
    std::vector<double> took;  // milliseconds, every write
    std::string first_failure;
};

// kWrites writes as kWriter through the library's client, one after the other.
Outcome writes(const Service& service) {
    // The work done as the other user comes back as text, one line a write such as "served
    // 1.250000", and is counted from that below. No text at all leaves every count at 0.
    const auto lines = mirabex::testing::run_as(kWriter, [&] {
        std::string out;
        for (int i = 0; i < kWrites; ++i) {
            mirabex::hal::BacklightOptions options;
            options.endpoint = service.socket();
            options.script.folders = {service.fallback()};
            // Goes 1, 2, 1, 2, so no write asks for the same level as the one before it.
            const auto level = static_cast<std::uint8_t>(1 + i % 2);
            const auto start = Clock::now();
            const auto result = mirabex::hal::write_keyboard_backlight(level, options);
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            std::string what = !result                                                        ? "failed"
                               : result->source == mirabex::hal::KeyboardSource::Framework ? "fell-back"
                                                                                            : "served";
            out += what + " " + std::to_string(ms);
            if (!result) out += " " + mirabex::hal::hal_error_display(result.error());
            out += "\n";
        }
        return out;
    });
    Outcome outcome;
    std::istringstream in(lines.value_or(""));
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string what;
        double ms = 0;
        fields >> what >> ms;
        outcome.took.push_back(ms);
        if (what == "served") {
            ++outcome.served;
        } else if (what == "fell-back") {
            ++outcome.fell_back;
        } else {
            ++outcome.failed;
            // The rest of the line still begins with the space that followed the time, which is
            // why main prints it right after the colon.
            if (outcome.first_failure.empty()) std::getline(fields, outcome.first_failure);
        }
    }
    return outcome;
}

}  // namespace

int main(int argc, char** argv) {
    if (::geteuid() != 0) {
        std::fprintf(stderr, "run as root: the service and the other users need it\n");
        return 2;
    }
    std::optional<rlim_t> nofile;
    std::vector<std::string> wanted;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--nofile" && i + 1 < argc) {
            nofile = std::strtoul(argv[++i], nullptr, 10);
        } else {
            wanted.emplace_back(argv[i]);
        }
    }
    ::signal(SIGPIPE, SIG_IGN);
    std::printf("uid %u: %d backlight writes through the client%s\n", kWriter, kWrites,
                nofile ? (", service with RLIMIT_NOFILE " + std::to_string(*nofile)).c_str() : "");
    for (const Scenario& scenario : scenarios()) {
        // Without names every scenario runs. Names only select: the order stays that of the table.
        if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), scenario.name) == wanted.end()) continue;
        // A new service each time, so that nothing one load left behind weighs on the next.
        const Service service(nofile);
        Outcome outcome;
        {
            // This block ends the load before the figures are worked out, while the service is
            // still up.
            Disturbance disturbance;
            scenario.start(disturbance, service.socket());
            disturbance.wait_under_way();
            outcome = writes(service);
        }
        std::vector<double> took = outcome.took;
        std::sort(took.begin(), took.end());
        // With 20 times this is index 10, the eleventh smallest: the upper of the two middle
        // values, not their mean.
        const double median = took.empty() ? 0 : took[took.size() / 2];
        const double worst = took.empty() ? 0 : took.back();
        std::printf("%-8s beside %s:\n         served %d of %d (fell back %d, failed %d), median %.1f ms, worst %.1f ms\n",
                    scenario.name, scenario.what, outcome.served, kWrites, outcome.fell_back, outcome.failed, median,
                    worst);
        if (!outcome.first_failure.empty()) std::printf("         first failure:%s\n", outcome.first_failure.c_str());
        // Shows each scenario's figures as it ends and empties the buffer before the next forks
        // copy it.
        std::fflush(stdout);
    }
    return 0;
}
