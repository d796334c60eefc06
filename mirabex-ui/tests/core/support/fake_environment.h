// An environment for core tests: chosen variables, a fixed clock, a chosen executable and
// working folder. Nothing of the real process leaks in.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/system/environment.h"
#include "mirabex/hal/utf8_path.h"

namespace mirabex::ui::fakes {

class FakeEnvironment final : public Environment {
public:
    std::map<std::string, std::string, std::less<>> variables;
    std::chrono::system_clock::time_point clock{};
    std::optional<std::filesystem::path> executable;
    std::filesystem::path working{"."};

    FakeEnvironment() = default;
    // The configuration folder inside `root` (as APPDATA).
    explicit FakeEnvironment(const std::filesystem::path& root) { variables["APPDATA"] = path_to_utf8(root); }

    FakeEnvironment& at_unix_seconds(long long seconds) {
        clock = std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
        return *this;
    }

    std::optional<std::string> variable(std::string_view name) const override {
        const auto found = variables.find(name);
        if (found == variables.end()) return std::nullopt;
        return found->second;
    }
    std::chrono::system_clock::time_point now() const override { return clock; }
    std::optional<std::filesystem::path> executable_path() const override { return executable; }
    std::filesystem::path working_folder() const override { return working; }
};

}  // namespace mirabex::ui::fakes
