// The ownership rule.
#include "mirabex/os/ownership.h"

namespace mirabex::os {

namespace {

bool sticky_folder(const struct stat& node) { return S_ISDIR(node.st_mode) && (node.st_mode & S_ISVTX) != 0; }

bool trusted_owner(const struct stat& node, uid_t trusted) { return node.st_uid == 0 || node.st_uid == trusted; }

}  // namespace

std::optional<Other> other_writer(const struct stat& node, uid_t trusted, Sticky sticky) {
    if (!trusted_owner(node, trusted)) return Other{Other::Kind::User, node.st_uid};
    if (S_ISLNK(node.st_mode)) return std::nullopt;
    if (sticky == Sticky::Shared && sticky_folder(node)) return std::nullopt;
    if ((node.st_mode & S_IWOTH) != 0) return Other{Other::Kind::Everyone, 0};
    if ((node.st_mode & S_IWGRP) != 0) return Other{Other::Kind::Group, node.st_gid};
    return std::nullopt;
}

std::optional<Other> placed_by_other(const struct stat& folder, const struct stat* entry, uid_t trusted,
                                     HardLinks hard_links, EntryUse use) {
    if (auto other = other_writer(folder, trusted, Sticky::Shared)) return other;
    if (entry == nullptr || !sticky_folder(folder) || (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0) return std::nullopt;
    // Its owner made the file, not this name of it: any of the folder's writers may have linked
    // it here, as the kernel lets them where fs.protected_hardlinks is off, whoever owns it. There,
    // a single name may be the one left of two. A folder has one name.
    if (use == EntryUse::Through && !S_ISDIR(entry->st_mode) &&
        (entry->st_nlink > 1 || hard_links == HardLinks::Unprotected)) {
        if ((folder.st_mode & S_IWOTH) != 0) return Other{Other::Kind::Everyone, 0};
        return Other{Other::Kind::Group, folder.st_gid};
    }
    // A sticky folder that others may write: anyone among them may have made the entry, and
    // no one but its owner and the folder's may rename or remove it.
    if (!trusted_owner(*entry, trusted)) return Other{Other::Kind::User, entry->st_uid};
    return std::nullopt;
}

bool may_read(const Other& who, const struct stat& node) {
    const bool owner = (node.st_mode & S_IRUSR) != 0;
    const bool group = (node.st_mode & S_IRGRP) != 0;
    const bool all = (node.st_mode & S_IROTH) != 0;
    if (who.kind == Other::Kind::User && node.st_uid == who.id) return owner;
    // Among a group or everyone may be the node's owner, who reads by the owner's bits.
    if (who.kind != Other::Kind::User && node.st_uid != 0 && !owner) return false;
    // The members of its own group read by the group's bits.
    if (who.kind == Other::Kind::Group && node.st_gid == who.id) return group;
    // Whether they are in its group is not known here: either bits may be the ones they read by.
    return group && all;
}

bool may_write(const Other& who, const struct stat& node) {
    if ((node.st_mode & S_IWOTH) != 0) return true;
    switch (who.kind) {
        case Other::Kind::User:
            return node.st_uid == who.id;
        case Other::Kind::Group:
            return node.st_gid == who.id && (node.st_mode & S_IWGRP) != 0;
        case Other::Kind::Everyone:
            break;
    }
    return false;
}

}  // namespace mirabex::os
