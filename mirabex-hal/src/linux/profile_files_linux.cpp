// Profile folder listing and file reading on Linux.
#include <fcntl.h>

#include <cerrno>

#include "mirabex/hal/os_error.h"
#include "mirabex/os/file_io.h"
#include "profiles/profile_files.h"

namespace mirabex::hal::profile_files {

namespace {

HalError system_error(int code) {
    std::string message = os_error_text(code);
    if (code == EACCES || code == EPERM) return HalError::denied(std::move(message));
    return HalError::unavailable(std::move(message));
}

}  // namespace

HalResult<std::vector<std::string>> list_folder(const std::string& folder) {
    const os::UniqueFd dir(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!dir) return fail(system_error(errno));
    auto names = os::folder_names(dir.get());
    if (!names) return fail(system_error(names.error()));
    return std::move(*names);
}

HalResult<std::string> read_file(const std::string& path) {
    // The type is looked at before the file is opened: some devices act on being opened (a tape
    // rewinds, a serial line drops), and a fifo could block.
    auto bytes = os::read_regular_at(AT_FDCWD, path, kProfileFileLimit);
    if (bytes) return std::move(*bytes);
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
