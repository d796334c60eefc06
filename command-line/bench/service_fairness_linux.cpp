// By-hand measure of the Linux service's fairness: one user's backlight writes through the
// library's client, beside what other users do to the service, with the count the service
// carried out and the time each took. Run as root:
//   service_fairness_linux [--nofile N] [--program MIRABEX] [load...]
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "mirabex/hal/backlight.h"
#include "service/linux/service_clients.h"
#include "support/linux/unprivileged.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using mirabex::testing::connect_to;
using mirabex::testing::ServiceLoad;
using mirabex::testing::TempDir;

// Outside all the uids the loads below use, so the service sees the writer as a different user
// from those it competes with.
constexpr uid_t kWriter = 1001;
constexpr int kWrites = 20;

const std::string kRead = "{\"op\":\"keyboard_read\"}\n";

// Consecutive uids, the last one being first + count - 1: uids(3001, 99) runs from 3001 to 3099.
std::vector<uid_t> uids(uid_t first, uid_t count) {
    std::vector<uid_t> all;
    for (uid_t uid = first; uid < first + count; ++uid) all.push_back(uid);
    return all;
}

// `start` only sets the load going. The ServiceLoad it is given must outlive the measures taken
// beside it.
struct Scenario {
    const char* name;
    const char* what;
    std::function<void(ServiceLoad&, const std::string& path)> start;
};

// In the relays the pause is shared by all the uids, so one user's turn comes round every 99 x
// 0.15 = 14.85 s in "relay99", but every 4.5 s in both "relay30" (30 x 0.15) and "relay15" (15 x
// 0.3). The last two thus differ in the number of users and the total rate, not in how often each
// one reads.
const std::vector<Scenario>& scenarios() {
    static const std::vector<Scenario> all = {
        {"alone", "nothing else", [](ServiceLoad&, const std::string&) {}},
        {"reads", "uid 1002 reading back to back from 4 threads",
         [](ServiceLoad& load, const std::string& path) { load.back_to_back(path, 1002, 4, kRead); }},
        {"refused", "8 refused uids (100000-100007), 32 silent connections each",
         [](ServiceLoad& load, const std::string& path) {
             load.silent(path, {100000, 100001, 100002, 100003, 100004, 100005, 100006, 100007}, 32);
         }},
        {"capped", "8 login uids (2001-2008), each holding all the silent connections it is let have",
         [](ServiceLoad& load, const std::string& path) {
             // 64 is what each user asks for; the service decides how many of them it may hold.
             load.silent(path, {2001, 2002, 2003, 2004, 2005, 2006, 2007, 2008}, 64);
         }},
        {"churn", "uid 1002 connecting and closing in a loop, 4 processes",
         [](ServiceLoad& load, const std::string& path) { load.churn(path, 1002, 4); }},
        {"relay99", "99 login uids (3001-3099) taking turns at one read every 0.15 s in all",
         [](ServiceLoad& load, const std::string& path) { load.relay(path, uids(3001, 99), 150ms, kRead); }},
        {"relay30", "30 login uids (3001-3030) taking turns at one read every 0.15 s in all",
         [](ServiceLoad& load, const std::string& path) { load.relay(path, uids(3001, 30), 150ms, kRead); }},
        {"relay15", "15 login uids (3001-3015) taking turns at one read every 0.3 s in all",
         [](ServiceLoad& load, const std::string& path) { load.relay(path, uids(3001, 15), 300ms, kRead); }},
        {"readers", "50 login uids (3001-3050) reading back to back, 2 threads each",
         [](ServiceLoad& load, const std::string& path) {
             // Both bounds are included: 50 users with 2 threads each make 100 readers.
             for (uid_t uid = 3001; uid <= 3050; ++uid) load.back_to_back(path, uid, 2, kRead);
         }},
        {"writers", "50 login uids (3001-3050) writing back to back",
         [](ServiceLoad& load, const std::string& path) {
             for (uid_t uid = 3001; uid <= 3050; ++uid) {
                 // The uid fixes the level and keeps it within the light's range of 0 to 2: 3001 %
                 // 3 is 1, 3002 gives 2 and 3003 gives 0. These writes go to the same light as the
                 // measured ones.
                 load.back_to_back(path, uid, 1, "{\"op\":\"keyboard_write\",\"level\":" + std::to_string(uid % 3) + "}\n");
             }
         }},
    };
    return all;
}

class Service {
public:
    // Returns only when `program`, run as a service on a root made here, has taken a connection.
    // Taking the path as a parameter lets different builds be measured under the same loads.
    Service(const std::string& program, std::optional<rlim_t> nofile) {
        ::chmod(root_.path().c_str(), 0755);
        std::filesystem::create_directories(root_.fs_path() / "run");
        std::filesystem::create_directories(led());
        // The range must cover the levels asked for in this file: 1 and 2 by writes(), 0 to 2 by
        // the "writers" load.
        std::ofstream(led() / "max_brightness") << "2\n";
        std::ofstream(led() / "brightness") << "0\n";
        // The client is pointed at this folder in writes(). The fixed answer names "framework" as
        // its source, which is what marks a write as fell-back there.
        std::ofstream(fallback_.fs_path() / "sh")
            << "#!/bin/sh\necho '{\"available\":true,\"known\":true,\"level\":0,\"max_level\":1,"
               "\"source\":\"framework\",\"applied\":true,\"reason\":\"\"}'\n";
        ::chmod((fallback_.fs_path() / "sh").c_str(), 0755);
        ::chmod(fallback_.path().c_str(), 0755);
        // The environment, the limit and the redirected output are set in the child alone, so this
        // process and the loads it starts later keep their own.
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setenv("MIRABEX_LINUX_ROOT", root_.path().c_str(), 1);
            if (nofile) {
                // The same number for both limits, so the soft one has no room left below the hard
                // one.
                const rlimit limit{*nofile, *nofile};
                ::setrlimit(RLIMIT_NOFILE, &limit);
            }
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::execl(program.c_str(), program.c_str(), "--service", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Up to 20 s of tries, 10 ms apart. When the exec fails the child ends with 127, no try
        // succeeds and the time runs out into the message below.
        for (const auto end = Clock::now() + 20s; Clock::now() < end; std::this_thread::sleep_for(10ms)) {
            if (const auto fd = connect_to(socket())) {
                ::close(*fd);
                return;
            }
        }
        std::fprintf(stderr, "the service never listened\n");
        std::exit(1);
    }
    // The service is asked to end and waited for here, since root_, which it works in, is
    // destroyed only after this body.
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

// Used by both measures. exchanges() fills only `served`, `failed` and `took`, as its requests
// have no fallback.
struct Outcome {
    int served = 0, fell_back = 0, failed = 0;
    std::vector<double> took;  // milliseconds, every write
    std::string first_failure;
};

// kWrites writes as kWriter through the library's client, one after the other.
Outcome writes(const Service& service) {
    // The lambda runs as kWriter and hands back one line a write: the outcome, the milliseconds
    // and, for a failure, the message. The loop below turns those lines into counts; without any,
    // the outcome stays at zero.
    const auto lines = mirabex::testing::run_as(kWriter, [&] {
        std::string out;
        for (int i = 0; i < kWrites; ++i) {
            mirabex::hal::BacklightOptions options;
            options.endpoint = service.socket();
            options.script.folders = {service.fallback()};
            // Alternates between 1 and 2, so each write asks for another level than the one
            // before.
            const auto level = static_cast<std::uint8_t>(1 + i % 2);
            const auto start = Clock::now();
            const auto result = mirabex::hal::write_keyboard_backlight(level, options);
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            // `result` has a source only on success, so failure is tested first.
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
            // Keeps only the first message. It starts with the space left after the time, which
            // supplies the gap after the colon in main.
            if (outcome.first_failure.empty()) std::getline(fields, outcome.first_failure);
        }
    }
    return outcome;
}

// kWrites requests that ask for no script (an unknown operation) as kWriter, each on a connection
// of its own that waits for room as the client does: the service's own part, beside the same load.
Outcome exchanges(const Service& service) {
    const auto lines = mirabex::testing::run_as(kWriter, [&] {
        std::string out;
        for (int i = 0; i < kWrites; ++i) {
            const auto start = Clock::now();
            // The time taken includes the wait for a connection, up to kBacklightConnectWait. No
            // reply becomes an empty string, which is then counted as "other".
            const std::string reply =
                mirabex::testing::request_once(service.socket(), "{\"op\":\"nope\"}\n", mirabex::hal::kBacklightConnectWait)
                    .value_or("");
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            // The service's refusal of the unknown operation is the expected answer here and
            // counts as served. Anything else, a busy reply included, is "other".
            out += std::string(reply.find("opération inconnue : nope") != std::string::npos ? "served " : "other ") +
                   std::to_string(ms) + "\n";
        }
        return out;
    });
    Outcome outcome;
    std::istringstream in(lines.value_or(""));
    // Each line is exactly one word and one number, so reading by whitespace keeps the pairs
    // together without splitting lines first.
    for (std::string what; in >> what;) {
        double ms = 0;
        in >> ms;
        outcome.took.push_back(ms);
        what == "served" ? ++outcome.served : ++outcome.failed;
    }
    return outcome;
}

// Sorts its own copy. For an even number of times the median is the upper middle one: 1, 3, 5, 9
// gives index 2, so 5. No times at all give 0 for both.
std::pair<double, double> median_and_worst(std::vector<double> took) {
    if (took.empty()) return {0, 0};
    std::sort(took.begin(), took.end());
    return {took[took.size() / 2], took.back()};
}

}  // namespace

int main(int argc, char** argv) {
    if (::geteuid() != 0) {
        std::fprintf(stderr, "run as root: the service and the other users need it\n");
        return 2;
    }
    std::optional<rlim_t> nofile;
    // The path built in is used unless --program names another.
    std::string program = MIRABEX_PROGRAM;
    std::vector<std::string> wanted;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--nofile" && i + 1 < argc) {
            nofile = std::strtoul(argv[++i], nullptr, 10);
        } else if (std::string(argv[i]) == "--program" && i + 1 < argc) {
            program = argv[++i];
        } else {
            wanted.emplace_back(argv[i]);
        }
    }
    ::signal(SIGPIPE, SIG_IGN);
    std::printf("uid %u: %d backlight writes through the client%s\n", kWriter, kWrites,
                nofile ? (", service with RLIMIT_NOFILE " + std::to_string(*nofile)).c_str() : "");
    for (const Scenario& scenario : scenarios()) {
        // No names on the command line means every load; otherwise those named run, in table
        // order.
        if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), scenario.name) == wanted.end()) continue;
        // Each load meets a freshly started service, so its figures do not depend on which loads
        // ran before.
        const Service service(program, nofile);
        Outcome outcome, bare;
        {
            ServiceLoad load;
            scenario.start(load, service.socket());
            // Timing before the load is at work would flatter the service, so a load that fails to
            // start ends the run. Returning, rather than exiting, still runs the destructors that
            // end the load and the service.
            if (!load.wait_under_way()) {
                std::fprintf(stderr, "%s: the load never got under way\n", scenario.name);
                return 1;
            }
            outcome = writes(service);
            // Taken after the writes, under the same load: a gap between the two medians points to
            // the cost of carrying out a write rather than of reaching the service.
            bare = exchanges(service);
        }
        const auto [median, worst] = median_and_worst(outcome.took);
        std::printf("%-8s beside %s:\n         writes served %d of %d (fell back %d, failed %d), median %.1f ms, "
                    "worst %.1f ms\n",
                    scenario.name, scenario.what, outcome.served, kWrites, outcome.fell_back, outcome.failed, median,
                    worst);
        if (!outcome.first_failure.empty()) std::printf("         first failure:%s\n", outcome.first_failure.c_str());
        const auto [bare_median, bare_worst] = median_and_worst(bare.took);
        std::printf("         requests without a script answered %d of %d, median %.1f ms, worst %.1f ms\n", bare.served,
                    kWrites, bare_median, bare_worst);
        // Lets a long run be followed load by load, and leaves no buffered text for the next
        // forked child to inherit.
        std::fflush(stdout);
    }
    return 0;
}
