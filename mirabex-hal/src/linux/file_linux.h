// Small file helpers for the Linux backend: an owned descriptor, whole files read with a size cap
// and written whole, a file reopened through its descriptor; errno on failure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mirabex/hal/result.h"

namespace mirabex::hal::linux_backend {

// A descriptor closed when it goes.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    explicit operator bool() const { return valid(); }
    // Gives the descriptor up to the caller, who closes it.
    int release() { return std::exchange(fd_, -1); }
    // Closes now; the close's own errno, 0 when it went well.
    int close();

private:
    void reset();

    int fd_ = -1;
};

// The whole file, at most `limit` bytes (more is an EFBIG failure); the error is an errno.
Result<std::vector<std::uint8_t>, int> read_file_bytes(const std::string& path, std::size_t limit);
Result<std::string, int> read_file_text(const std::string& path, std::size_t limit = 1 << 20);

// Writes every byte, through short writes and interruptions; false with errno set otherwise.
bool write_whole(int fd, std::string_view bytes);

// Opens, with `flags`, the very file that `place` (an O_PATH descriptor) stands for: its name
// is not looked up again, so nothing put in its place since is opened instead. -1 and errno on
// failure. Needs /proc, as the kernel offers no other way to turn such a descriptor into one
// that reads or writes.
int reopen_descriptor(int place, int flags);

}  // namespace mirabex::hal::linux_backend
