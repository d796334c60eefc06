// The process's environment on Windows: wide variables and command line, read as UTF-8.
#include <windows.h>
#include <shellapi.h>

#include <system_error>

#include "core/system/environment.h"
#include "mirabex/hal/text.h"

namespace mirabex::ui {
namespace {

// wchar_t is 16 bits wide on Windows, so this views the same memory without a copy. The view is
// good only as long as the buffer behind it.
std::u16string_view as_utf16(const wchar_t* text, std::size_t size) {
    return {reinterpret_cast<const char16_t*>(text), size};
}

// A high surrogate must be followed at once by a low one, and the pair is stepped over together:
// D83D DE00 passes, DE00 alone fails.
bool is_valid_utf16(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
            ++i;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

std::wstring widen(std::string_view utf8) {
    const std::u16string wide = text::utf8_to_utf16(utf8);
    return std::wstring(wide.begin(), wide.end());
}

class WindowsEnvironment final : public Environment {
public:
    std::optional<std::string> variable(std::string_view name) const override {
        const std::wstring wide_name = widen(name);
        std::wstring value(256, L'\0');
        for (;;) {
            // A return of 0 means either an empty value or a failure. Clearing the last error
            // first lets the test below tell an unset variable from an empty one.
            SetLastError(ERROR_SUCCESS);
            const DWORD n = GetEnvironmentVariableW(wide_name.c_str(), value.data(), static_cast<DWORD>(value.size()));
            if (n == 0) {
                if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
                return std::string();
            }
            // On success the count leaves out the terminator; on a short buffer it is the size
            // needed with it. A value of 300 characters first gives 301, then 300 in the resized
            // buffer. The loop covers a value that grows between two calls.
            if (n < value.size()) {
                value.resize(n);
                break;
            }
            value.resize(n);
        }
        const auto units = as_utf16(value.data(), value.size());
        // A value that UTF-8 cannot carry faithfully is reported as unset.
        if (!is_valid_utf16(units)) return std::nullopt;
        return text::utf16_to_utf8(units);
    }
    std::chrono::system_clock::time_point now() const override { return std::chrono::system_clock::now(); }
    std::optional<std::filesystem::path> executable_path() const override {
        std::wstring path(MAX_PATH, L'\0');
        for (;;) {
            const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
            if (n == 0) return std::nullopt;
            // A path that does not fit is cut and the count equals the buffer size, so only a
            // smaller count is a whole path. The buffer doubles from 260 up to 33280 before giving
            // up.
            if (n < path.size()) {
                path.resize(n);
                return std::filesystem::path(path);
            }
            if (path.size() >= 32768) return std::nullopt;
            path.resize(path.size() * 2);
        }
    }
    std::filesystem::path working_folder() const override {
        std::error_code error;
        auto path = std::filesystem::current_path(error);
        return error ? std::filesystem::path(L".") : path;
    }
};

}  // namespace

const Environment& process_environment() {
    static const WindowsEnvironment environment;
    return environment;
}

std::vector<std::string> process_arguments() {
    std::vector<std::string> arguments;
    int count = 0;
    LPWSTR* list = CommandLineToArgvW(GetCommandLineW(), &count);
    if (list == nullptr) return arguments;
    for (int i = 0; i < count; ++i) {
        arguments.push_back(text::utf16_to_utf8(as_utf16(list[i], wcslen(list[i]))));
    }
    // The list and its strings are one block, released only after each argument has been
    // converted.
    LocalFree(list);
    return arguments;
}

}  // namespace mirabex::ui
