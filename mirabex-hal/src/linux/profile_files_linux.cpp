// Profile folder listing and file reading on Linux, on the descriptor walker.
#include <sys/stat.h>

#include <cerrno>

#include "mirabex/hal/os_error.h"
#include "mirabex/hal/place_trust.h"
#include "mirabex/hal/process.h"
#include "mirabex/os/chase.h"
#include "mirabex/os/file_io.h"
#include "profiles/profile_files.h"

namespace mirabex::hal::profile_files {

namespace {

HalError system_error(int code) {
    std::string message = os_error_text(code);
    if (code == EACCES || code == EPERM) return HalError::denied(std::move(message));
    return HalError::unavailable(std::move(message));
}

// Where the path leads, as the kernel would go; a privileged run goes nowhere that someone else,
// who could have chosen the way (a folder of theirs, a link of theirs, a hard link in a shared
// folder), could not write, and reads nothing they could not read: their link to a file of
// root's alone would have its first line shown in the reading error. Nor does the error of a
// file it read show anything of it.
Result<os::Chased, HalError> walk(const std::string& path, bool privileged) {
    auto chased = os::chase(path, {privileged ? os::CHASE_SAFE | os::CHASE_READ : 0u, std::nullopt});
    if (chased) return std::move(*chased);
    const os::ChaseError& error = chased.error();
    if (error.kind == os::ChaseError::Kind::Unsafe) {
        return fail(HalError::denied(linux_backend::unsafe_way_text(error)));
    }
    return fail(system_error(error.code));
}

}  // namespace

HalResult<std::vector<std::string>> list_folder(const std::string& folder) {
    auto place = walk(folder, running_privileged());
    if (!place) return fail(std::move(place).error());
    if (!S_ISDIR(place->info.st_mode)) return fail(system_error(ENOTDIR));
    auto names = os::folder_names(place->entry.get());
    if (!names) return fail(system_error(names.error()));
    return std::move(*names);
}

HalResult<FileBytes> read_file(const std::string& path) {
    const bool privileged = running_privileged();
    auto place = walk(path, privileged);
    if (!place) return fail(std::move(place).error());
    // The type is looked at before the file is opened: some devices act on being opened (a tape
    // rewinds, a serial line drops), and a fifo could block.
    auto bytes = os::read_regular(place->entry.get(), kProfileFileLimit);
    if (bytes) return FileBytes{std::move(*bytes), privileged ? FaultDetail::Withheld : FaultDetail::Shown};
    switch (bytes.error()) {
        case EINVAL:
            return invalid(not_a_plain_file(path));
        case EFBIG:
            return invalid(too_large(path));
        default:
            return fail(system_error(bytes.error()));  // EISDIR for a folder, as reading it would say
    }
}

std::string join_path(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + '/' + name;
}

}  // namespace mirabex::hal::profile_files
