// Runs the instance_holder helper as a first instance in the background and waits until it
// holds the lock, so that a test can start a later instance against it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "mirabex/hal/process.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "support/test_programs.h"

namespace mirabex::ui::testing_programs {

// A name of its own per test, so that tests running side by side never meet.
inline std::string unique_instance_name() {
    std::random_device random;
    return "Mirabex.Test." + std::to_string(random()) + std::to_string(random());
}

class InstanceHolder {
public:
    InstanceHolder(const std::filesystem::path& folder, std::string name) : folder_(folder), name_(std::move(name)) {
        const auto ready = ready_dir_.fs_path() / "ready";
        thread_ = std::thread([this, ready] {
            run_ = hal::run_program_captured(testing_programs::name("instance_holder"),
                                             {"hold", folder_.string(), name_, ready.string()}, options());
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!std::filesystem::exists(ready) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ready_ = std::filesystem::exists(ready);
    }
    ~InstanceHolder() {
        if (thread_.joinable()) thread_.join();
    }

    bool ready() const { return ready_; }

    // A later start against the holder, with its wall time.
    Result<hal::ProgramOutput, hal::ProgramError> ask(std::chrono::milliseconds* took = nullptr) const {
        const auto start = std::chrono::steady_clock::now();
        auto run = hal::run_program_captured(testing_programs::name("instance_holder"), {"ask", folder_.string(), name_},
                                             options());
        if (took != nullptr) {
            *took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        }
        return run;
    }

    // Waits for the holder to end: what it printed and its status.
    const std::optional<Result<hal::ProgramOutput, hal::ProgramError>>& finish() {
        if (thread_.joinable()) thread_.join();
        return run_;
    }

private:
    static hal::ProgramOptions options() {
        return {.timeout = std::chrono::seconds(40), .folders = testing::test_programs_lookup()};
    }

    std::filesystem::path folder_;
    std::string name_;
    testing::TempDir ready_dir_;
    bool ready_ = false;
    std::optional<Result<hal::ProgramOutput, hal::ProgramError>> run_;
    std::thread thread_;
};

}  // namespace mirabex::ui::testing_programs
