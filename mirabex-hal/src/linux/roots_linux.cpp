// Root folders of the Linux backend, and when a fixture tree may stand in for them.
#include "mirabex/hal/roots.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>

#include "mirabex/hal/place_trust.h"
#include "mirabex/hal/os_error.h"
#include "mirabex/hal/process.h"
#include "mirabex/hal/text.h"
#include "mirabex/os/file_io.h"

namespace mirabex::hal::linux_backend {

namespace {

// Fixture trees hold a few dozen files; a tree far larger (the whole system, say) is not one.
constexpr std::size_t kTreeEntryLimit = 10000;
constexpr int kTreeDepthLimit = 32;

struct TreeWalk {
    std::size_t entries = 0;

    // Everything in the open folder `folder` (at `path`), and below its folders: root's alone.
    std::optional<std::string> check_below(int folder, const std::string& path, int depth) {
        if (depth >= kTreeDepthLimit) return path + " : plus de " + text::format_unsigned(kTreeDepthLimit) + " niveaux";
        auto names = os::folder_names(folder);
        if (!names) return path + " : " + os_error_text(names.error());
        for (const std::string& name : *names) {
            if (++entries > kTreeEntryLimit) return "plus de " + text::format_unsigned(kTreeEntryLimit) + " entrées";
            const std::string child = path + "/" + name;
            const os::UniqueFd entry(::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
            struct stat info {};
            if (!entry || ::fstat(entry.get(), &info) != 0) return child + " : " + last_os_error_text();
            if (S_ISLNK(info.st_mode)) return child + " est un lien symbolique";
            // Writing to a socket is talking to whoever listens (the service's own socket lives in
            // the tree); anything else written by someone else changes what root reads.
            if (S_ISSOCK(info.st_mode)) info.st_mode &= ~(S_IWGRP | S_IWOTH);
            if (auto other = os::other_writer(info, 0, os::Sticky::Open)) return place_fault_text(child, *other);
            if (!S_ISDIR(info.st_mode)) continue;
            if (auto fault = check_below(entry.get(), child, depth + 1)) return fault;
        }
        return std::nullopt;
    }
};

}  // namespace

std::optional<std::string> fixture_tree_fault(const std::string& root) {
    // The way to the tree: no one else may rename or replace a folder on it.
    auto place = trusted_place(root, ProgramPlace::Folder, PlaceTrust::System);
    if (!place) return std::move(place).error();
    TreeWalk walk;
    return walk.check_below(place->entry.get(), place->shown, 0);
}

std::optional<std::string> fixture_root(std::string* refused) {
    const char* base = std::getenv("MIRABEX_LINUX_ROOT");
    if (base == nullptr || *base == '\0') return std::nullopt;
    std::string root(base);
    if (running_privileged()) {
        if (auto fault = fixture_tree_fault(root)) {
            if (refused != nullptr) *refused = std::move(*fault);
            return std::nullopt;
        }
    }
    return root;
}

LinuxRoots system_roots() {
    LinuxRoots roots;
    if (const auto base = fixture_root()) {
        roots.sys = *base + "/sys";
        roots.proc = *base + "/proc";
        roots.dev = *base + "/dev";
        roots.run = *base + "/run";
        roots.etc = *base + "/etc";
    }
    return roots;
}

}  // namespace mirabex::hal::linux_backend
