// Profile folder listing and file reading on Windows.
#include <windows.h>

#include <cstdint>

#include "mirabex/hal/os_error.h"
#include "mirabex/hal/wide.h"
#include "mirabex/os/file_io.h"
#include "profiles/profile_files.h"

namespace mirabex::hal::profile_files {

namespace {

HalError system_error(DWORD code) {
    std::string message = os_error_text(static_cast<int>(code));
    if (code == ERROR_ACCESS_DENIED) return HalError::denied(std::move(message));
    return HalError::unavailable(std::move(message));
}

bool ends_with_separator(const std::string& path) {
    return !path.empty() && (path.back() == '\\' || path.back() == '/');
}

}  // namespace

HalResult<std::vector<std::string>> list_folder(const std::string& folder) {
    // Checked first so that a missing folder, or a file, is not mistaken for an empty folder.
    const DWORD attributes = GetFileAttributesW(windows_backend::widen(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return fail(system_error(GetLastError()));
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return fail(system_error(ERROR_DIRECTORY));

    const std::wstring pattern = windows_backend::widen(ends_with_separator(folder) ? folder + "*" : folder + "\\*");
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
    std::vector<std::string> names;
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES) return names;
        return fail(system_error(error));
    }
    do {
        const std::wstring_view name(data.cFileName);
        if (name == L"." || name == L"..") continue;
        names.push_back(windows_backend::narrow(name));
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return names;
}

namespace {

// The path with every name taken literally: the full path of its folder behind \\?\. A plain
// path turns a reserved name with any extension (NUL.toml, COM1.toml) into that device, which
// opening may set going; with the prefix it is the file of that name in the folder.
HalResult<std::wstring> literal_path(const std::string& path) {
    const std::size_t separator = path.find_last_of("\\/");
    const std::wstring folder = windows_backend::widen(separator == std::string::npos ? "." : path.substr(0, separator + 1));
    const std::wstring name = windows_backend::widen(separator == std::string::npos ? path : path.substr(separator + 1));
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFullPathNameW(folder.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) return fail(system_error(GetLastError()));
        if (length < full.size()) {
            full.resize(length);
            break;
        }
        full.resize(length);
    }
    if (full.back() != L'\\') full += L'\\';
    if (full.rfind(L"\\\\?\\", 0) == 0 || full.rfind(L"\\\\.\\", 0) == 0) return full + name;
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2) + name;
    return L"\\\\?\\" + full + name;
}

}  // namespace

HalResult<FileBytes> read_file(const std::string& path) {
    auto literal = literal_path(path);
    if (!literal) return fail(std::move(literal).error());
    // The entry itself, not what it may point at: a folder holds nothing but files, folders
    // and links, so this open reaches no device. A folder, junctions included, is refused here
    // as before: it is not opened without backup semantics.
    os::UniqueHandle file(CreateFileW(literal->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) return fail(system_error(GetLastError()));
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(file.get(), &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        // A file link (or a placeholder of a synchronised folder): what it leads to is known
        // only once it is opened. Making a file link takes a privilege, or developer mode.
        file.reset(CreateFileW(literal->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return fail(system_error(GetLastError()));
    }
    // A device or a pipe behind a link is no profile.
    auto bytes = os::read_regular(file.get(), kProfileFileLimit);
    if (bytes) return FileBytes{std::move(*bytes)};
    if (bytes.error() == ERROR_INVALID_FUNCTION) return invalid(not_a_plain_file(path));
    if (bytes.error() == ERROR_FILE_TOO_LARGE) return invalid(too_large(path));
    return fail(system_error(static_cast<DWORD>(bytes.error())));
}

std::string join_path(const std::string& folder, const std::string& name) {
    return ends_with_separator(folder) ? folder + name : folder + '\\' + name;
}

}  // namespace mirabex::hal::profile_files
