// A user of the test's own for the real program: home, configuration and runtime folders in
// the process environment, so that the program and a later start of its binary both find them,
// and nothing of the real user's is read or written.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mirabex::ui::testing {

class OwnUserTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = std::filesystem::temp_directory_path() / ("mirabex-program-" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(home());
        std::filesystem::create_directories(runtime());
        ::chmod(runtime().c_str(), 0700);
        for (const char* name : kChanged) {
            const char* value = std::getenv(name);
            kept_.emplace_back(name, value == nullptr ? std::nullopt : std::optional<std::string>(value));
        }
        ::setenv("HOME", home().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home() / ".config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", runtime().c_str(), 1);
        ::unsetenv("APPDATA");
        ::unsetenv("MIRABEX_LANG");
    }
    // The tests after this one find the environment they had before it, not folders that are
    // gone, which whatever they write would make again.
    void TearDown() override {
        for (const auto& [name, value] : kept_) {
            if (value) {
                ::setenv(name, value->c_str(), 1);
            } else {
                ::unsetenv(name);
            }
        }
        kept_.clear();
        std::filesystem::remove_all(root);
    }

    std::filesystem::path home() const { return root / "home"; }
    std::filesystem::path runtime() const { return root / "run"; }

    std::filesystem::path root;

private:
    static constexpr const char* kChanged[] = {"HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "APPDATA", "MIRABEX_LANG"};
    std::vector<std::pair<const char*, std::optional<std::string>>> kept_;
};

}  // namespace mirabex::ui::testing
