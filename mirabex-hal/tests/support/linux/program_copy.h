// A copy of one of the build's programs that every user may run. The build folder may lie where
// other users cannot enter (a home folder closed to them, a clone made under umask 077): a test
// that runs a program as another user runs this copy, so that what it sees is the program's own
// answer and never the build folder's modes.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "support/temp_dir.h"

namespace mirabex::testing {

// The copy of `program`, made once for the test process in a folder of its own (both open to
// all for reading and running) and removed with that folder when the process ends; empty when
// it could not be made. The folder is made under /tmp, which every user may enter and which
// must let programs run (not mounted noexec): never under TMPDIR, which a test may point at a
// folder of its own for a while, and which may be one others cannot enter.
inline std::string program_copy_for_everyone(const std::string& program) {
    struct Copies {
        std::mutex lock;
        std::map<std::string, std::pair<std::unique_ptr<TempDir>, std::string>> made;
    };
    static Copies copies;
    const std::lock_guard held(copies.lock);
    auto& [folder, copy] = copies.made[program];
    if (!folder) {
        folder = std::make_unique<TempDir>("/tmp");
        const std::filesystem::path target = folder->fs_path() / std::filesystem::path(program).filename();
        std::error_code error;
        std::filesystem::copy_file(program, target, error);
        if (!error) {
            namespace fs = std::filesystem;
            fs::permissions(target, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec, error);
        }
        if (!error) copy = target.string();
    }
    return copy;
}

}  // namespace mirabex::testing
