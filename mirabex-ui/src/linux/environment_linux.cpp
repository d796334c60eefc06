// The process's environment on Linux.
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "core/system/environment.h"
#include "core/system/file_system.h"
#include "mirabex/hal/text.h"

namespace mirabex::ui {
namespace {

// Answers from the live process on each call and caches nothing. A failed lookup comes back as an
// empty optional or a fallback, not as an error.
class LinuxEnvironment final : public Environment {
public:
    std::optional<std::string> variable(std::string_view name) const override {
        // getenv needs a terminated string, which a view does not promise, hence the copy.
        const char* value = std::getenv(std::string(name).c_str());
        // A value that is not UTF-8 is treated as unset, while an empty one is returned as an
        // empty string.
        if (value == nullptr || !text::is_valid_utf8(value)) return std::nullopt;
        return std::string(value);
    }
    std::chrono::system_clock::time_point now() const override { return std::chrono::system_clock::now(); }
    std::optional<std::filesystem::path> executable_path() const override {
        std::error_code error;
        auto path = std::filesystem::read_symlink("/proc/self/exe", error);
        if (error || path.empty()) return std::nullopt;
        return path;
    }
    std::filesystem::path working_folder() const override {
        std::error_code error;
        auto path = std::filesystem::current_path(error);
        // If the folder cannot be read, "." still works as a relative base.
        return error ? std::filesystem::path(".") : path;
    }
};

}  // namespace

const Environment& process_environment() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const LinuxEnvironment environment;
    return environment;
}

std::vector<std::string> process_arguments() {
    std::vector<std::string> arguments;
    // Arguments are NUL-terminated one after the other; the kernel caps their total size.
    auto raw = read_file("/proc/self/cmdline", std::size_t{4} << 20);
    // An unreadable list gives no arguments at all, not even the program name.
    if (!raw) return arguments;
    std::string_view rest(*raw);
    while (!rest.empty()) {
        const auto end = rest.find('\0');
        arguments.push_back(text::decode_utf8_lossy(rest.substr(0, end)));
        // A last piece without its NUL is still kept. Two NULs in a row yield an empty argument,
        // so positions stay right.
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return arguments;
}

}  // namespace mirabex::ui
