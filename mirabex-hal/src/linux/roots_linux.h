// Where the Linux backend finds /sys, /proc, /dev, /run and /etc; tests point these at fixture trees.
#pragma once

#include <string>

namespace mirabex::hal::linux_backend {

struct LinuxRoots {
    std::string sys = "/sys";
    std::string proc = "/proc";
    std::string dev = "/dev";
    std::string run = "/run";
    std::string etc = "/etc";
};

// The real roots, or all of them under the folder named by MIRABEX_LINUX_ROOT when it is set
// (end-to-end runs of the programs on a fixture tree).
LinuxRoots system_roots();

}  // namespace mirabex::hal::linux_backend
