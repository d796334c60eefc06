// Whole-file reads and writes on handles.
#include "mirabex/os/file_io.h"

#include <cstdint>
#include <random>

namespace mirabex::os {

namespace {

// Moves whole files through Win32 handles and reports failures as system error codes, with 0 for
// success on the write side. Reads gather chunks until end of file under a byte limit. Replacement
// fills a temporary file beside the target, flushes and closes it, and only then renames it over
// the target, so a failed write leaves the target untouched.
int last_error() { return static_cast<int>(GetLastError()); }

}  // namespace

int write_all(HANDLE handle, std::string_view bytes) {
    while (!bytes.empty()) {
        // WriteFile takes at most 4 GiB at once.
        const DWORD chunk = bytes.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr)) return last_error();
        // A call that succeeds without writing would otherwise repeat forever.
        if (written == 0) return ERROR_WRITE_FAULT;
        bytes.remove_prefix(written);
    }
    return 0;
}

Result<std::string, int> read_regular(HANDLE file, std::size_t limit) {
    if (GetFileType(file) != FILE_TYPE_DISK) return fail(static_cast<int>(ERROR_INVALID_FUNCTION));
    std::string bytes;
    char chunk[16384];
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file, chunk, sizeof chunk, &read, nullptr)) return fail(last_error());
        // On a disk file, success with zero bytes is the end of the file.
        if (read == 0) return bytes;
        // It may have grown since anyone measured it.
        if (bytes.size() + read > limit) return fail(static_cast<int>(ERROR_FILE_TOO_LARGE));
        bytes.append(chunk, read);
    }
}

Result<std::string, int> read_regular_file(const std::wstring& path, std::size_t limit) {
    const UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return fail(last_error());
    return read_regular(file.get(), limit);
}

int replace_file(const std::wstring& target, std::string_view bytes) {
    static constexpr wchar_t kDigits[] = L"0123456789abcdef";
    std::random_device random;
    std::wstring temporary;
    UniqueHandle file;
    for (int attempt = 0; attempt < 16 && !file; ++attempt) {
        temporary = target + L".tmp-";
        // Two 32-bit draws give sixteen hex digits, lowest four bits first.
        for (int word = 0; word < 2; ++word) {
            for (std::uint32_t bits = random(), digit = 0; digit < 8; ++digit, bits >>= 4) temporary += kDigits[bits & 15];
        }
        file.reset(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        // Only a name already taken is worth another draw.
        if (!file && GetLastError() != ERROR_FILE_EXISTS) return last_error();
    }
    if (!file) return ERROR_FILE_EXISTS;
    int error = write_all(file.get(), bytes);
    if (error == 0 && !FlushFileBuffers(file.get())) error = last_error();
    // The handle shares nothing, so the rename would fail while it is open.
    file.reset();
    if (error == 0 && !MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        error = last_error();
    // A failed rename also leaves the temporary file behind; the first error is the one returned.
    if (error != 0) DeleteFileW(temporary.c_str());
    return error;
}

}  // namespace mirabex::os
