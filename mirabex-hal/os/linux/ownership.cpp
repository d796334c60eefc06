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

std::optional<Other> placed_by_other(const struct stat& folder, const struct stat* entry, uid_t trusted) {
    if (auto other = other_writer(folder, trusted, Sticky::Shared)) return other;
    // A sticky folder that others may write: anyone among them may have made the entry, and
    // no one but its owner and the folder's may rename or remove it.
    if (entry != nullptr && sticky_folder(folder) && (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0 &&
        !trusted_owner(*entry, trusted)) {
        return Other{Other::Kind::User, entry->st_uid};
    }
    return std::nullopt;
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
