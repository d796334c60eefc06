// Where the Linux backend finds /sys, /proc, /dev, /run and /etc; tests point these at fixture trees.
#pragma once

#include <optional>
#include <string>

namespace mirabex::hal::linux_backend {

struct LinuxRoots {
    std::string sys = "/sys";
    std::string proc = "/proc";
    std::string dev = "/dev";
    std::string run = "/run";
    std::string etc = "/etc";
};

// The real roots, or all of them under the fixture root (end-to-end runs of the programs on a
// fixture tree).
LinuxRoots system_roots();

// The folder MIRABEX_LINUX_ROOT names, when this process takes it. A privileged process (which
// `sudo -E` or `su` without `-` may hand the variable on to) takes it only when the tree is root's
// alone: its folder passes the check of a privileged program's place, and nothing below it is a
// link, belongs to anyone else or may be written by anyone else. nullopt when the variable is
// unset, empty or refused; `refused` then gets the reason of a refusal.
std::optional<std::string> fixture_root(std::string* refused = nullptr);

// nullopt when the tree at `root` is root's alone, as above; else the French reason.
std::optional<std::string> fixture_tree_fault(const std::string& root);

}  // namespace mirabex::hal::linux_backend
