// Profile folder listing and file reading on Linux.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "linux/file_linux.h"
#include "mirabex/hal/os_error.h"
#include "profiles/profile_files.h"

namespace mirabex::hal::profile_files {

namespace {

using linux_backend::UniqueFd;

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
    // The type is looked at on a descriptor that opens nothing: some devices act on being
    // opened (a tape rewinds, a serial line drops), and a fifo could block.
    const UniqueFd place(::open(path.c_str(), O_PATH | O_CLOEXEC));
    if (!place) return fail(system_error(errno));
    struct stat info {};
    if (::fstat(place.get(), &info) != 0) return fail(system_error(errno));
    if (S_ISDIR(info.st_mode)) return fail(system_error(EISDIR));  // what reading it would say
    if (!S_ISREG(info.st_mode)) return invalid(not_a_plain_file(path));
    if (static_cast<std::uint64_t>(info.st_size) > kProfileFileLimit) return invalid(too_large(path));
    // The file just looked at, whatever holds its name by now.
    const UniqueFd file(linux_backend::reopen_descriptor(place.get(), O_RDONLY));
    if (!file) return fail(system_error(errno));
    std::string bytes;
    char chunk[16384];
    for (;;) {
        const ssize_t n = ::read(file.get(), chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(system_error(errno));
        }
        if (n == 0) return bytes;
        // It may have grown since it was measured.
        if (bytes.size() + static_cast<std::size_t>(n) > kProfileFileLimit) return invalid(too_large(path));
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
}

std::string join_path(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + '/' + name;
}

}  // namespace mirabex::hal::profile_files
