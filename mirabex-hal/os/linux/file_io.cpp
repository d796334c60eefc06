// Whole-file reads and writes on descriptors.
#include "mirabex/os/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <random>

#include "mirabex/os/chase.h"

namespace mirabex::os {

int write_all(int fd, std::string_view bytes, std::optional<std::chrono::milliseconds> timeout) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + timeout.value_or(std::chrono::milliseconds(0));
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n == 0) return EIO;
        if (errno == EINTR) continue;
        if (errno != EAGAIN) return errno;
        int wait = -1;
        if (timeout) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return ETIMEDOUT;
            wait = static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), 60000));
        }
        // Until the reader takes some: the next write then says whether it went away.
        pollfd room{fd, POLLOUT, 0};
        if (::poll(&room, 1, wait) < 0 && errno != EINTR) return errno;
    }
    return 0;
}

UniqueFd reopen(int place, int flags) {
    char name[32];
    std::snprintf(name, sizeof name, "/proc/self/fd/%d", place);
    return UniqueFd(::open(name, flags | O_CLOEXEC));
}

Result<std::string, int> read_regular(int place, std::size_t limit) {
    struct stat info {};
    if (::fstat(place, &info) != 0) return fail(errno);
    if (S_ISDIR(info.st_mode)) return fail(EISDIR);
    if (!S_ISREG(info.st_mode)) return fail(EINVAL);
    // The file just looked at, whatever holds its name by now.
    const UniqueFd file = reopen(place, O_RDONLY | O_NOCTTY);
    if (!file) return fail(errno);
    std::string bytes;
    char chunk[16384];
    for (;;) {
        const ssize_t n = ::read(file.get(), chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errno);
        }
        if (n == 0) return bytes;
        if (bytes.size() + static_cast<std::size_t>(n) > limit) return fail(EFBIG);
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
}

Result<std::string, int> read_regular_at(int folder, const std::string& name, std::size_t limit, LastLink link) {
    // A descriptor that opens nothing: the type is known before the file is opened for reading.
    const int flags = O_PATH | O_CLOEXEC | (link == LastLink::Refuse ? O_NOFOLLOW : 0);
    const UniqueFd place(::openat(folder, name.c_str(), flags));
    if (!place) return fail(errno);
    if (link == LastLink::Refuse) {
        struct stat info {};
        if (::fstat(place.get(), &info) != 0) return fail(errno);
        if (S_ISLNK(info.st_mode)) return fail(ELOOP);
    }
    return read_regular(place.get(), limit);
}

mode_t current_umask() {
    static constexpr mode_t kUnknown = 077;
    auto status = read_regular_at(AT_FDCWD, "/proc/thread-self/status", 1 << 16);
    if (!status) return kUnknown;
    static constexpr std::string_view kField = "\nUmask:\t";
    const auto at = status->find(kField);
    if (at == std::string::npos) return kUnknown;
    const char* digits = status->data() + at + kField.size();
    const char* end = status->data() + status->size();
    unsigned mask = 0;
    const auto [after, error] = std::from_chars(digits, end, mask, 8);
    if (error != std::errc() || after == digits || after == end || *after != '\n' || mask > 0777) return kUnknown;
    return static_cast<mode_t>(mask);
}

namespace {

// The status of the folder that holds `name` in `folder`: `folder` itself, or, for a whole path
// given with AT_FDCWD, the folder its last name is in.
int folder_status(int folder, const std::string& name, struct stat& info) {
    const auto slash = name.rfind('/');
    const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
    return ::fstatat(folder, parent.c_str(), &info, 0);
}

// The mode the new file ends with, by the mode rule.
mode_t final_mode(int folder, const std::string& name, mode_t fresh_mode, std::optional<HardLinks> hard_links) {
    const mode_t fresh = fresh_mode & 07777 & ~current_umask();
    const uid_t caller = ::geteuid();
    struct stat old {}, place {};
    // A link's bits, 0777, are no file's.
    if (::fstatat(folder, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(old.st_mode)) return fresh;
    // Whoever could have made this name (a second one of any file of the caller's they could
    // link, kept once the first went) chose the mode it holds, which may then only narrow the
    // fresh one: the fresh mode there made root's private report one all may read wherever
    // anyone could have linked it, or once root kept a second name of it.
    const bool lends = S_ISREG(old.st_mode) && old.st_uid == caller && old.st_nlink == 1 &&
                       folder_status(folder, name, place) == 0 &&
                       !placed_by_other(place, &old, caller, hard_links ? *hard_links : kernel_hard_links());
    return (lends ? old.st_mode : old.st_mode & fresh) & 0777 & ~(S_IWGRP | S_IWOTH);
}

}  // namespace

int replace_at(int folder, const std::string& name, std::string_view bytes, mode_t fresh_mode,
               std::optional<HardLinks> hard_links) {
    static constexpr char kDigits[] = "0123456789abcdef";
    static constexpr std::size_t kNameMax = NAME_MAX;
    static constexpr std::size_t kSuffix = 5 + 16;  // ".tmp-" and the random digits
    std::random_device random;
    std::string temporary;
    UniqueFd file;
    for (int attempt = 0; attempt < 16 && !file; ++attempt) {
        // The name's own beginning, short enough that the suffix keeps it a valid name.
        temporary = name.substr(0, std::min<std::size_t>(name.size(), kNameMax - kSuffix)) + ".tmp-";
        for (int word = 0; word < 2; ++word) {
            for (std::uint32_t bits = random(), digit = 0; digit < 8; ++digit, bits >>= 4) temporary += kDigits[bits & 15];
        }
        // The caller's alone while it is written: whoever opened it meanwhile would keep reading
        // it, whatever mode it had by the end.
        file.reset(::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                            fresh_mode & (S_IRUSR | S_IWUSR)));
        if (!file && errno != EEXIST) return errno;
    }
    if (!file) return EEXIST;
    int error = write_all(file.get(), bytes);
    if (error == 0 && ::fchmod(file.get(), final_mode(folder, name, fresh_mode, hard_links)) != 0) error = errno;
    if (error == 0 && ::fsync(file.get()) != 0) error = errno;
    if (const int closed = file.close(); error == 0) error = closed;
    if (error == 0 && ::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) error = errno;
    if (error != 0) ::unlinkat(folder, temporary.c_str(), 0);
    return error;
}

Result<std::vector<std::string>, int> folder_names(int folder) {
    // Listing needs a descriptor opened for reading; the folder's own may be O_PATH.
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return fail(errno);
    DIR* listing = ::fdopendir(fd);
    if (listing == nullptr) {
        const int error = errno;
        ::close(fd);
        return fail(error);
    }
    std::vector<std::string> names;
    int error = 0;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(listing);
        if (entry == nullptr) {
            error = errno;
            break;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        names.emplace_back(entry->d_name);
    }
    ::closedir(listing);
    if (error != 0) return fail(error);
    return names;
}

}  // namespace mirabex::os
