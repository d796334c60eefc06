// A machine whose facts a test knows without asking the backend: on Linux a laptop-like root of
// the test's own that the native provider reads while this lives; on Windows the system's own
// answers, read here directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace mirabex::testing {

struct KnownFacts {
    std::uint64_t total_memory_bytes = 0;
    std::size_t logical_processors = 0;
    std::optional<bool> battery_present;
};

class KnownMachine {
public:
    KnownMachine();
    ~KnownMachine();
    KnownMachine(const KnownMachine&) = delete;
    KnownMachine& operator=(const KnownMachine&) = delete;

    const KnownFacts& facts() const { return facts_; }

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    KnownFacts facts_;
};

}  // namespace mirabex::testing
