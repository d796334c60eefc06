// A stand-in for mirabex-ui's first step, for tests of two processes:
//   instance_holder hold FOLDER NAME READY   takes the instance lock, creates READY, then waits
//                                             (at most 20 s) for a later start's activation
//   instance_holder ask FOLDER NAME          a later start
// It prints "first", "another" or "unguarded", then "activated" when asked to show itself.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>

#include "core/system/single_instance.h"
#include "mirabex/hal/utf8_path.h"

int main(int argc, char** argv) {
    using namespace mirabex::ui;
    if (argc < 4) return 2;
    const std::string mode = argv[1];
    InstanceSettings settings;
    settings.runtime_folder = mirabex::path_from_utf8(argv[2]);
    settings.name = argv[3];
    SingleInstanceGuard guard = SingleInstanceGuard::acquire(settings);
    std::puts(!guard.is_first_instance() ? "another" : guard.guarded() ? "first" : "unguarded");
    std::fflush(stdout);
    if (mode != "hold" || !guard.is_first_instance() || argc < 5) return 0;

    std::mutex mutex;
    std::condition_variable changed;
    bool activated = false;
    guard.on_activate([&] {
        std::lock_guard hold(mutex);
        activated = true;
        changed.notify_all();
    });
    std::ofstream(mirabex::path_from_utf8(argv[4])) << "ready\n";
    std::unique_lock wait(mutex);
    if (!changed.wait_for(wait, std::chrono::seconds(20), [&] { return activated; })) return 3;
    std::puts("activated");
    return 0;
}
