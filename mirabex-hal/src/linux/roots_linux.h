// Where the Linux backend finds /sys, /proc, /dev and /run; tests point these at fixture trees.
#pragma once

#include <string>

namespace mirabex::hal::linux_backend {

struct LinuxRoots {
    std::string sys = "/sys";
    std::string proc = "/proc";
    std::string dev = "/dev";
    std::string run = "/run";
};

// The real roots, or all four under the folder named by MIRABEX_LINUX_ROOT when it is set
// (end-to-end runs of the programs on a fixture tree).
LinuxRoots system_roots();

}  // namespace mirabex::hal::linux_backend
