// The primitives behind the program's own files on Linux, each on a name inside an open folder
// (or AT_FDCWD and a whole path): the path functions and the own folder share them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "core/io_error.h"

namespace mirabex::ui::linux_port {

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            close();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { close(); }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }
    // 0, or the error the close of a written file reported.
    int close();

private:
    int fd_ = -1;
};

// Writes `contents` whole into a new temporary file beside `name`, flushed to the disk, then
// renamed over `name`. The old file's mode is kept only when it is a file of this user's own,
// and never its set-user and set-group bits; a link in `name`'s place is replaced, not followed.
IoStatus replace_at(int folder, const std::string& name, std::string_view contents);

// Appends `bytes` with one write, creating the file when missing and never truncating. With
// `no_link`, a link in `name`'s place fails with ELOOP.
IoStatus append_at(int folder, const std::string& name, std::string_view bytes, bool no_link);

// The whole content of the regular file `name`; more than `limit` bytes is an error. With
// `no_link`, a link in `name`'s place fails with ELOOP.
IoResult<std::string> read_at(int folder, const std::string& name, std::size_t limit, bool no_link);

}  // namespace mirabex::ui::linux_port
