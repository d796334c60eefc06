// The program's own files on Linux: O_APPEND for the journal, a temporary file renamed over
// the target for everything written whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/system/file_system.h"
#include "linux/file_at_linux.h"

namespace mirabex::ui {

namespace file_system_port {

int make_one_folder(const std::filesystem::path& folder) { return ::mkdir(folder.c_str(), 0700) == 0 ? 0 : errno; }

bool already_exists(int code) { return code == EEXIST; }

}  // namespace file_system_port

bool is_folder(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

IoStatus replace_file(const std::filesystem::path& target, std::string_view contents) {
    return linux_port::replace_at(AT_FDCWD, target.native(), contents);
}

IoStatus append_to_file(const std::filesystem::path& file, std::string_view bytes) {
    return linux_port::append_at(AT_FDCWD, file.native(), bytes, false);
}

IoResult<std::string> read_file(const std::filesystem::path& file, std::size_t limit) {
    return linux_port::read_at(AT_FDCWD, file.native(), limit, false);
}

}  // namespace mirabex::ui
