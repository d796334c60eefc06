// Profile folder listing and file reading on Linux.
#include <dirent.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "linux/file_linux.h"
#include "mirabex/hal/os_error.h"
#include "profiles/profile_files.h"

namespace mirabex::hal::profile_files {

namespace {

HalError system_error(int code) {
    std::string message = os_error_text(code);
    if (code == EACCES || code == EPERM) return HalError::denied(std::move(message));
    return HalError::unavailable(std::move(message));
}

class Dir {
public:
    explicit Dir(DIR* dir) : dir_(dir) {}
    ~Dir() {
        if (dir_ != nullptr) ::closedir(dir_);
    }
    Dir(const Dir&) = delete;
    Dir& operator=(const Dir&) = delete;
    DIR* get() const { return dir_; }

private:
    DIR* dir_;
};

}  // namespace

HalResult<std::vector<std::string>> list_folder(const std::string& folder) {
    Dir dir(::opendir(folder.c_str()));
    if (dir.get() == nullptr) return fail(system_error(errno));
    std::vector<std::string> names;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        // A failing readdir ends the listing: what could not be listed is skipped.
        if (entry == nullptr) break;
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        names.emplace_back(entry->d_name);
    }
    return names;
}

HalResult<std::string> read_file(const std::string& path) {
    auto bytes = linux_backend::read_file_text(path, std::numeric_limits<std::size_t>::max());
    if (!bytes) return fail(system_error(bytes.error()));
    return std::move(*bytes);
}

std::string join_path(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + '/' + name;
}

}  // namespace mirabex::hal::profile_files
