// Root folders of the Linux backend.
#include "linux/roots_linux.h"

#include <cstdlib>

namespace mirabex::hal::linux_backend {

LinuxRoots system_roots() {
    LinuxRoots roots;
    if (const char* base = std::getenv("MIRABEX_LINUX_ROOT"); base != nullptr && *base != '\0') {
        const std::string prefix(base);
        roots.sys = prefix + "/sys";
        roots.proc = prefix + "/proc";
        roots.dev = prefix + "/dev";
        roots.run = prefix + "/run";
        roots.etc = prefix + "/etc";
    }
    return roots;
}

}  // namespace mirabex::hal::linux_backend
