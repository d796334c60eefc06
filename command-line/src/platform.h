// What the console program needs of the operating system: the service and its registration,
// the standard streams and files, the fixture tree it refuses. One implementation per platform,
// in the linux/ and windows/ folders of the commands/, service/, install/ and output/ rooms.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "mirabex/hal/result.h"

namespace mirabex::cli {

using LineWriter = std::function<void(std::string_view)>;

// Hands the process to the service manager (Windows) or serves in the foreground (Linux) until
// a stop request; returns the exit code.
int run_service_dispatcher();

// Registers or removes the MirabexHal service; success lines go to `out`, failures come back
// as the text written after "erreur : ".
Status<std::string> install_service(const LineWriter& out);
Status<std::string> uninstall_service(const LineWriter& out);

// Writes `bytes` to a new file beside `path` and renames it over `path`, so that a failed write
// never leaves a truncated file; the error is the system's text. On Linux a symbolic link is
// written through and a character device or fifo is written in place, both as the kernel's
// protections for shared folders allow whatever their settings; a privileged caller is never
// led by someone else where they could not write, and opens no other user's fifo; a fifo no one
// reads, or that stops reading, is an error; a block device is never written; /dev/stdout,
// /dev/stderr and /proc/self/fd/N are the caller's own descriptors; a replaced file keeps its
// mode, without set-id bits, only when it was the caller's own.
Status<std::string> write_file_replacing(const std::string& path, std::string_view bytes);

// A fixture tree that the environment names (MIRABEX_LINUX_ROOT on Linux) and that this
// privileged run refuses, so that the real system stands where the tree was meant: the
// variable, the tree as it names it, and the reason. Never on Windows.
struct RefusedFixtureRoot {
    std::string variable, tree, reason;
};
std::optional<RefusedFixtureRoot> refused_fixture_root();

// Writes the whole text to standard output or standard error; false when it could not.
bool write_standard_output(std::string_view text);
bool write_standard_error(std::string_view text);

}  // namespace mirabex::cli
