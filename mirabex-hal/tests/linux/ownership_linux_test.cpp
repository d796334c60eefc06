// The ownership rule on its own: who besides root and the trusted user could change a place, or
// have put an entry into a folder, and what someone may write.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <optional>

#include "mirabex/os/ownership.h"

namespace mirabex::os {
namespace {

constexpr uid_t kCaller = 1001;
constexpr uid_t kThird = 1002;
constexpr gid_t kGroup = 100;

struct stat node(mode_t type_and_mode, uid_t owner, gid_t group = kGroup) {
    struct stat info {};
    info.st_mode = type_and_mode;
    info.st_uid = owner;
    info.st_gid = group;
    return info;
}

Other user(uid_t uid) { return {Other::Kind::User, uid}; }
Other group(gid_t gid) { return {Other::Kind::Group, gid}; }
const Other kEveryone{Other::Kind::Everyone, 0};

TEST(OwnershipRule, WhoElseCouldChangeANode) {
    struct Case {
        const char* name;
        struct stat node;
        Sticky sticky;
        std::optional<Other> other;
    };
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
    for (const Case& c : cases) EXPECT_EQ(other_writer(c.node, kCaller, c.sticky), c.other) << c.name;
    // Trusting only root, the caller's own is someone else's.
    EXPECT_EQ(other_writer(node(S_IFREG | 0644, kCaller), 0), user(kCaller));
}

TEST(OwnershipRule, WhoElseCouldHavePutAnEntryIntoAFolder) {
    struct Case {
        const char* name;
        struct stat folder;
        std::optional<struct stat> entry;  // nullopt: the name is free
        std::optional<Other> other;
    };
    const auto third_link = node(S_IFLNK | 0777, kThird);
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
        EXPECT_EQ(placed_by_other(c.folder, c.entry ? &*c.entry : nullptr, kCaller), c.other) << c.name;
    }
}

TEST(OwnershipRule, WhatSomeoneMayWrite) {
    struct Case {
        const char* name;
        Other who;
        struct stat node;
        bool may;
    };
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
    for (const Case& c : cases) EXPECT_EQ(may_write(c.who, c.node), c.may) << c.name;
}

}  // namespace
}  // namespace mirabex::os
