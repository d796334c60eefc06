// The Downloads folder from the Explorer's shell folders, read with the registry API in UTF-16:
// a console program's output would come in the console's code page, which cannot hold every
// folder name.
#include <windows.h>

#include <optional>
#include <string>

#include "core/config/downloads.h"
#include "core/system/file_system.h"
#include "mirabex/hal/utf8_path.h"
#include "windows/system_tools_windows.h"

namespace mirabex::ui {
namespace {

// Far above any path Windows can open (32767 characters): a value beyond it is no folder.
constexpr DWORD kValueLimitBytes = 65536;

// The string value `name` of HKCU\`key` as it is stored (REG_EXPAND_SZ not expanded yet).
std::optional<std::wstring> read_user_string(const std::wstring& key, const std::wstring& name, bool& expandable) {
    std::wstring data;
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD type = 0;
        DWORD size = 0;
        constexpr DWORD kFlags = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
        if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str(), kFlags, &type, nullptr, &size) != ERROR_SUCCESS ||
            size > kValueLimitBytes) {
            return std::nullopt;
        }
        data.assign(size / sizeof(wchar_t) + 1, L'\0');
        size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
        const LSTATUS read = RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str(), kFlags, &type, data.data(), &size);
        if (read == ERROR_MORE_DATA) continue;  // changed meanwhile: ask for its size again
        if (read != ERROR_SUCCESS) return std::nullopt;
        data.resize(size / sizeof(wchar_t));
        while (!data.empty() && data.back() == L'\0') data.pop_back();
        expandable = type == REG_EXPAND_SZ;
        return data;
    }
    return std::nullopt;
}

// %NAME% references replaced by the process's variables; nothing when Windows cannot.
std::optional<std::wstring> expand(const std::wstring& text) {
    const DWORD needed = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
    if (needed == 0 || needed > kValueLimitBytes / sizeof(wchar_t)) return std::nullopt;
    std::wstring out(needed, L'\0');
    const DWORD written = ExpandEnvironmentStringsW(text.c_str(), out.data(), needed);
    if (written == 0 || written > needed) return std::nullopt;
    out.resize(written - 1);
    return out;
}

std::optional<std::filesystem::path> shell_downloads_folder() {
    bool expandable = false;
    auto value = read_user_string(windows_port::widen(kShellFoldersKey),
                                  windows_port::widen(kDownloadsValueName), expandable);
    if (value && expandable) value = expand(*value);
    if (!value || value->empty()) return std::nullopt;
    std::filesystem::path folder(*value);
    if (!is_folder(folder)) return std::nullopt;
    return folder;
}

}  // namespace

IoResult<std::filesystem::path> downloads_dir(const PlatformContext& context) {
    if (auto folder = shell_downloads_folder()) return *folder;
    if (auto profile = non_empty_variable(*context.environment, "USERPROFILE")) {
        return path_from_utf8(*profile) / "Downloads";
    }
    return fail(IoError::not_found(kNoDownloadsFolder));
}

}  // namespace mirabex::ui
