// The ownership rule on its own: who besides root and the trusted user could change a place, or
// have put an entry into a folder, and what someone may read or write.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

#include "mirabex/os/ownership.h"

namespace mirabex::os {

// Who someone else is, in a failure's message.
static void PrintTo(const Other& other, std::ostream* out) {
    // The index is the enumerator's numeric value, so these strings must stay in the order User,
    // Group, Everyone that Other::Kind gives them. The first two end in a space because an id
    // follows: a failure prints "user 1002" or "group 100".
    static const char* const kinds[] = {"user ", "group ", "everyone"};
    *out << kinds[static_cast<int>(other.kind)];
    // Everyone has no id to tell, so the placeholder 0 in kEveryone is kept out of the message.
    if (other.kind != Other::Kind::Everyone) *out << other.id;
}

namespace {

// The user the rule is told to trust beside root. These ids only ever go into stat structures
// filled in memory, so no such account has to exist on the machine.
constexpr uid_t kCaller = 1001;
// Neither root nor the trusted user: wherever a node belongs to this uid, its ownership alone can
// make the answer.
constexpr uid_t kThird = 1002;
// The group of every node unless a case says otherwise; kGroup + 1 stands for a group that is not
// the one asked about.
constexpr gid_t kGroup = 100;

// Builds the answer stat() would give, without touching a disk: nodes owned by root or by a third
// user can then be described by a test that runs with no rights at all.
struct stat node(mode_t type_and_mode, uid_t owner, gid_t group = kGroup) {
    // Zeroed first, so that fields not set below are the same in each run. That includes st_nlink:
    // a node made here has a link count of 0, which never counts as a second name; cases about
    // names use linked() instead.
    struct stat info {};
    // File type and permission bits share this field. In S_IFDIR | 01777 the leading octal 1 is
    // the sticky bit, followed by the owner's, the group's and everyone else's bits.
    info.st_mode = type_and_mode;
    info.st_uid = owner;
    info.st_gid = group;
    return info;
}

Other user(uid_t uid) { return {Other::Kind::User, uid}; }
Other group(gid_t gid) { return {Other::Kind::Group, gid}; }
// The 0 is not root's uid here: the kind is what tells everyone from a user.
const Other kEveryone{Other::Kind::Everyone, 0};

// Ownership decides before the mode does: a third user's sticky folder is theirs even where the
// sticky bit would excuse root's. Among the bits, the widest set is named, so 0777 gives everyone
// and not the group. A symbolic link's 0777 is ignored, as Linux does not use a link's own bits.
TEST(OwnershipRule, WhoElseCouldChangeANode) {
    struct Case {
        const char* name;
        struct stat node;
        // Shared lets a sticky folder pass although others may write it; Open does not. It matters
        // only to folders with the sticky bit: the file with 01666 is still everyone's under
        // Shared.
        Sticky sticky;
        // The expected answer; nullopt means nobody besides root and the trusted user.
        std::optional<Other> other;
    };
    // The same node can appear under both settings: root's 01777 folder gives nullopt under Shared
    // and everyone under Open. With 01770 the last three bits are empty, so Open names group 100
    // instead.
    const Case cases[] = {
        {"root's closed folder", node(S_IFDIR | 0755, 0), Sticky::Shared, std::nullopt},
        {"the caller's closed file", node(S_IFREG | 0644, kCaller), Sticky::Shared, std::nullopt},
        {"a third user's file", node(S_IFREG | 0600, kThird), Sticky::Shared, user(kThird)},
        {"a third user's link", node(S_IFLNK | 0777, kThird), Sticky::Shared, user(kThird)},
        {"root's link: its bits mean nothing", node(S_IFLNK | 0777, 0), Sticky::Shared, std::nullopt},
        {"root's file all may write", node(S_IFREG | 0646, 0), Sticky::Shared, kEveryone},
        {"root's file its group may write", node(S_IFREG | 0664, 0), Sticky::Shared, group(kGroup)},
        {"the caller's folder its group may write", node(S_IFDIR | 0775, kCaller), Sticky::Shared, group(kGroup)},
        {"a sticky folder all may write, passed through", node(S_IFDIR | 01777, 0), Sticky::Shared, std::nullopt},
        {"a sticky folder its group may write, passed through", node(S_IFDIR | 01775, 0), Sticky::Shared, std::nullopt},
        {"a sticky folder all may write, names taken from it", node(S_IFDIR | 01777, 0), Sticky::Open, kEveryone},
        {"a sticky folder its group may write, names taken from it", node(S_IFDIR | 01770, 0), Sticky::Open, group(kGroup)},
        {"a folder all may write without the sticky bit", node(S_IFDIR | 0777, 0), Sticky::Shared, kEveryone},
        {"a sticky file is no sticky folder", node(S_IFREG | 01666, 0), Sticky::Shared, kEveryone},
        {"a sticky folder of a third user", node(S_IFDIR | 01777, kThird), Sticky::Shared, user(kThird)},
    };
    // With kCaller trusted, owners 0 and 1001 both pass and only the bits are left to judge.
    // EXPECT lets the loop go on after a failure, so the case's name is needed to tell which row
    // failed.
    for (const Case& c : cases) EXPECT_EQ(other_writer(c.node, kCaller, c.sticky), c.other) << c.name;
    // Trusting only root, the caller's own is someone else's.
    EXPECT_EQ(other_writer(node(S_IFREG | 0644, kCaller), 0), user(kCaller));
}

// The folder is judged first: its foreign owner is the answer even for root's entry or a free
// name. Next come its write bits, and only in a sticky folder that others may write does the
// entry's owner decide, since there others cannot rename or remove what is not theirs.
TEST(OwnershipRule, WhoElseCouldHavePutAnEntryIntoAFolder) {
    struct Case {
        const char* name;
        struct stat folder;
        std::optional<struct stat> entry;  // nullopt: the name is free
        std::optional<Other> other;
    };
    // One entry shared by several rows, so that the folder alone makes the difference: nobody in a
    // closed folder, user 1002 in a sticky one that others may write.
    const auto third_link = node(S_IFLNK | 0777, kThird);
    // Compare 01775 with 0775: the sticky folder names user 1002, who owns the entry, while the
    // plain one can only name group 100. A free name in a sticky folder has no owner to blame and
    // gives nullopt.
    const Case cases[] = {
        {"root's closed folder", node(S_IFDIR | 0755, 0), third_link, std::nullopt},
        {"the caller's own folder", node(S_IFDIR | 0700, kCaller), third_link, std::nullopt},
        {"a third user's folder", node(S_IFDIR | 0755, kThird), node(S_IFREG | 0644, 0), user(kThird)},
        {"a third user's folder, a free name", node(S_IFDIR | 0755, kThird), std::nullopt, user(kThird)},
        {"a sticky folder all may write, a third user's entry", node(S_IFDIR | 01777, 0), third_link, user(kThird)},
        {"a sticky folder all may write, the caller's entry", node(S_IFDIR | 01777, 0), node(S_IFLNK | 0777, kCaller), std::nullopt},
        {"a sticky folder all may write, root's entry", node(S_IFDIR | 01777, 0), node(S_IFREG | 0644, 0), std::nullopt},
        {"a sticky folder all may write, a free name", node(S_IFDIR | 01777, 0), std::nullopt, std::nullopt},
        {"a sticky folder only its owner may write", node(S_IFDIR | 01755, 0), third_link, std::nullopt},
        {"a sticky folder its group may write", node(S_IFDIR | 01775, 0), third_link, user(kThird)},
        {"a folder all may write without the sticky bit", node(S_IFDIR | 0777, 0), node(S_IFREG | 0644, 0), kEveryone},
        {"a folder its group may write", node(S_IFDIR | 0775, 0), std::nullopt, group(kGroup)},
    };
    for (const Case& c : cases) {
        // A free name is passed as a null pointer; otherwise the pointer leads into the case
        // itself, which outlives the call. Link counts are 0 here, so the hard link rule stays out
        // of these answers.
        EXPECT_EQ(placed_by_other(c.folder, c.entry ? &*c.entry : nullptr, kCaller, HardLinks::Protected), c.other)
            << c.name;
    }
}

// A hard link names anyone's file: in a folder others may write, whoever may write it could
// have made one, the owner of the file whatever. A folder has one name, its links counting its
// subfolders.
struct stat linked(mode_t type_and_mode, uid_t owner, nlink_t links, gid_t group = kGroup) {
    // node() leaves the link count at 0, so it is set afterwards; the rest of the entry is the
    // same as in the other tests.
    struct stat info = node(type_and_mode, owner, group);
    info.st_nlink = links;
    return info;
}

// A second name outweighs the entry's owner: a third user's file of two names in the sticky folder
// is everyone's, not user 1002's. It does not outweigh the folder: a foreign owner is still the
// answer, and a folder only root may write stays nobody else's.
TEST(OwnershipRule, ASecondNameInAFolderOthersMayWriteIsTheirs) {
    const struct stat sticky = node(S_IFDIR | 01777, 0);
    // Only its owner may write it, so each answer for it is user 1002, whatever the entry's type.
    const struct stat third_users = node(S_IFDIR | 0755, kThird);
    struct Case {
        const char* name;
        struct stat folder;
        struct stat entry;
        std::optional<Other> other;
    };
    // Root's fifo with two links gives everyone in 01777 and group 100 in 01775, but nobody once
    // its count is 1. The folder with 5 links must give nobody: its count comes from subfolders,
    // not from a second name.
    const Case cases[] = {
        {"sticky, root's fifo of two names", sticky, linked(S_IFIFO | 0600, 0, 2), kEveryone},
        {"sticky, root's character device of two names", sticky, linked(S_IFCHR | 0600, 0, 2), kEveryone},
        {"sticky, root's file of two names", sticky, linked(S_IFREG | 0600, 0, 2), kEveryone},
        {"sticky, the caller's file of three names", sticky, linked(S_IFREG | 0644, kCaller, 3), kEveryone},
        {"sticky, root's link of two names", sticky, linked(S_IFLNK | 0777, 0, 2), kEveryone},
        {"sticky its group may write, root's fifo of two names", node(S_IFDIR | 01775, 0), linked(S_IFIFO | 0600, 0, 2),
         group(kGroup)},
        // The folder's group made the name, whatever the file's own group.
        {"sticky its group may write, root's fifo of another group of two names", node(S_IFDIR | 01770, 0),
         linked(S_IFIFO | 0660, 0, 2, kGroup + 1), group(kGroup)},
        {"sticky, a third user's file of two names", sticky, linked(S_IFREG | 0600, kThird, 2), kEveryone},
        {"sticky, root's fifo of one name", sticky, linked(S_IFIFO | 0600, 0, 1), std::nullopt},
        {"sticky, root's folder with subfolders", sticky, linked(S_IFDIR | 0755, 0, 5), std::nullopt},
        {"sticky only root may write, root's file of two names", node(S_IFDIR | 01755, 0), linked(S_IFREG | 0600, 0, 2),
         std::nullopt},
        {"a third user's, root's fifo of two names", third_users, linked(S_IFIFO | 0600, 0, 2), user(kThird)},
        {"a third user's, root's character device of two names", third_users, linked(S_IFCHR | 0600, 0, 2), user(kThird)},
        {"a third user's, root's file of two names", third_users, linked(S_IFREG | 0600, 0, 2), user(kThird)},
        {"root's closed folder, root's file of two names", node(S_IFDIR | 0755, 0), linked(S_IFREG | 0600, 0, 2),
         std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(placed_by_other(c.folder, &c.entry, kCaller, HardLinks::Protected), c.other) << c.name;
    }
}

// Where the kernel lets anyone link any file they can reach, a name may be the one left of two:
// the file's owner renamed another file over the first, or removed it. In a sticky folder that
// others may write, every entry but a folder is then theirs, however many names it has and
// whoever owns it; the kernel's protection counts only names there are. A name replaced by a new
// file is only its owner's, at either setting.
TEST(OwnershipRule, WhereAnyoneMayLinkAnyFileEveryNameInASharedFolderIsTheirs) {
    const struct stat sticky = node(S_IFDIR | 01777, 0);
    // Others have no bits here, so a shared name is traced to group 100 and not to everyone, even
    // when the entry belongs to group 101.
    const struct stat team_sticky = node(S_IFDIR | 01770, 0);
    struct Case {
        const char* name;
        struct stat folder;
        std::optional<struct stat> entry;  // nullopt: the name is free
        // Expected when the kernel restricts hard links: a count of 1 leaves the decision to the
        // entry's owner, a higher one gives the name to whoever may write the folder.
        std::optional<Other> protected_links;
        // Expected when it does not: in a shared sticky folder the count and the owner no longer
        // clear an entry, unless it is a folder.
        std::optional<Other> unprotected_links;
        std::optional<Other> replaced;  // at either setting
    };
    // The third user's file of one name shows all three columns: user 1002 by its owner, everyone
    // once links are unprotected, and user 1002 again when the name is to be replaced. In the last
    // two rows the folder already decides, so the columns agree.
    const Case cases[] = {
        {"sticky, root's file of one name", sticky, linked(S_IFREG | 0600, 0, 1), std::nullopt, kEveryone,
         std::nullopt},
        {"sticky, root's file of two names", sticky, linked(S_IFREG | 0600, 0, 2), kEveryone, kEveryone,
         std::nullopt},
        {"sticky, root's fifo of one name", sticky, linked(S_IFIFO | 0600, 0, 1), std::nullopt, kEveryone,
         std::nullopt},
        {"sticky, the caller's link of one name", sticky, linked(S_IFLNK | 0777, kCaller, 1), std::nullopt, kEveryone,
         std::nullopt},
        {"sticky, a third user's file of one name", sticky, linked(S_IFREG | 0600, kThird, 1), user(kThird), kEveryone,
         user(kThird)},
        {"sticky, root's folder", sticky, linked(S_IFDIR | 0755, 0, 2), std::nullopt, std::nullopt, std::nullopt},
        {"sticky, a free name", sticky, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"sticky its group may write, root's file of another group of one name", team_sticky,
         linked(S_IFREG | 0600, 0, 1, kGroup + 1), std::nullopt, group(kGroup), std::nullopt},
        {"sticky only root may write, root's file of one name", node(S_IFDIR | 01755, 0), linked(S_IFREG | 0600, 0, 1),
         std::nullopt, std::nullopt, std::nullopt},
        {"root's closed folder, root's file of one name", node(S_IFDIR | 0755, 0), linked(S_IFREG | 0600, 0, 1),
         std::nullopt, std::nullopt, std::nullopt},
        {"root's closed folder, root's file of two names", node(S_IFDIR | 0755, 0), linked(S_IFREG | 0600, 0, 2),
         std::nullopt, std::nullopt, std::nullopt},
        {"a folder all may write without the sticky bit, root's file of one name", node(S_IFDIR | 0777, 0),
         linked(S_IFREG | 0600, 0, 1), kEveryone, kEveryone, kEveryone},
        {"a third user's folder, root's file of one name", node(S_IFDIR | 0755, kThird), linked(S_IFREG | 0600, 0, 1),
         user(kThird), user(kThird), user(kThird)},
    };
    for (const Case& c : cases) {
        const struct stat* entry = c.entry ? &*c.entry : nullptr;
        EXPECT_EQ(placed_by_other(c.folder, entry, kCaller, HardLinks::Protected), c.protected_links) << c.name;
        EXPECT_EQ(placed_by_other(c.folder, entry, kCaller, HardLinks::Unprotected), c.unprotected_links) << c.name;
        // Both settings are held to the one expected value, so a replacement that began to depend
        // on the link setting would fail here. Root's file of two names shows the difference in
        // use: everyone's by default, nobody else's when replaced.
        for (const HardLinks setting : {HardLinks::Protected, HardLinks::Unprotected}) {
            EXPECT_EQ(placed_by_other(c.folder, entry, kCaller, setting, EntryUse::Replace), c.replaced) << c.name;
        }
    }
}

// Whoever could have chosen the way reads a node by the bits that apply to them; where it is not
// known which (their groups), by every set that might.
TEST(OwnershipRule, WhatSomeoneCouldRead) {
    // Only one set of bits applies to a given user, the owner's before the group's before the
    // rest, so wider bits further down do not help: an owner facing 0044 is refused.
    struct Case {
        const char* name;
        Other who;
        struct stat node;
        bool may;
    };
    // A user's groups are unknown, so root's 0640 is refused (they may not be in the group) and so
    // is 0604 (they may be, and the group has no bits). A group meets the same doubt about the
    // owner: 0640 owned by user 1002 may be read, 0040 may not, since that owner could be the
    // member asking.
    const Case cases[] = {
        {"a user, their own private file", user(kThird), node(S_IFREG | 0600, kThird), true},
        {"a user, their own file they made unreadable", user(kThird), node(S_IFREG | 0044, kThird), false},
        {"a user, root's private file", user(kThird), node(S_IFREG | 0600, 0), false},
        {"a user, root's file all may read", user(kThird), node(S_IFREG | 0644, 0), true},
        {"a user, root's file its group may read", user(kThird), node(S_IFREG | 0640, 0), false},
        {"a user, root's file all but its group may read", user(kThird), node(S_IFREG | 0604, 0), false},
        {"a user, the caller's private file", user(kThird), node(S_IFREG | 0600, kCaller), false},
        {"a group, root's file of its own group", group(kGroup), node(S_IFREG | 0640, 0), true},
        {"a group, root's file of another group", group(kGroup), node(S_IFREG | 0640, 0, kGroup + 1), false},
        {"a group, a member's file they may read", group(kGroup), node(S_IFREG | 0640, kThird), true},
        {"a group, a member's file its owner may not read", group(kGroup), node(S_IFREG | 0040, kThird), false},
        {"everyone, root's file all may read", kEveryone, node(S_IFREG | 0644, 0), true},
        {"everyone, root's file its group may read", kEveryone, node(S_IFREG | 0640, 0), false},
        {"everyone, a user's file all may read", kEveryone, node(S_IFREG | 0644, kThird), true},
        {"everyone, a user's file its owner may not read", kEveryone, node(S_IFREG | 0044, kThird), false},
        {"everyone, root's folder all may list", kEveryone, node(S_IFDIR | 0755, 0), true},
        {"everyone, root's folder all may only pass", kEveryone, node(S_IFDIR | 0711, 0), false},
    };
    for (const Case& c : cases) EXPECT_EQ(may_read(c.who, c.node), c.may) << c.name;
}

// Unlike reading, an owner may write whatever the bits say, as 0400 shows: the owner of a file can
// change its mode. For anyone else the bits decide, and an unknown group membership counts against
// a user.
TEST(OwnershipRule, WhatSomeoneMayWrite) {
    struct Case {
        const char* name;
        Other who;
        struct stat node;
        bool may;
    };
    // The same 0664 file is writable for group 100 but not for user 1002, whose groups are not
    // known. The sticky bit does not matter to this question: everyone may write a 01777 folder.
    const Case cases[] = {
        {"a user, their own closed file", user(kThird), node(S_IFREG | 0400, kThird), true},
        {"a user, root's file", user(kThird), node(S_IFREG | 0644, 0), false},
        {"a user, root's file all may write", user(kThird), node(S_IFCHR | 0666, 0), true},
        {"a user, root's file its group may write", user(kThird), node(S_IFREG | 0664, 0), false},
        {"a group, a file it may write", group(kGroup), node(S_IFREG | 0664, 0), true},
        {"a group, another group's file", group(kGroup), node(S_IFREG | 0664, 0, kGroup + 1), false},
        {"a group, its file it may only read", group(kGroup), node(S_IFREG | 0644, 0), false},
        {"everyone, a folder all may write", kEveryone, node(S_IFDIR | 01777, 0), true},
        {"everyone, a folder its group may write", kEveryone, node(S_IFDIR | 0775, 0), false},
    };
    // No trusted user is passed: the question is only what c.who may do, not whether that is
    // acceptable.
    for (const Case& c : cases) EXPECT_EQ(may_write(c.who, c.node), c.may) << c.name;
}

}  // namespace
}  // namespace mirabex::os
