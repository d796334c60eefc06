// One mirabex-ui per user session. A later start hands over to the running instance, which
// comes to the front, and ends. Windows: the named mutex `Local\Mirabex.SingleInstance`, and
// the later start raises the running instance's window itself. Linux: an exclusive lock file
// in the user's runtime folder, and an activation message over a local socket beside it.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace mirabex::ui {

struct InstanceSettings {
    // The mutex's name after `Local\`; on Linux the lock file and the socket take it.
    std::string name = "Mirabex.SingleInstance";
    // The running instance's window: its title (Windows).
    std::string window_title = "Mirabex";
    // How long a later start looks for the running instance: 40 tries, 50 ms apart.
    int tries = 40;
    std::chrono::milliseconds pause{50};
    // Linux: the folder of the lock and the socket; empty for the user's runtime folder.
    std::filesystem::path runtime_folder;
};

class SingleInstanceGuard {
public:
    enum class Answer : std::uint8_t { FirstInstance, AnotherInstance };

    // Takes the instance lock, or hands over to the instance that holds it (after which the
    // caller ends with status 0). Never fails: without a lock the program runs unguarded.
    static SingleInstanceGuard acquire(const InstanceSettings& settings = {});

    SingleInstanceGuard(SingleInstanceGuard&&) noexcept;
    SingleInstanceGuard& operator=(SingleInstanceGuard&&) noexcept;
    // Releases the lock: the next start is the first instance again.
    ~SingleInstanceGuard();

    Answer answer() const noexcept { return answer_; }
    bool is_first_instance() const noexcept { return answer_ == Answer::FirstInstance; }
    // A first instance that holds the lock (false: it could not be taken, nothing guards it).
    bool guarded() const noexcept;

    // The handler for a later start asking this instance to show itself. Linux: it runs on
    // the guard's own thread (post it to the interface thread); a request that came before
    // the registration is delivered once at registration, on the caller's thread. Windows
    // never calls it: the later start raises the window itself.
    void on_activate(std::function<void()> handler);

    struct State;  // the platform's own

private:
    SingleInstanceGuard(Answer answer, std::unique_ptr<State> state) noexcept;

    Answer answer_;
    std::unique_ptr<State> state_;
};

}  // namespace mirabex::ui
