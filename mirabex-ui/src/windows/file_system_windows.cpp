// The program's own files on Windows: FILE_APPEND_DATA for the journal, the one atomic replace
// for everything written whole.
#include <windows.h>

#include "core/system/file_system.h"
#include "mirabex/os/file_io.h"

namespace mirabex::ui {
namespace {

int last_error() { return static_cast<int>(GetLastError()); }

}  // namespace

namespace file_system_port {

int make_one_folder(const std::filesystem::path& folder) {
    return CreateDirectoryW(folder.c_str(), nullptr) ? 0 : last_error();
}

bool already_exists(int code) { return code == ERROR_ALREADY_EXISTS; }

}  // namespace file_system_port

bool is_folder(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

IoStatus replace_file(const std::filesystem::path& target, std::string_view contents) {
    if (const int code = os::replace_file(target.native(), contents)) return fail(IoError::system(code));
    return Unit{};
}

IoStatus append_to_file(const std::filesystem::path& file, std::string_view bytes) {
    if (bytes.size() > 0x40000000u) return fail(IoError::system(ERROR_INVALID_PARAMETER));
    // Append-only writing: every WriteFile lands whole at the end of the file, whoever else
    // has it open; the sharing lets a second instance, a reader or a deletion in meanwhile.
    // Read access is there only for the lock below.
    const os::UniqueHandle handle(CreateFileW(file.c_str(), FILE_APPEND_DATA | FILE_READ_DATA,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle) return fail(IoError::system(last_error()));
    // Not every file system places concurrent appends atomically (wine seeks to the end, then
    // writes), so the writers also take turns on one byte far past any real end of file, where
    // no reader ever looks. Where locks are not supported the append alone has to do.
    OVERLAPPED region{};
    region.OffsetHigh = 0x7fffffff;
    const bool locked = LockFileEx(handle.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &region) != 0;
    DWORD written = 0;
    const BOOL wrote = WriteFile(handle.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    const int write_error = wrote ? 0 : last_error();
    if (locked) UnlockFileEx(handle.get(), 0, 1, 0, &region);
    if (!wrote) return fail(IoError::system(write_error));
    if (written != bytes.size()) return fail(IoError::system(ERROR_DISK_FULL));
    return Unit{};
}

IoResult<std::string> read_file(const std::filesystem::path& file, std::size_t limit) {
    auto content = os::read_regular_file(file.native(), limit);
    if (!content) return fail(IoError::system(content.error()));
    return std::move(*content);
}

}  // namespace mirabex::ui
