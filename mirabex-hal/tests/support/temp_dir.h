// A temporary folder removed with everything in it at the end of the test.
#pragma once

#include <filesystem>
#include <random>
#include <string>

namespace mirabex::testing {

class TempDir {
public:
    TempDir() : TempDir(std::filesystem::temp_directory_path()) {}
    // In `base` rather than the temporary folder, for a test whose place matters.
    explicit TempDir(const std::filesystem::path& base) {
        std::random_device random;
        for (;;) {
            path_ = base / ("mirabex-test-" + std::to_string(random()));
            if (std::filesystem::create_directory(path_)) break;
        }
        // Open to every user for entering and reading, whatever the umask: the tests hand what
        // they make here to the users they switch to. A test that wants it closed says so.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                                std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                                std::filesystem::perms::others_exec);
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string path() const { return path_.string(); }
    std::filesystem::path fs_path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace mirabex::testing
