// By-hand measure of the --out writer on a fifo: how long a report takes to go into a fifo that
// is read as fast as its reader can, and how soon after its deadline the writer gives up on a
// reader that takes nothing. Run as anyone, ideally beside the load to be judged:
//   output_fifo_linux [--rounds N] [--bytes N] [--deadline MS]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "output/linux/output_file_linux.h"
#include "support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct Figures {
    int done = 0, failed = 0;
    std::vector<double> took;  // milliseconds
    std::string first_failure;
};

double ms_since(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// One write of `bytes` into `fifo`, read by a reader that takes everything as it comes.
void drained_round(const std::string& fifo, const std::string& bytes, Figures& figures) {
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // Keeps the fifo from looking ended before the writer comes.
    const int keeper = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    std::atomic<bool> written{false};
    std::size_t taken = 0;
    std::thread drain([&] {
        std::vector<char> chunk(65536);
        while (taken < bytes.size()) {
            pollfd ready{reader, POLLIN, 0};
            if (::poll(&ready, 1, 100) == 0 && written) break;
            const ssize_t n = ::read(reader, chunk.data(), chunk.size());
            if (n > 0) taken += static_cast<std::size_t>(n);
        }
    });
    const auto start = Clock::now();
    const auto result = mirabex::cli::write_report_file(fifo, bytes, mirabex::cli::kFifoDeadline);
    figures.took.push_back(ms_since(start));
    written = true;
    drain.join();
    ::close(keeper);
    ::close(reader);
    if (result && taken == bytes.size()) {
        ++figures.done;
    } else if (++figures.failed == 1) {
        figures.first_failure = result ? std::to_string(taken) + " bytes read" : result.error();
    }
}

// One write of `bytes` into `fifo`, whose reader takes nothing: the time to the writer's return,
// less its deadline.
void stalled_round(const std::string& fifo, const std::string& bytes, milliseconds deadline, Figures& figures) {
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const auto start = Clock::now();
    const auto result = mirabex::cli::write_report_file(fifo, bytes, deadline);
    figures.took.push_back(ms_since(start) - static_cast<double>(deadline.count()));
    std::vector<char> chunk(65536);
    while (::read(reader, chunk.data(), chunk.size()) > 0) {
    }
    ::close(reader);
    if (!result) {
        ++figures.done;
    } else if (++figures.failed == 1) {
        figures.first_failure = "written all the same";
    }
}

void print(const char* what, const Figures& figures, double bound) {
    std::vector<double> took = figures.took;
    std::sort(took.begin(), took.end());
    const double median = took.empty() ? 0 : took[took.size() / 2];
    const double worst = took.empty() ? 0 : took.back();
    const auto over = std::count_if(took.begin(), took.end(), [&](double ms) { return ms > bound; });
    std::printf("%s: %d of %zu as expected, median %.1f ms, worst %.1f ms, over %.0f ms: %td\n", what, figures.done,
                took.size(), median, worst, bound, over);
    if (!figures.first_failure.empty()) std::printf("  first unexpected outcome: %s\n", figures.first_failure.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 50;
    std::size_t size = 256 * 1024;
    milliseconds deadline{200};
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--rounds") {
            rounds = std::atoi(argv[i + 1]);
        } else if (option == "--bytes") {
            size = std::strtoul(argv[i + 1], nullptr, 10);
        } else if (option == "--deadline") {
            deadline = milliseconds(std::atoi(argv[i + 1]));
        } else {
            std::fprintf(stderr, "usage: %s [--rounds N] [--bytes N] [--deadline MS]\n", argv[0]);
            return 2;
        }
    }
    ::signal(SIGPIPE, SIG_IGN);
    const mirabex::testing::TempDir dir;
    const std::string fifo = dir.path() + "/rapport.fifo";
    if (::mkfifo(fifo.c_str(), 0600) != 0) {
        std::perror("mkfifo");
        return 1;
    }
    const std::string bytes(size, 'x');
    std::printf("%d rounds of %zu bytes into a fifo\n", rounds, size);
    Figures drained, stalled;
    for (int round = 0; round < rounds; ++round) drained_round(fifo, bytes, drained);
    for (int round = 0; round < rounds; ++round) stalled_round(fifo, bytes, deadline, stalled);
    print("read as it comes, the whole write", drained, static_cast<double>(deadline.count()));
    print(("read by no one, given up after the " + std::to_string(deadline.count()) + " ms deadline by").c_str(),
          stalled, 50);
    return 0;
}
