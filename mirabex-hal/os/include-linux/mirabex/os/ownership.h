// The ownership rule: who, besides root and the one user trusted with a place, could have put
// it there or could change it. Written once; each caller states only what it trusts.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>

namespace mirabex::os {

// Someone other than root and the trusted user.
struct Other {
    enum class Kind : std::uint8_t { User, Group, Everyone };
    Kind kind = Kind::Everyone;
    std::uint32_t id = 0;  // the uid of User, the gid of Group
    friend bool operator==(const Other&, const Other&) = default;
};

// What a sticky folder that others may write counts as.
enum class Sticky : std::uint8_t {
    Shared,  // a way through: its writers may change only their own entries, each looked at
    Open,    // a place names are taken from (programs, a tree read whole): anyone may add one
};

// Who besides root and `trusted` could change `node` itself: its owner when it is neither, else
// whoever else may write it (everyone, or its group). A link has no permissions of its own: only
// its owner counts.
std::optional<Other> other_writer(const struct stat& node, uid_t trusted, Sticky sticky = Sticky::Shared);

// Of whose files the kernel lets someone make a hard link (fs.protected_hardlinks): only of
// those they could read and write themselves (Protected: the setting 1), or of any file they
// can reach (Unprotected: any other setting, or one that could not be read).
enum class HardLinks : std::uint8_t { Protected, Unprotected };

// What the caller does with an entry it found: takes what the name holds (follows it, reads it,
// writes into it where it is), or puts a new file in its place, renamed over the name, which
// nothing of the old one reaches.
enum class EntryUse : std::uint8_t { Through, Replace };

// Who besides root and `trusted` could have put `entry` into `folder`, or could take its name
// while it is free (`entry` null): whoever could change the folder, and in a sticky folder that
// others may write, the entry's own owner, or, for an entry used Through its name, those others
// when the entry is not a folder and has more than one name (a hard link is made by whoever may
// write the folder, of anyone's file), or is not a folder at all where `hard_links` is
// Unprotected: a second name outlives the first, and once the file's owner renames another file
// over the first name or removes it, the one left has a single link and the owner's name on it.
// A name that is replaced leads whoever made it nowhere, however many names its file has.
std::optional<Other> placed_by_other(const struct stat& folder, const struct stat* entry, uid_t trusted,
                                     HardLinks hard_links, EntryUse use = EntryUse::Through);

// Whether `who` could read `node` themselves, by its permission bits: a user by the owner's
// bits when it is theirs, else by both the group's and everyone's (which of the two applies
// depends on groups not known here); a group by the group's bits when it is the node's and by
// both otherwise; everyone by both. A group or everyone counts the node's owner among them,
// unless that is root. What a privileged caller reads where they could have led it may reach
// them, in its output or its errors.
bool may_read(const Other& who, const struct stat& node);

// Whether `who` may write `node` itself: a user what is theirs, a group what its group may
// write, and each of them what all may write. Where they could have led a privileged caller,
// it may write only what they could have written themselves.
bool may_write(const Other& who, const struct stat& node);

}  // namespace mirabex::os
