// The program's own files on Windows: FILE_APPEND_DATA for the journal, a temporary file
// moved over the target for everything written whole.
#include <windows.h>

#include <utility>

#include "core/system/file_system.h"

namespace mirabex::ui {
namespace {

class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { close(); }
    HANDLE get() const { return h_; }
    bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
    void close() {
        if (h_ != INVALID_HANDLE_VALUE) CloseHandle(std::exchange(h_, INVALID_HANDLE_VALUE));
    }

private:
    HANDLE h_;
};

int last_error() { return static_cast<int>(GetLastError()); }

// WriteFile takes at most 4 GiB at once.
int write_all(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = bytes.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return last_error();
        if (written == 0) return ERROR_WRITE_FAULT;
        bytes.remove_prefix(written);
    }
    return 0;
}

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
    std::filesystem::path temporary;
    HANDLE created = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 16 && created == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = file_system_port::temporary_beside(target);
        created = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (created == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) return fail(IoError::system(last_error()));
    }
    if (created == INVALID_HANDLE_VALUE) return fail(IoError::system(ERROR_FILE_EXISTS));
    Handle file(created);
    auto discard = [&](int code) {
        file.close();
        DeleteFileW(temporary.c_str());
        return fail(IoError::system(code));
    };
    if (const int code = write_all(file.get(), contents)) return discard(code);
    if (!FlushFileBuffers(file.get())) return discard(last_error());
    file.close();
    if (!MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return discard(last_error());
    }
    return Unit{};
}

IoStatus append_to_file(const std::filesystem::path& file, std::string_view bytes) {
    if (bytes.size() > 0x40000000u) return fail(IoError::system(ERROR_INVALID_PARAMETER));
    // Append-only writing: every WriteFile lands whole at the end of the file, whoever else
    // has it open; the sharing lets a second instance, a reader or a deletion in meanwhile.
    // Read access is there only for the lock below.
    Handle handle(CreateFileW(file.c_str(), FILE_APPEND_DATA | FILE_READ_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.valid()) return fail(IoError::system(last_error()));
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
    Handle handle(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.valid()) return fail(IoError::system(last_error()));
    if (GetFileType(handle.get()) != FILE_TYPE_DISK) return fail(IoError::system(ERROR_INVALID_FUNCTION));
    std::string out;
    char chunk[8192];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(handle.get(), chunk, sizeof chunk, &n, nullptr)) return fail(IoError::system(last_error()));
        if (n == 0) break;
        if (out.size() + n > limit) return fail(IoError::system(ERROR_FILE_TOO_LARGE));
        out.append(chunk, n);
    }
    return out;
}

}  // namespace mirabex::ui
