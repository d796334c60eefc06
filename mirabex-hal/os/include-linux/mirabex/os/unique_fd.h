// The one owned descriptor of every component: one close, one rule for what holds no descriptor.
#pragma once

#include <utility>

namespace mirabex::os {

// A descriptor closed when it goes. Any negative value is no descriptor (what a failed open
// returns), held as -1.
class UniqueFd {
public:
    UniqueFd() noexcept = default;
    explicit UniqueFd(int fd) noexcept : fd_(fd < 0 ? -1 : fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const noexcept { return fd_; }
    bool valid() const noexcept { return fd_ >= 0; }
    explicit operator bool() const noexcept { return valid(); }
    // Gives the descriptor up to the caller, who closes it.
    int release() noexcept { return std::exchange(fd_, -1); }
    // Closes what it holds (its error is lost: use close() where it matters) and takes `fd`.
    void reset(int fd = -1) noexcept;
    // Closes now: 0, or the close's own error, such as a written file's delayed write error.
    // EINTR counts as closed: Linux frees the descriptor whatever close reports.
    int close() noexcept;

private:
    int fd_ = -1;
};

}  // namespace mirabex::os
