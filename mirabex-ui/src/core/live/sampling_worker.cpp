/*
 * Runs a background loop that sleeps, takes a thermal sample and sends it through the channel.
 * Starting it hands the receiving end to the caller and keeps a handle for stopping. The thread
 * and the handle share an end signal, because a standard thread cannot be joined with a time
 * limit: stopping waits on the signal first, then joins or detaches.
 */
#include "core/live/sampling_worker.h"

#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>

#include "core/live/thermal_statistics.h"
#include "mirabex/hal/msr.h"

namespace mirabex::ui {

// A one-way flag: once set it stays set, so a wait that begins after the loop ended returns true
// at once.
struct SamplingWorker::EndSignal {
    mutable std::mutex mutex;
    mutable std::condition_variable signal;
    bool ended = false;

    void set() {
        {
            std::lock_guard lock(mutex);
            ended = true;
        }
        signal.notify_all();
    }
    bool wait(std::chrono::milliseconds bound) const {
        std::unique_lock lock(mutex);
        return signal.wait_for(lock, bound, [&] { return ended; });
    }
};

SampleMessage take_thermal_sample(SamplingSources& sources) {
    auto report = sources.provider->collect_system_report();
    if (!report) return std::nullopt;
    ThermalSample sample = thermal_statistics(*report);
    // The fallback fills in the temperature alone; when it fails or gives a value that is not
    // finite, the sample is still sent without one.
    if (!sample.temperature_c && sources.read_package_temperature) {
        const auto celsius = sources.read_package_temperature();
        if (celsius && std::isfinite(*celsius)) sample.temperature_c = *celsius;
    }
    return sample;
}

void sampling_worker_main(SampleSender sender, SamplingSources sources, std::chrono::milliseconds period,
                          std::stop_token stop) {
    // The sleep comes first, so the first sample is taken one full period after the start.
    while (sender.sleep_for(period, stop)) {
        SampleMessage message = take_thermal_sample(sources);
        // A report can take seconds: a stop asked meanwhile wins over the send.
        if (stop.stop_requested() || !sender.send(std::move(message))) return;
    }
}

SamplingWorker::SamplingWorker(std::jthread thread, std::shared_ptr<EndSignal> ended) noexcept
    : thread_(std::move(thread)), ended_(std::move(ended)) {}

std::pair<SamplingWorker, SampleReceiver> SamplingWorker::start(SamplingSources sources,
                                                                std::chrono::milliseconds period) {
    if (!sources.read_package_temperature) {
        sources.read_package_temperature = [] { return hal::read_cpu_package_temperature(); };
    }
    auto [sender, receiver] = make_sample_channel();
    auto ended = std::make_shared<EndSignal>();
    std::jthread thread;
    try {
        // The thread owns its sender, its sources and its share of the end signal, so that it
        // can outlive this handle once left on its own.
        thread = std::jthread([sender = std::move(sender), sources = std::move(sources), period,
                               ended](std::stop_token stop) mutable {
            sampling_worker_main(std::move(sender), std::move(sources), period, stop);
            // Set after the loop has returned, so a successful wait leaves the join almost nothing
            // to wait for.
            ended->set();
        });
    } catch (const std::system_error&) {
        std::fputs("failed to spawn thread\n", stderr);
        std::abort();
    }
    return {SamplingWorker(std::move(thread), std::move(ended)), std::move(receiver)};
}

bool SamplingWorker::stop(std::chrono::milliseconds bound) {
    // This must come before the end signal is used: a moved-from handle has neither thread nor
    // signal, and its destructor also calls this.
    if (!thread_.joinable()) return true;
    thread_.request_stop();
    if (ended_->wait(bound)) {
        thread_.join();
        return true;
    }
    // Without the detach, the destructor of the jthread would join and wait for the running report
    // without a limit.
    thread_.detach();
    return false;
}

bool SamplingWorker::wait_ended(std::chrono::milliseconds bound) const { return ended_->wait(bound); }

}  // namespace mirabex::ui
