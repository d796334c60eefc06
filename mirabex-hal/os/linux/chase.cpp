// The descriptor walker.
#include "mirabex/os/chase.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <deque>

namespace mirabex::os {

namespace {

std::deque<std::string> names_of(std::string_view path) {
    std::deque<std::string> names;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        if (!name.empty()) names.emplace_back(name);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return names;
}

std::string joined(const std::string& folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    std::string out = folder;
    if (out.back() != '/') out.push_back('/');
    out.append(name);
    return out;
}

bool all_digits(std::string_view text) {
    return !text.empty() && text.size() < 10 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The /proc/<pid>/fd folder of this process (or of one of its threads): its links are the
// process's own descriptors.
bool own_descriptor_folder(int folder) {
    struct statfs system {};
    if (::fstatfs(folder, &system) != 0 || system.f_type != PROC_SUPER_MAGIC) return false;
    char link[32];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", folder);
    char target[PATH_MAX];
    const ssize_t n = ::readlink(link, target, sizeof target);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof target) return false;
    const std::string_view where(target, static_cast<std::size_t>(n));
    const std::string process = "/proc/" + std::to_string(::getpid());
    if (where == process + "/fd") return true;
    const std::string tasks = process + "/task/";
    if (where.substr(0, tasks.size()) != tasks || where.size() < tasks.size() + 4) return false;
    const std::string_view rest = where.substr(tasks.size());
    return rest.substr(rest.size() - 3) == "/fd" && all_digits(rest.substr(0, rest.size() - 3));
}

bool shared_sticky(const struct stat& folder) {
    return (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
}

// Whether `user` could put another name in place of `entry` in `folder`, or write it in place.
bool may_change(const Other& who, const struct stat& folder, const struct stat& entry) {
    if (!S_ISREG(entry.st_mode)) return may_write(who, entry);
    // A regular file is replaced by a new one renamed over its name.
    if (!may_write(who, folder)) return false;
    if ((folder.st_mode & S_ISVTX) == 0) return true;
    return who.kind == Other::Kind::User && (entry.st_uid == who.id || folder.st_uid == who.id);
}

// Read once by each privileged walk, at its start: the setting may change at any time, as one
// of the whole host, and one read of /proc costs little beside the walk's own opens.
HardLinks hard_links_of(const ChaseOptions& options) {
    if (options.hard_links) return *options.hard_links;
    // A walk for no one but its caller takes nothing it could not reach itself.
    if ((options.flags & CHASE_SAFE) == 0) return HardLinks::Protected;
    return kernel_hard_links();
}

class Walk {
public:
    Walk(const ChaseOptions& options)
        : options_(options), trusted_(options.trusted.value_or(::geteuid())), hard_links_(hard_links_of(options)) {}

    Result<Chased, ChaseError> run(int start, std::string_view start_shown, std::string_view path) {
        if (path.empty()) return fail(system_error(ENOENT, std::string(start_shown)));
        std::deque<std::string> names = names_of(path);
        if (path.front() == '/') {
            if (auto error = enter_root("/")) return fail(std::move(*error));
        } else {
            folder_.reset(::openat(start, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
            shown_ = std::string(start_shown);
            if (!folder_ || ::fstat(folder_.get(), &folder_info_) != 0) return fail(system_error(errno, shown_));
            if (auto error = trusted(folder_info_, shown_)) return fail(std::move(*error));
        }
        while (!names.empty()) {
            const std::string name = std::move(names.front());
            names.pop_front();
            const bool last = names.empty();
            if (name == ".") continue;
            if (name == "..") {
                if (auto error = up()) return fail(std::move(*error));
                continue;
            }
            const std::string entry_shown = joined(shown_, name);
            UniqueFd entry(::openat(folder_.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
            if (!entry) {
                if (errno != ENOENT || !last || (options_.flags & CHASE_NONEXISTENT) == 0)
                    return fail(system_error(errno, entry_shown));
                // A free name: whoever may write the folder could take it.
                const auto taker = placed_by_other(folder_info_, nullptr, trusted_, hard_links_);
                if (auto error = lead(taker, folder_info_, shown_)) return fail(std::move(*error));
                return finish(name, UniqueFd(), {}, entry_shown);
            }
            struct stat info {};
            if (::fstat(entry.get(), &info) != 0) return fail(system_error(errno, entry_shown));
            // A file replaced by one renamed over its name is never written through it.
            const auto placer = placed_by_other(folder_info_, &info, trusted_, hard_links_,
                                                replaced(info) ? EntryUse::Replace : EntryUse::Through);

            if (S_ISLNK(info.st_mode) && !(last && (options_.flags & CHASE_NOFOLLOW) != 0)) {
                if ((options_.flags & CHASE_NO_LINKS) != 0) return fail(refusal(ChaseError::Kind::Link, entry_shown, {}, info));
                if (++links_ > options_.max_links) return fail(system_error(ELOOP, entry_shown));
                if (auto error = protect(info, entry_shown)) return fail(std::move(*error));
                if ((options_.flags & (CHASE_TRUSTED | CHASE_TRUSTED_LINKS)) != 0) {
                    auto other = other_writer(info, trusted_);
                    if (!other) other = placer;
                    if (other) return fail(refusal(ChaseError::Kind::Untrusted, entry_shown, *other, info));
                }
                if ((options_.flags & CHASE_OWN_FDS) != 0 && last && all_digits(name) &&
                    own_descriptor_folder(folder_.get())) {
                    Chased chased = finish(name, std::move(entry), info, entry_shown);
                    chased.descriptor = std::stoi(name);
                    return chased;
                }
                if ((options_.flags & CHASE_SAFE) != 0 && placer) add_leader(*placer);
                auto target = link_target(entry.get(), entry_shown);
                if (!target) return fail(std::move(target).error());
                std::deque<std::string> more = names_of(*target);
                names.insert(names.begin(), more.begin(), more.end());
                if (target->front() == '/') {
                    // Who led the walk here chose "/" as much as anything below it.
                    if (auto error = enter_root(entry_shown)) return fail(std::move(*error));
                }  // a relative one goes on from the folder that holds it
                continue;
            }

            if (last) {
                if (S_ISFIFO(info.st_mode)) {
                    if (auto error = protect(info, entry_shown)) return fail(std::move(*error));
                }
                if (auto error = trusted(info, entry_shown)) return fail(std::move(*error));
                if (placer && (options_.flags & CHASE_SAFE) != 0) add_leader(*placer);
                if (auto error = end_safe(info, entry_shown)) return fail(std::move(*error));
                return finish(name, std::move(entry), info, entry_shown);
            }

            if (!S_ISDIR(info.st_mode)) return fail(system_error(ENOTDIR, entry_shown));
            if (auto error = trusted(info, entry_shown)) return fail(std::move(*error));
            if (auto error = lead(placer, info, entry_shown)) return fail(std::move(*error));
            folder_ = std::move(entry);
            folder_info_ = info;
            shown_ = entry_shown;
        }
        // The walk ended on a folder itself: "/", a final "." or "..", a link to a folder's "/".
        UniqueFd self(::openat(folder_.get(), ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!self) return fail(system_error(errno, shown_));
        const struct stat info = folder_info_;
        const std::string shown = shown_;
        if (auto error = end_safe(info, shown)) return fail(std::move(*error));
        return finish("", std::move(self), info, shown);
    }

private:
    static ChaseError system_error(int code, std::string at) {
        ChaseError error;
        error.code = code;
        error.at = std::move(at);
        return error;
    }

    static ChaseError refusal(ChaseError::Kind kind, std::string at, Other other, const struct stat& info) {
        ChaseError error;
        error.kind = kind;
        error.at = std::move(at);
        error.other = other;
        error.type = info.st_mode & S_IFMT;
        return error;
    }

    // A plain file a walk for a write ends on (one ending on a plain file short of its last name
    // fails): under CHASE_SAFE the caller puts a new file in its place, renamed over the name.
    bool replaced(const struct stat& node) const {
        return (options_.flags & CHASE_READ) == 0 && S_ISREG(node.st_mode);
    }

    // CHASE_TRUSTED: the node passes the ownership rule.
    std::optional<ChaseError> trusted(const struct stat& node, const std::string& at) const {
        if ((options_.flags & CHASE_TRUSTED) == 0) return std::nullopt;
        if (auto other = other_writer(node, trusted_)) return refusal(ChaseError::Kind::Untrusted, at, *other, node);
        return std::nullopt;
    }

    // CHASE_PROTECTED: a link or fifo in a sticky folder that all may write is the trusted
    // user's or the folder owner's.
    std::optional<ChaseError> protect(const struct stat& node, const std::string& at) const {
        if ((options_.flags & CHASE_PROTECTED) == 0 || !shared_sticky(folder_info_)) return std::nullopt;
        if (node.st_uid == trusted_ || node.st_uid == folder_info_.st_uid) return std::nullopt;
        return refusal(ChaseError::Kind::Protected, at, Other{Other::Kind::User, node.st_uid}, node);
    }

    void add_leader(const Other& other) {
        if (std::find(led_by_.begin(), led_by_.end(), other) == led_by_.end()) led_by_.push_back(other);
    }

    // CHASE_SAFE: `placer` joins those who could have chosen the way, and `node`, entered
    // next, must be one all of them may write.
    std::optional<ChaseError> lead(const std::optional<Other>& placer, const struct stat& node, const std::string& at) {
        if ((options_.flags & CHASE_SAFE) == 0) return std::nullopt;
        if (placer) add_leader(*placer);
        for (const Other& leader : led_by_) {
            if (!may_write(leader, node)) return refusal(ChaseError::Kind::Unsafe, at, leader, node);
        }
        return std::nullopt;
    }

    // CHASE_SAFE: what the walk ends on is one that all who could have chosen the way may change
    // (the folders it entered they may already write), or read under CHASE_READ.
    std::optional<ChaseError> end_safe(const struct stat& node, const std::string& at) const {
        if ((options_.flags & CHASE_SAFE) == 0) return std::nullopt;
        const bool reading = (options_.flags & CHASE_READ) != 0;
        for (const Other& leader : led_by_) {
            if (reading ? !may_read(leader, node) : !may_change(leader, folder_info_, node)) {
                ChaseError error = refusal(ChaseError::Kind::Unsafe, at, leader, node);
                error.read = reading;
                return error;
            }
        }
        return std::nullopt;
    }

    // Goes on from "/", as the start of an absolute path or link `at`.
    std::optional<ChaseError> enter_root(const std::string& at) {
        folder_.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!folder_ || ::fstat(folder_.get(), &folder_info_) != 0) return system_error(errno, "/");
        shown_ = "/";
        if (auto error = trusted(folder_info_, "/")) return error;
        return lead(std::nullopt, folder_info_, at);
    }

    // "..": the parent of the folder actually reached, which someone may have moved it under.
    std::optional<ChaseError> up() {
        UniqueFd parent(::openat(folder_.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat info {};
        const std::string at = joined(shown_, "..");
        if (!parent || ::fstat(parent.get(), &info) != 0) return system_error(errno, at);
        if (auto error = trusted(info, at)) return error;
        if (auto error = lead(placed_by_other(info, &folder_info_, trusted_, hard_links_), info, at)) return error;
        folder_ = std::move(parent);
        folder_info_ = info;
        shown_ = at;
        return std::nullopt;
    }

    static Result<std::string, ChaseError> link_target(int link, const std::string& at) {
        std::string target(PATH_MAX, '\0');
        // An empty name reads the link that the descriptor itself stands for.
        const ssize_t n = ::readlinkat(link, "", target.data(), target.size());
        if (n < 0) return fail(system_error(errno, at));
        if (n == 0) return fail(system_error(ENOENT, at));
        if (static_cast<std::size_t>(n) >= target.size()) return fail(system_error(ENAMETOOLONG, at));
        target.resize(static_cast<std::size_t>(n));
        return target;
    }

    Chased finish(std::string name, UniqueFd entry, const struct stat& info, std::string shown) {
        Chased chased;
        chased.folder = std::move(folder_);
        chased.folder_info = folder_info_;
        chased.name = std::move(name);
        chased.entry = std::move(entry);
        chased.info = info;
        chased.shown = std::move(shown);
        chased.links = links_;
        chased.led_by = led_by_;
        return chased;
    }

    const ChaseOptions& options_;
    uid_t trusted_;
    HardLinks hard_links_;
    UniqueFd folder_;
    struct stat folder_info_ {};
    std::string shown_;
    int links_ = 0;
    std::vector<Other> led_by_;
};

}  // namespace

HardLinks kernel_hard_links() {
    const UniqueFd setting(::open("/proc/sys/fs/protected_hardlinks", O_RDONLY | O_NOCTTY | O_CLOEXEC));
    if (!setting) return HardLinks::Unprotected;
    char value[8];
    const ssize_t n = ::read(setting.get(), value, sizeof value);
    const std::string_view text(value, n > 0 ? static_cast<std::size_t>(n) : 0);
    return text == "1\n" || text == "1" ? HardLinks::Protected : HardLinks::Unprotected;
}

Result<Chased, ChaseError> chase_at(int start, std::string_view start_shown, std::string_view path,
                                    const ChaseOptions& options) {
    return Walk(options).run(start, start_shown, path);
}

Result<Chased, ChaseError> chase(std::string_view path, const ChaseOptions& options) {
    return chase_at(AT_FDCWD, "", path, options);
}

}  // namespace mirabex::os
