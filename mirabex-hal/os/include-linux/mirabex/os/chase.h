// The descriptor walker: a path is walked one name at a time, each opened in the folder reached
// so far without following it, so that every check is made on what is then used, and what the
// flags allow a link to do is decided on the descriptor of the link itself (systemd's chase()
// is the model). Callers state their policy in the flags and by what they trust.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mirabex/hal/result.h"
#include "mirabex/os/ownership.h"
#include "mirabex/os/unique_fd.h"

namespace mirabex::os {

enum ChaseFlags : unsigned {
    // A link as the last name is the result itself, not followed.
    CHASE_NOFOLLOW = 1u << 0,
    // Any link on the way is refused (Link).
    CHASE_NO_LINKS = 1u << 1,
    // Every part of the way (each folder, each link, the last name) passes the ownership rule:
    // no one but root or the trusted user could change it (Untrusted).
    CHASE_TRUSTED = 1u << 2,
    // A link is followed only when no one but root or the trusted user could have put it where
    // it is (Untrusted); folders are passed through whoever owns them.
    CHASE_TRUSTED_LINKS = 1u << 3,
    // Once someone else could have chosen the way (they may write a folder on it, or own an
    // entry of a sticky folder on it, or could have given a file there a second name, which
    // outlives the first where the kernel lets anyone link any file), every folder it then
    // enters, an absolute link's "/" included, and what it ends on must be theirs to write
    // (Unsafe): a privileged caller is never led where they could not go themselves. A plain
    // file it ends on, unless under CHASE_READ, is one the caller replaces by a new file renamed
    // over its name: who could have given that file a second name there led it nowhere.
    CHASE_SAFE = 1u << 4,
    // The kernel's rules for sticky folders that all may write (fs.protected_symlinks and
    // fs.protected_fifos), whatever their settings: a link there is followed, and a fifo as the
    // last name taken, only when it is the trusted user's or the folder owner's (Protected).
    CHASE_PROTECTED = 1u << 5,
    // The last name may be free: the result is then its folder, with no entry.
    CHASE_NONEXISTENT = 1u << 6,
    // A name of the process's own /proc/<pid>/fd folder (as /dev/stdout, /dev/stderr and
    // /proc/self/fd/N lead to) is the caller's own descriptor: its number is the result, not the
    // link's text (which names no file for a pipe: "pipe:[N]").
    CHASE_OWN_FDS = 1u << 7,
    // With CHASE_SAFE, what the walk ends on is to be read, not written: it is taken only when
    // everyone who could have chosen the way could read it themselves (Unsafe), since what a
    // privileged caller reads may show in its output or its errors. Their folders on the way
    // are still theirs to write.
    CHASE_READ = 1u << 8,
};

struct ChaseOptions {
    unsigned flags = 0;
    // Trusted besides root (the ownership rule, CHASE_PROTECTED); the effective user by default.
    std::optional<uid_t> trusted;
    // How many links a walk follows, as the kernel does.
    int max_links = 40;
    // Under CHASE_SAFE, what the kernel lets others link (fs.protected_hardlinks); read from
    // /proc at the start of the walk when not given. Other walks count a second name only while
    // the file still has two.
    std::optional<HardLinks> hard_links;
};

// Where a walk ended.
struct Chased {
    UniqueFd folder;            // O_PATH: the folder that holds `name`
    struct stat folder_info{};
    std::string name;           // the last name; empty when the walk ended on a folder ("/", "..")
    UniqueFd entry;             // O_PATH: what the name holds, not followed when it is a link left
                                // by CHASE_NOFOLLOW; not valid when the name is free
    struct stat info{};         // its status, when valid
    std::string shown;          // the path as walked, for messages
    int links = 0;              // how many links were followed
    int descriptor = -1;        // CHASE_OWN_FDS: the caller's own descriptor the path names
    std::vector<Other> led_by;  // CHASE_SAFE: who else could have chosen the way
};

struct ChaseError {
    enum class Kind : std::uint8_t {
        System,     // `code` is the errno met at `at`
        Link,       // CHASE_NO_LINKS: `at` is a link
        Untrusted,  // CHASE_TRUSTED, CHASE_TRUSTED_LINKS: `other` could change `at`, or have put it there
        Protected,  // CHASE_PROTECTED: `at`, a link or a fifo of user `other`, lies in a sticky folder all may write
        Unsafe,     // CHASE_SAFE: `other` could have led the walk to `at`, which they may not write
                    // (nor read, under CHASE_READ)
    };
    Kind kind = Kind::System;
    int code = 0;
    std::string at;
    Other other{};
    mode_t type = 0;    // the S_IFMT bits of what `at` is, when it was reached
    bool read = false;  // Unsafe: `at` is what the walk ended on under CHASE_READ, which `other`
                        // may not read (else a place on the way, or the end, they may not write)
};

// fs.protected_hardlinks as it is now, as a privileged walk takes it at its start: a setting
// that cannot be read lets anyone link anything.
HardLinks kernel_hard_links();

// Walks `path` (absolute, or relative to the working folder) as the kernel would, links
// included, under `options`.
Result<Chased, ChaseError> chase(std::string_view path, const ChaseOptions& options);

// The same from the open folder `start`, shown in messages as `start_shown`; an absolute path
// (or link) goes from "/" all the same.
Result<Chased, ChaseError> chase_at(int start, std::string_view start_shown, std::string_view path,
                                    const ChaseOptions& options);

}  // namespace mirabex::os
