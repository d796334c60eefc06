// Root folders of the Linux backend, and when a fixture tree may stand in for them.
#include "mirabex/hal/roots.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "mirabex/hal/os_error.h"
#include "mirabex/hal/process.h"
#include "mirabex/hal/program_trust.h"
#include "mirabex/hal/text.h"

namespace mirabex::hal::linux_backend {

namespace {

// Fixture trees hold a few dozen files; a tree far larger (the whole system, say) is not one.
constexpr std::size_t kTreeEntryLimit = 10000;
constexpr int kTreeDepthLimit = 32;

struct TreeWalk {
    std::size_t entries = 0;

    // The entry `name` of the folder `parent` (at `path`), and all below it when it is a folder.
    std::optional<std::string> check(int parent, const char* name, const std::string& path, int depth) {
        if (++entries > kTreeEntryLimit) return "plus de " + text::format_unsigned(kTreeEntryLimit) + " entrées";
        struct stat info {};
        if (::fstatat(parent, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return path + " : " + last_os_error_text();
        if (S_ISLNK(info.st_mode)) return path + " est un lien symbolique";
        if (info.st_uid != 0) return path + " appartient à l'utilisateur " + text::format_unsigned(info.st_uid);
        // Writing to a socket is talking to whoever listens (the service's own socket lives in
        // the tree); anything else written by someone else changes what root reads.
        if (!S_ISSOCK(info.st_mode) && (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
            return path + ((info.st_mode & S_IWOTH) != 0 ? " est modifiable par tous"
                                                           : " est modifiable par le groupe " + text::format_unsigned(info.st_gid));
        }
        if (!S_ISDIR(info.st_mode)) return std::nullopt;
        if (depth >= kTreeDepthLimit) return path + " : plus de " + text::format_unsigned(kTreeDepthLimit) + " niveaux";
        const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return path + " : " + last_os_error_text();
        DIR* folder = ::fdopendir(fd);
        if (folder == nullptr) {
            const std::string error = last_os_error_text();
            ::close(fd);
            return path + " : " + error;
        }
        std::optional<std::string> fault;
        while (!fault) {
            const dirent* entry = ::readdir(folder);
            if (entry == nullptr) break;
            const std::string_view child = entry->d_name;
            if (child == "." || child == "..") continue;
            fault = check(::dirfd(folder), entry->d_name, path + "/" + std::string(child), depth + 1);
        }
        ::closedir(folder);
        return fault;
    }
};

}  // namespace

std::optional<std::string> unprotected_fixture_tree(const std::string& root) {
    // The way to the tree: no one else may rename or replace a folder on it.
    if (auto fault = unprotected_program_place(root, ProgramPlace::Folder)) return fault;
    TreeWalk walk;
    return walk.check(AT_FDCWD, root.c_str(), root, 0);
}

std::optional<std::string> fixture_root(std::string* refused) {
    const char* base = std::getenv("MIRABEX_LINUX_ROOT");
    if (base == nullptr || *base == '\0') return std::nullopt;
    std::string root(base);
    if (running_privileged()) {
        if (auto fault = unprotected_fixture_tree(root)) {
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
