// The program's one background thread: every five seconds it runs the system report, keeps its
// thermal statistics and sends them to the interface thread. It shares nothing but its channel.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>
#include <utility>

#include "core/live/sample_channel.h"
#include "mirabex/hal/error.h"
#include "mirabex/hal/provider.h"

namespace mirabex::ui {

// What the thread reads the machine with. The provider should be the thread's own: only its
// system report is used, and nothing else may call it meanwhile from another thread unless the
// provider allows that.
struct SamplingSources {
    std::shared_ptr<hal::HardwareProvider> provider;
    // Asked only when the report holds no processor temperature.
    std::function<hal::HalResult<double>()> read_package_temperature;
};

// One sample: the report's statistics, with the package temperature as fallback; none when the
// report failed.
SampleMessage take_thermal_sample(SamplingSources& sources);

// The thread's loop: sleep for `period`, take a sample, send it; it ends when the receiver goes
// or a stop is requested.
void sampling_worker_main(SampleSender sender, SamplingSources sources, std::chrono::milliseconds period,
                          std::stop_token stop);

class SamplingWorker {
public:
    static constexpr std::chrono::milliseconds default_period{5000};
    // How long the teardown waits for a report still running before leaving the thread to end
    // on its own.
    static constexpr std::chrono::milliseconds stop_bound{2000};

    // Starts the thread and gives the receiving end to the caller. A thread that cannot be
    // created stops the program.
    static std::pair<SamplingWorker, SampleReceiver> start(SamplingSources sources,
                                                           std::chrono::milliseconds period = default_period);

    SamplingWorker(SamplingWorker&&) noexcept = default;
    SamplingWorker& operator=(SamplingWorker&&) = delete;
    ~SamplingWorker() { stop(stop_bound); }

    // Asks the thread to end and waits for it up to `bound`: true when it ended and was joined.
    // False when it is still inside a report: it is then left to end on its own, owning
    // everything it still uses.
    bool stop(std::chrono::milliseconds bound);

    // Whether the thread's loop ended within `bound` (joined or not).
    bool wait_ended(std::chrono::milliseconds bound) const;

private:
    struct EndSignal;
    SamplingWorker(std::jthread thread, std::shared_ptr<EndSignal> ended) noexcept;

    std::jthread thread_;
    std::shared_ptr<EndSignal> ended_;
};

}  // namespace mirabex::ui
