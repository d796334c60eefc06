// The descriptor walker on a tree of root's, nobody's and login users' entries: what each flag
// lets a link, a second name, a folder or a free name do, and where each walk ends.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "mirabex/os/chase.h"
#include "support/linux/unprivileged.h"
#include "support/temp_dir.h"

namespace mirabex::os {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
constexpr uid_t kLogin = 1001;
constexpr uid_t kOtherLogin = 1002;
constexpr gid_t kTeam = 1100;

// base/closed/secret (root's), base/nobody/ (nobody's own folder), base/shared/ (like /tmp),
// base/open/ (all may write, not sticky), base/sticky-closed/ (sticky, only root may write),
// base/team/ (its group may write), base/nobody/pub/ (root's, like /tmp, in nobody's folder).
// Root's own private and public files and fifo in the shared folder, of one name each.
// Second names of root's private file, its public one, its fifo and its device (as /dev/null) in
// nobody's folder and the shared one, and of nobody's diary and own.json in nobody/pub. A link of
// uid 1001's in nobody/pub back up to nobody's own.json.
class Walks : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs entries of root, nobody and login users";
        const fs::path& b = base_.fs_path();
        for (const char* folder : {"closed", "nobody", "nobody/dropbox", "nobody/pub", "shared", "open", "sticky-closed",
                                   "team", "logins/1001", "logins/1002"})
            fs::create_directories(b / folder);
        folder_mode("closed", 0755, 0);
        folder_mode("nobody", 0755, kNobody);
        folder_mode("nobody/dropbox", 0300, kNobody);
        folder_mode("nobody/pub", 01777, 0);
        folder_mode("shared", 01777, 0);
        folder_mode("open", 0777, 0);
        folder_mode("sticky-closed", 01755, 0);
        folder_mode("team", 0775, 0, kTeam);
        folder_mode("logins", 0755, 0);
        folder_mode("logins/1001", 0755, kLogin);
        folder_mode("logins/1002", 0755, kOtherLogin);
        file("closed/secret", 0);
        file("closed/private", 0, 0600);
        file("closed/public", 0);
        file("shared/own-private", 0, 0600);
        file("shared/own-public", 0);
        file("nobody/own.json", kNobody);
        file("nobody/diary", kNobody, 0600);
        file("open/plain", 0);
        file("team/ours", 0, 0640, kTeam);
        file("team/theirs", 0, 0640, kTeam + 1);
        file("logins/1001/notes", kLogin);
        file("logins/1001/private-notes", kLogin, 0600);
        file("logins/1002/diary", kOtherLogin, 0600);
        ASSERT_EQ(::mkfifo((b / "closed" / "fifo").c_str(), 0600), 0);
        ASSERT_EQ(::mkfifo((b / "shared" / "own-fifo").c_str(), 0600), 0);
        ASSERT_EQ(::mknod((b / "closed" / "device").c_str(), S_IFCHR | 0600, ::makedev(1, 3)), 0);
        for (const auto& [name, target] : std::map<std::string, std::string>{
                 {"shared/fifo", "closed/fifo"}, {"shared/device", "closed/device"}, {"shared/private", "closed/private"},
                 {"shared/public", "closed/public"}, {"nobody/fifo", "closed/fifo"}, {"nobody/private.toml", "closed/private"},
                 {"nobody/public.toml", "closed/public"}, {"logins/1001/from-1002", "logins/1002/diary"},
                 {"nobody/pub/diary", "nobody/diary"}, {"nobody/pub/own.json", "nobody/own.json"}}) {
            fs::create_hard_link(b / target, b / name);
        }
        const std::string secret = (b / "closed" / "secret").string();
        link("nobody/report.json", secret, kNobody);
        link("nobody/up", "../closed/secret", kNobody);
        link("nobody/mine", "own.json", kNobody);
        link("shared/planted", secret, kNobody);
        link("shared/roots", secret, 0);
        link("open/planted", secret, kNobody);
        link("sticky-closed/kept", secret, kNobody);
        link("closed/to-root", "/", 0);
        link("closed/here", ".", 0);
        link("logins/1002/to-notes", (b / "logins" / "1001" / "notes").string(), kOtherLogin);
        link("logins/1001/to-own", "notes", kLogin);
        link("nobody/pub/from-1001", "../own.json", kLogin);
        // A chain of 41 links, each to the one before: c1 leads to the secret.
        link("closed/c1", "secret", 0);
        for (int i = 2; i <= 41; ++i) link("closed/c" + std::to_string(i), "c" + std::to_string(i - 1), 0);
        for (const char* name : {"closed/secret", "closed/private", "closed/public", "closed/fifo", "closed/device",
                                 "shared/own-fifo", "shared/own-private", "shared/own-public", "nobody/own.json",
                                 "nobody/diary", "open/plain", "team/ours", "logins/1001/notes",
                                 "logins/1001/private-notes", "logins/1002/diary"})
            labels_[inode(b / name)] = name;
        labels_[inode(b / "closed")] = "closed";
        labels_[inode("/")] = "/";
    }

    void folder_mode(const char* name, mode_t mode, uid_t owner, std::optional<gid_t> group = std::nullopt) {
        const fs::path p = base_.fs_path() / name;
        ASSERT_EQ(::chown(p.c_str(), owner, group.value_or(owner)), 0);
        ASSERT_EQ(::chmod(p.c_str(), mode), 0);
    }
    void file(const std::string& name, uid_t owner, mode_t mode = 0644, std::optional<gid_t> group = std::nullopt) {
        const fs::path p = base_.fs_path() / name;
        std::ofstream(p) << name;
        ASSERT_EQ(::chown(p.c_str(), owner, group.value_or(owner)), 0);
        ASSERT_EQ(::chmod(p.c_str(), mode), 0);
    }
    void link(const std::string& name, const std::string& target, uid_t owner) {
        const fs::path p = base_.fs_path() / name;
        fs::create_symlink(target, p);
        ASSERT_EQ(::lchown(p.c_str(), owner, owner), 0);
    }
    static ino_t inode(const fs::path& p) {
        struct stat info {};
        return ::lstat(p.c_str(), &info) == 0 ? info.st_ino : 0;
    }
    static std::string who(const Other& other) {
        switch (other.kind) {
            case Other::Kind::User:
                return std::to_string(other.id);
            case Other::Kind::Group:
                return "group " + std::to_string(other.id);
            case Other::Kind::Everyone:
                break;
        }
        return "everyone";
    }
    std::string relative(const std::string& shown) const {
        const std::string prefix = base_.path() + "/";
        return shown.rfind(prefix, 0) == 0 ? shown.substr(prefix.size()) : shown;
    }

    // Where the walk of base/`path` ends, as a line: "closed/secret", "free <name> in closed",
    // each leader after "led by", or the refusal. With `from`, `path` is walked from the open
    // folder base/`from` instead. What the kernel lets others link is given, or the host's when
    // `hard_links` is nullopt.
    std::string walk(const std::string& path, unsigned flags, std::optional<uid_t> trusted = std::nullopt,
                     const char* from = nullptr, std::optional<HardLinks> hard_links = HardLinks::Protected) const {
        ChaseOptions options{flags, trusted};
        options.hard_links = hard_links;
        auto chased = [&] {
            if (from == nullptr) return chase(base_.path() + "/" + path, options);
            const std::string start = base_.path() + "/" + from;
            const UniqueFd folder(::open(start.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            return chase_at(folder.get(), start, path, options);
        }();
        if (!chased) {
            const ChaseError& e = chased.error();
            static const char* const kinds[] = {"system", "link", "untrusted", "protected", "unsafe"};
            std::string out = std::string(kinds[static_cast<int>(e.kind)]) + (e.read ? " to read" : "") + " at " +
                              relative(e.at);
            if (e.kind == ChaseError::Kind::System) out += ": " + std::to_string(e.code);
            if (e.kind != ChaseError::Kind::System && e.kind != ChaseError::Kind::Link) out += " by " + who(e.other);
            return out;
        }
        std::string out;
        if (chased->descriptor >= 0) {
            out = "descriptor " + std::to_string(chased->descriptor);
        } else if (!chased->entry) {
            out = "free " + chased->name;
        } else if (S_ISLNK(chased->info.st_mode)) {
            out = "link " + relative(chased->shown);
        } else {
            const auto label = labels_.find(chased->info.st_ino);
            out = label == labels_.end() ? "? " + relative(chased->shown) : label->second;
        }
        for (const Other& leader : chased->led_by) out += " led by " + who(leader);
        return out;
    }

    testing::TempDir base_;
    std::map<ino_t, std::string> labels_;
};

TEST_F(Walks, EachFlagStatesWhatALinkOrAFolderMayDo) {
    struct Case {
        const char* path;
        unsigned flags;
        std::optional<uid_t> trusted;
        const char* ends;
        const char* from = nullptr;  // the open folder a relative walk starts from
        HardLinks hard_links = HardLinks::Protected;
    };
    const Case cases[] = {
        // No flag: where the kernel would go.
        {"nobody/report.json", 0, {}, "closed/secret"},
        {"nobody/up", 0, {}, "closed/secret"},
        {"shared/planted", 0, {}, "closed/secret"},
        {"closed/missing", 0, {}, "system at closed/missing: 2"},
        {"closed/missing", CHASE_NONEXISTENT, {}, "free missing"},
        {"closed/missing/deeper", CHASE_NONEXISTENT, {}, "system at closed/missing: 2"},
        {"closed/secret/deeper", 0, {}, "system at closed/secret: 20"},
        {"shared/roots", CHASE_NOFOLLOW, {}, "link shared/roots"},
        // Only the last name is kept from being followed: a link on the way is the kernel's.
        {"closed/here/secret", CHASE_NOFOLLOW, {}, "closed/secret"},
        {"closed/here/to-root", CHASE_NOFOLLOW, {}, "link closed/to-root"},
        {"closed/here", CHASE_NOFOLLOW, {}, "link closed/here"},
        {"closed/to-root", 0, {}, "/"},
        {"closed/to-root/..", 0, {}, "/"},
        {"closed/c40", 0, {}, "closed/secret"},
        {"closed/c41", 0, {}, "system at closed/c1: 40"},
        // No link at all.
        {"nobody/report.json", CHASE_NO_LINKS, {}, "link at nobody/report.json"},
        {"nobody/own.json", CHASE_NO_LINKS, {}, "nobody/own.json"},
        // Every part out of others' reach.
        {"closed/secret", CHASE_TRUSTED, 0u, "closed/secret"},
        {"nobody/own.json", CHASE_TRUSTED, 0u, "untrusted at nobody by 65534"},
        {"nobody/own.json", CHASE_TRUSTED, kNobody, "nobody/own.json"},
        {"open/planted", CHASE_TRUSTED, 0u, "untrusted at open by everyone"},
        // Only links root or the trusted user alone could have put there.
        {"shared/roots", CHASE_TRUSTED_LINKS, 0u, "closed/secret"},
        {"shared/planted", CHASE_TRUSTED_LINKS, 0u, "untrusted at shared/planted by 65534"},
        {"nobody/mine", CHASE_TRUSTED_LINKS, 0u, "untrusted at nobody/mine by 65534"},
        {"nobody/mine", CHASE_TRUSTED_LINKS, kNobody, "nobody/own.json"},
        {"nobody/own.json", CHASE_TRUSTED_LINKS, 0u, "nobody/own.json"},
        {"sticky-closed/kept", CHASE_TRUSTED_LINKS, 0u, "untrusted at sticky-closed/kept by 65534"},
        // The kernel's rule for sticky folders all may write, at its edges.
        {"shared/planted", CHASE_PROTECTED, {}, "protected at shared/planted by 65534"},
        {"shared/planted", CHASE_PROTECTED, kNobody, "closed/secret"},
        {"shared/roots", CHASE_PROTECTED, {}, "closed/secret"},
        {"open/planted", CHASE_PROTECTED, {}, "closed/secret"},
        {"sticky-closed/kept", CHASE_PROTECTED, {}, "closed/secret"},
        // Led by someone else, only where they may write.
        {"closed/secret", CHASE_SAFE, {}, "closed/secret"},
        {"nobody/report.json", CHASE_SAFE, {}, "unsafe at nobody/report.json by 65534"},
        {"nobody/up", CHASE_SAFE, {}, "unsafe at nobody/.. by 65534"},
        {"nobody/mine", CHASE_SAFE, {}, "nobody/own.json led by 65534"},
        {"nobody/new.json", CHASE_SAFE | CHASE_NONEXISTENT, {}, "free new.json led by 65534"},
        {"open/planted", CHASE_SAFE, {}, "unsafe at open/planted by everyone"},
        {"open/plain", CHASE_SAFE, {}, "open/plain led by everyone"},
        {"sticky-closed/kept", CHASE_SAFE, {}, "closed/secret"},
        {"shared/planted", CHASE_SAFE, {}, "unsafe at shared/planted by 65534"},
        // A walk from a folder it was handed (or from the working folder) has not passed its
        // parents: whoever may write the one that ".." climbs into could have moved the start
        // there, and so chose the way on.
        {"../../closed/secret", CHASE_SAFE, {}, "unsafe at nobody/dropbox/../.. by 65534", "nobody/dropbox"},
        // A second name of root's in the shared folder is anyone's: written into, a fifo or a
        // device would hand the report to whoever reads it. Root's only name is root's. A plain
        // file is written as a new one renamed over the name, which leaves the other name's file
        // as it was: whoever made the name led the write nowhere.
        {"shared/fifo", CHASE_SAFE | CHASE_PROTECTED, {}, "unsafe at shared/fifo by everyone"},
        {"shared/device", CHASE_SAFE | CHASE_PROTECTED, {}, "unsafe at shared/device by everyone"},
        {"shared/private", CHASE_SAFE, {}, "closed/private"},
        {"shared/own-fifo", CHASE_SAFE | CHASE_PROTECTED, {}, "shared/own-fifo"},
        {"nobody/fifo", CHASE_SAFE, {}, "unsafe at nobody/fifo by 65534"},
        // Where anyone may link any file, root's only name there may be the one left of two
        // (root renamed another file over the first, or removed it): anyone's, as a second is,
        // unless it is replaced.
        {"shared/own-fifo", CHASE_SAFE | CHASE_PROTECTED, {}, "unsafe at shared/own-fifo by everyone", nullptr,
         HardLinks::Unprotected},
        {"shared/own-private", CHASE_SAFE, {}, "shared/own-private", nullptr, HardLinks::Unprotected},
        {"shared/private", CHASE_SAFE, {}, "closed/private", nullptr, HardLinks::Unprotected},
        {"shared/own-private", CHASE_SAFE | CHASE_READ, {}, "shared/own-private"},
        {"shared/own-private", CHASE_SAFE | CHASE_READ, {}, "unsafe to read at shared/own-private by everyone", nullptr,
         HardLinks::Unprotected},
        {"shared/own-public", CHASE_SAFE | CHASE_READ, {}, "shared/own-public led by everyone", nullptr,
         HardLinks::Unprotected},
        {"shared/roots", CHASE_SAFE, {}, "closed/secret"},
        {"shared/roots", CHASE_SAFE, {}, "unsafe at shared/roots by everyone", nullptr, HardLinks::Unprotected},
        {"closed/private", CHASE_SAFE | CHASE_READ, {}, "closed/private", nullptr, HardLinks::Unprotected},
        // Read, where someone else led the walk, only what they could read: not root's private
        // file through a second name of theirs, which a write (replacing the name) may take.
        {"nobody/private.toml", CHASE_SAFE | CHASE_READ, {}, "unsafe to read at nobody/private.toml by 65534"},
        {"nobody/private.toml", CHASE_SAFE, {}, "closed/private led by 65534"},
        {"nobody/public.toml", CHASE_SAFE | CHASE_READ, {}, "closed/public led by 65534"},
        {"nobody/own.json", CHASE_SAFE | CHASE_READ, {}, "nobody/own.json led by 65534"},
        {"nobody/mine", CHASE_SAFE | CHASE_READ, {}, "nobody/own.json led by 65534"},
        {"nobody/dropbox", CHASE_SAFE | CHASE_READ, {}, "unsafe to read at nobody/dropbox by 65534"},
        {"nobody/dropbox/.", CHASE_SAFE | CHASE_READ, {}, "unsafe to read at nobody/dropbox by 65534"},
        {"shared/private", CHASE_SAFE | CHASE_READ, {}, "unsafe to read at shared/private by everyone"},
        {"shared/public", CHASE_SAFE | CHASE_READ, {}, "closed/public led by everyone"},
        {"team/ours", CHASE_SAFE | CHASE_READ, {}, "team/ours led by group 1100"},
        {"team/theirs", CHASE_SAFE | CHASE_READ, {}, "unsafe to read at team/theirs by group 1100"},
        {"closed/private", CHASE_SAFE | CHASE_READ, {}, "closed/private"},
        // Root reads a login user's own private file in that user's folder for them, not another
        // user's that the first linked there.
        {"logins/1001/private-notes", CHASE_SAFE | CHASE_READ, {}, "logins/1001/private-notes led by 1001"},
        {"logins/1001/from-1002", CHASE_SAFE | CHASE_READ, {}, "unsafe to read at logins/1001/from-1002 by 1001"},
        // Led by two: nobody chose the way to nobody/pub, and anyone may have given a file of
        // nobody's a second name there. Each of them counts, not only the first: nobody may read
        // the private diary, the others may not. Replacing the name is nobody's to do.
        {"nobody/pub/diary", CHASE_SAFE | CHASE_READ, {}, "unsafe to read at nobody/pub/diary by everyone"},
        {"nobody/pub/diary", CHASE_SAFE, {}, "nobody/diary led by 65534"},
        {"nobody/pub/own.json", CHASE_SAFE | CHASE_READ, {}, "nobody/own.json led by 65534 led by everyone"},
        // So for each folder entered: nobody chose the way to nobody/pub, 1001 the way on from
        // there, and nobody's own folder, which ".." climbs back into, is nobody's alone.
        {"nobody/pub/from-1001", CHASE_SAFE | CHASE_READ, {}, "unsafe at nobody/pub/.. by 1001"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(walk(c.path, c.flags, c.trusted, c.from, c.hard_links), c.ends)
            << c.path << " with " << c.flags << (c.hard_links == HardLinks::Unprotected ? ", anyone linking" : "");
    }
}

// What the walk takes of fs.protected_hardlinks, read in mounts of its own where /proc/sys is an
// empty folder, or holds only that setting with the value given. A privileged walk counts root's
// only name in the shared folder as anyone's where anyone may link anything: at the setting 0,
// and where the setting cannot be read. Any other walk counts only the names there are, as the
// kernel's protection would, whatever the setting: it takes nothing its caller could not reach.
TEST_F(Walks, TheKernelLinkSettingAsEachWalkTakesIt) {
    struct Case {
        std::optional<const char*> setting;  // nullopt: none there
        const char* path;
        unsigned flags;
        const char* ends;
    };
    const Case cases[] = {
        {std::nullopt, "shared/own-fifo", CHASE_SAFE | CHASE_PROTECTED, "unsafe at shared/own-fifo by everyone"},
        {std::nullopt, "shared/own-private", CHASE_SAFE | CHASE_READ,
         "unsafe to read at shared/own-private by everyone"},
        {"0\n", "shared/own-fifo", CHASE_SAFE | CHASE_PROTECTED, "unsafe at shared/own-fifo by everyone"},
        {"1\n", "shared/own-fifo", CHASE_SAFE | CHASE_PROTECTED, "shared/own-fifo"},
        {"0\n", "shared/roots", CHASE_SAFE, "unsafe at shared/roots by everyone"},
        {"0\n", "shared/roots", CHASE_TRUSTED_LINKS, "closed/secret"},
        {std::nullopt, "shared/roots", CHASE_TRUSTED_LINKS, "closed/secret"},
        {"1\n", "shared/roots", CHASE_TRUSTED_LINKS, "closed/secret"},
    };
    for (const Case& c : cases) {
        const auto with_setting = [&] {
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("none", "/proc/sys", "tmpfs", 0, "size=16k,mode=0755") != 0)
                ::_exit(126);
            if (!c.setting) return;
            if (::mkdir("/proc/sys/fs", 0755) != 0) ::_exit(126);
            std::ofstream("/proc/sys/fs/protected_hardlinks") << *c.setting;
        };
        const auto ends = testing::run_in_child(with_setting, [&] { return walk(c.path, c.flags, {}, nullptr, {}); });
        if (!ends) GTEST_SKIP() << "no mounts of the test's own";
        EXPECT_EQ(*ends, c.ends) << c.path << " with " << c.flags << " at "
                                 << (c.setting ? *c.setting : "no setting\n");
    }
}

// The trusted user is the caller: a login user follows their own links, and another login
// user's link is followed only where that user could have written.
TEST_F(Walks, AsALoginUserTheCallerIsTrustedAndNoOneElse) {
    const auto as_login = [&](const std::string& path, unsigned flags) {
        return testing::run_as(kLogin, [&] { return walk(path, flags); }).value_or("(the login user's run failed)");
    };
    EXPECT_EQ(as_login("logins/1001/to-own", CHASE_SAFE | CHASE_TRUSTED_LINKS), "logins/1001/notes");
    EXPECT_EQ(as_login("logins/1002/to-notes", CHASE_SAFE), "unsafe at logins/1002/to-notes by 1002");
    EXPECT_EQ(as_login("logins/1002/to-notes", CHASE_TRUSTED_LINKS), "untrusted at logins/1002/to-notes by 1002");
    EXPECT_EQ(as_login("logins/1002/to-notes", 0), "logins/1001/notes");
}

// The process's own descriptors, through its own folder or a thread's: a pipe has no name,
// only its number.
TEST_F(Walks, TheProcessOwnDescriptorsAreReachedByNumber) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const UniqueFd read_end(ends[0]), write_end(ends[1]);
    const std::string number = std::to_string(write_end.get());
    const std::string process = "/proc/" + std::to_string(::getpid());
    for (const std::string& path : {"/proc/self/fd/" + number, "/dev/fd/" + number, process + "/fd/" + number,
                                   "/proc/thread-self/fd/" + number,
                                   process + "/task/" + std::to_string(::gettid()) + "/fd/" + number}) {
        auto chased = chase(path, {CHASE_OWN_FDS | CHASE_SAFE | CHASE_PROTECTED, std::nullopt});
        ASSERT_TRUE(chased) << path << ": " << chased.error().at << " " << chased.error().code;
        EXPECT_EQ(chased->descriptor, write_end.get()) << path;
        // Read as a name, the link's text names nothing.
        auto named = chase(path, {0, std::nullopt});
        ASSERT_FALSE(named) << path;
        EXPECT_EQ(named.error().code, ENOENT) << path;
    }
    // Another process's descriptors are not the caller's: its folders are no way to them.
    for (const char* path : {"/proc/1/fd/0", "/proc/1/task/1/fd/0"}) {
        auto other = chase(path, {CHASE_OWN_FDS, std::nullopt});
        if (other) {
            EXPECT_EQ(other->descriptor, -1) << path;
        }
    }
}

}  // namespace
}  // namespace mirabex::os
