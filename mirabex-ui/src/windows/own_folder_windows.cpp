// The user's own folder on Windows: the configuration folder lies in the user's own profile, and
// its files are reached by their path.
#include <windows.h>

#include "core/system/file_system.h"
#include "core/system/own_folder.h"
#include "mirabex/hal/utf8_path.h"

namespace mirabex::ui {

// With `create` the folder is made when missing; without it, a missing folder, or a file of that
// name, is an error and nothing is created.
IoResult<OwnFolder> OwnFolder::open(const std::filesystem::path& folder, bool create) {
    if (create) {
        if (auto made = create_folders(folder); !made) return fail(std::move(made).error());
    } else if (!is_folder(folder)) {
        return fail(IoError::system(ERROR_PATH_NOT_FOUND));
    }
    return OwnFolder(folder, -1);
}

// Goes through open, so the same rule for `create` applies one level down.
IoResult<OwnFolder> OwnFolder::sub_folder(std::string_view name, bool create) const {
    return open(path_ / path_from_utf8(name), create);
}

OwnFolder::OwnFolder(OwnFolder&& other) noexcept = default;
OwnFolder& OwnFolder::operator=(OwnFolder&& other) noexcept = default;
OwnFolder::~OwnFolder() = default;

// The name is UTF-8 and is joined to the folder on each call; no handle to the folder is kept
// between calls.
IoStatus OwnFolder::replace(std::string_view name, std::string_view contents) const {
    return replace_file(path_ / path_from_utf8(name), contents);
}

IoStatus OwnFolder::append(std::string_view name, std::string_view bytes) const {
    return append_to_file(path_ / path_from_utf8(name), bytes);
}

IoResult<std::string> OwnFolder::read(std::string_view name, std::size_t limit) const {
    return read_file(path_ / path_from_utf8(name), limit);
}

IoStatus OwnFolder::remove(std::string_view name) const {
    const std::filesystem::path file = path_ / path_from_utf8(name);
    if (!::DeleteFileW(file.c_str())) {
        const DWORD code = ::GetLastError();
        // A file or folder that is already gone counts as removed, so calling this twice succeeds.
        // Other errors, such as a file in use, are reported.
        if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) return fail(IoError::system(static_cast<int>(code)));
    }
    return Unit{};
}

}  // namespace mirabex::ui
