// Processor times, per-core counters and physical memory.
#include "mirabex/hal/native.h"

namespace mirabex::hal {

HalResult<MemoryStatus> LinuxHardwareProvider::read_memory_status() {
    return unavailable("lecture de la mémoire non prise en charge dans cette version");
}

HalResult<SystemTimes> LinuxHardwareProvider::read_system_times() {
    return unavailable("lecture des temps processeur non prise en charge dans cette version");
}

HalResult<std::vector<CoreCounters>> LinuxHardwareProvider::read_per_core_counters() {
    return unavailable("lecture des compteurs par cœur non prise en charge dans cette version");
}

}  // namespace mirabex::hal
