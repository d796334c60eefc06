// The one bounded read of a regular file: what it refuses without opening it, and its bound.
// The one atomic replace: the names it writes, the umask it reads, the mode rule, and what
// another user may open of a private file while it is written.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <thread>
#include <utility>

#include "mirabex/os/file_io.h"
#include "support/linux/scoped_umask.h"
#include "support/linux/unprivileged.h"
#include "support/temp_dir.h"

namespace mirabex::os {
namespace {

namespace fs = std::filesystem;

TEST(BoundedRead, OnlyARegularFileWithinItsBound) {
    testing::TempDir dir;
    const fs::path& d = dir.fs_path();
    std::ofstream(d / "four") << "1234";
    fs::create_symlink("four", d / "link");
    fs::create_directory(d / "folder");
    // No one ever writes to it: opening it for reading would wait for ever.
    ASSERT_EQ(::mkfifo((d / "fifo").c_str(), 0600), 0);
    struct Case {
        fs::path path;
        std::size_t limit;
        LastLink link;
        std::string content;  // read when `error` is 0
        int error;
    };
    const Case cases[] = {
        {d / "four", 4, LastLink::Follow, "1234", 0},
        {d / "four", 3, LastLink::Follow, "", EFBIG},
        {d / "link", 4, LastLink::Follow, "1234", 0},
        {d / "link", 4, LastLink::Refuse, "", ELOOP},
        {d / "folder", 4, LastLink::Follow, "", EISDIR},
        {d / "fifo", 4, LastLink::Follow, "", EINVAL},
        {"/dev/null", 4, LastLink::Follow, "", EINVAL},
        {d / "absent", 4, LastLink::Follow, "", ENOENT},
    };
    for (const Case& c : cases) {
        auto read = read_regular_at(AT_FDCWD, c.path.string(), c.limit, c.link);
        if (c.error == 0) {
            ASSERT_TRUE(read) << c.path << ": " << read.error();
            EXPECT_EQ(*read, c.content) << c.path;
        } else {
            ASSERT_FALSE(read) << c.path;
            EXPECT_EQ(read.error(), c.error) << c.path;
        }
    }
    // A file of the kernel's that says it holds nothing is read to its end all the same.
    auto status = read_regular_at(AT_FDCWD, "/proc/self/status", 1 << 20);
    ASSERT_TRUE(status);
    EXPECT_NE(status->find("Pid:"), std::string::npos);
}

// Any name the folder may hold is replaced, the longest one too: the temporary file beside it
// is named within the system's bound.
TEST(AtomicReplace, NamesUpToTheLongestAreWritten) {
    testing::TempDir dir;
    const UniqueFd folder(::open(dir.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder);
    for (const std::size_t length : {std::size_t{1}, std::size_t{234}, std::size_t{235}, std::size_t{NAME_MAX}}) {
        const std::string name(length, 'r');
        EXPECT_EQ(replace_at(folder.get(), name, "first", 0644), 0) << length;
        EXPECT_EQ(replace_at(folder.get(), name, "second", 0644), 0) << length << ", over the first";
        std::ifstream in(dir.fs_path() / name);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "second") << length;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.fs_path()), {}), 4) << "a temporary file left behind";
}

// The mode rule, at both settings of fs.protected_hardlinks: a new file's mode less the umask;
// only a file of the caller's alone (of one name, its own, where no one else could have made
// that name) lends its permission bits, and then neither others' writing nor the special bits.
// Nothing else lends its mode: not another user's file, nor a link of the caller's (its bits,
// 0777, are no file's), nor a second name, which whoever may write its folder could have made,
// nor, in a sticky folder that others may write, a single name where the kernel lets anyone
// link any file: it may be the one left of two. What lends nothing still narrows: a private
// file written again stays private, however many names it has and whoever made them, and gets
// no writing for group and others even where the fresh mode gives it. Under a umask that tells
// the fresh mode (0640) from each lent one. As root, nobody's second names of root's files, and
// after each write nobody tries to append to the new file and to read it.
TEST(AtomicReplace, TheNewFileTakesOnlyTheModeOfAFileOfTheCallersAlone) {
    testing::TempDir dir;
    const fs::path& d = dir.fs_path();
    for (const char* folder : {"shared", "first-names"}) fs::create_directory(d / folder);
    ASSERT_EQ(::chmod((d / "shared").c_str(), 01777), 0);
    ASSERT_EQ(::chmod((d / "first-names").c_str(), 0755), 0);
    const testing::ScopedUmask umask(027);
    constexpr mode_t kFresh = 0640;
    const auto file = [](const fs::path& p, mode_t mode) {
        std::ofstream(p) << "old";
        ASSERT_EQ(::chmod(p.c_str(), mode), 0);
    };
    // `p`, a second name of a file whose first name is elsewhere; with `first_gone`, the one left.
    const auto two_names = [&](const fs::path& p, mode_t mode, bool first_gone) {
        const fs::path first = d / "first-names" / p.filename();
        file(first, mode);
        fs::create_hard_link(first, p);
        if (first_gone) fs::remove(first);
    };
    // A folder of nobody's own, where root keeps no name.
    const fs::path nobodys = d / "nobodys";
    fs::create_directory(nobodys);
    if (::geteuid() == 0) ASSERT_EQ(::chown(nobodys.c_str(), 65534, 65534), 0);
    struct Case {
        const char* name;
        const char* folder;  // the caller's own ("."), or a sticky one all may write
        std::function<void(const fs::path&)> make;
        mode_t protected_links;    // the mode where the kernel lets others link only what they may write
        mode_t unprotected_links;  // where it lets anyone link any file
        bool needs_root = false;
        mode_t fresh_mode = 0644;  // asked of the write
        mode_t mask = 027;         // the umask it is written under
    };
    const Case cases[] = {
        {"a free name", ".", [](const fs::path&) {}, kFresh, kFresh},
        {"a free name, asked open to all under no umask", ".", [](const fs::path&) {}, 0666, 0666, false, 0666, 0},
        {"the caller's private file", ".", [&](const fs::path& p) { file(p, 0600); }, 0600, 0600},
        {"the caller's file all may read", ".", [&](const fs::path& p) { file(p, 0644); }, 0644, 0644},
        {"the caller's file all may write", ".", [&](const fs::path& p) { file(p, 0666); }, 0644, 0644},
        {"the caller's file its group may write", ".", [&](const fs::path& p) { file(p, 0664); }, 0644, 0644},
        {"the caller's set-user-id program", ".", [&](const fs::path& p) { file(p, 04755); }, 0755, 0755},
        {"the caller's private file of two names", ".", [&](const fs::path& p) { two_names(p, 0600, false); }, 0600,
         0600},
        {"the caller's private file and the backup it made of it beside", ".", [&](const fs::path& p) {
             file(p, 0600);
             fs::create_hard_link(p, p.string() + ".backup");
         }, 0600, 0600},
        {"the caller's file all may read of two names", ".", [&](const fs::path& p) { two_names(p, 0644, false); },
         kFresh, kFresh},
        {"the caller's file all may write of two names, asked open to all under no umask", ".",
         [&](const fs::path& p) { two_names(p, 0666, false); }, 0644, 0644, false, 0666, 0},
        {"the caller's set-user-id program of two names, asked so", ".",
         [&](const fs::path& p) { two_names(p, 04755, false); }, 0750, 0750, false, 04755},
        {"the caller's link", ".", [](const fs::path& p) { fs::create_symlink("elsewhere", p); }, kFresh, kFresh},
        {"the caller's link to a file of its own", ".", [&](const fs::path& p) {
             file(p.string() + ".target", 0600);
             fs::create_symlink(p.filename().string() + ".target", p);
         }, kFresh, kFresh},
        {"another user's file all may write", ".", [&](const fs::path& p) {
             file(p, 0666);
             ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
         }, kFresh, kFresh, true},
        {"another user's file all may write, asked open to all under no umask", ".", [&](const fs::path& p) {
             file(p, 0666);
             ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
         }, 0644, 0644, true, 0666, 0},
        {"another user's private file", ".", [&](const fs::path& p) {
             file(p, 0600);
             ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
         }, 0600, 0600, true},
        {"root's private file and a second name of it in nobody's own folder", ".", [&](const fs::path& p) {
             file(p, 0600);
             fs::create_hard_link(p, nobodys / p.filename());
         }, 0600, 0600, true},
        {"shared, a free name", "shared", [](const fs::path&) {}, kFresh, kFresh},
        {"shared, the caller's private file of one name", "shared", [&](const fs::path& p) { file(p, 0600); }, 0600,
         0600},
        {"shared, the one name left of the caller's program", "shared",
         [&](const fs::path& p) { two_names(p, 0755, true); }, 0755, kFresh},
        {"shared, the one name left of the caller's file all may write", "shared",
         [&](const fs::path& p) { two_names(p, 0666, true); }, 0644, kFresh},
        {"shared, the caller's private file of two names", "shared",
         [&](const fs::path& p) { two_names(p, 0600, false); }, 0600, 0600},
        {"shared, nobody's second name of root's file all may write", "shared", [&](const fs::path& p) {
             const fs::path first = d / "first-names" / p.filename();
             file(first, 0666);
             const auto linked =
                 testing::run_as(65534, [&] { return std::to_string(::link(first.c_str(), p.c_str())); });
             ASSERT_EQ(linked, std::string("0")) << "nobody could not link root's file";
         }, kFresh, kFresh, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        if (c.needs_root && ::geteuid() != 0) continue;
        for (const auto& [setting, mode] : {std::pair{HardLinks::Protected, c.protected_links},
                                             std::pair{HardLinks::Unprotected, c.unprotected_links}}) {
            const std::string at = std::string(c.name) + (setting == HardLinks::Protected
                                                              ? ", others link what they may write"
                                                              : ", anyone links anything");
            const fs::path folder = d / c.folder;
            const std::string name = "report-" + std::to_string(n++);
            c.make(folder / name);
            const UniqueFd place(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            ASSERT_TRUE(place);
            {
                const testing::ScopedUmask written_under(c.mask);
                EXPECT_EQ(replace_at(place.get(), name, "new", c.fresh_mode, setting), 0) << at;
            }
            struct stat info {};
            ASSERT_EQ(::lstat((folder / name).c_str(), &info), 0) << at;
            EXPECT_TRUE(S_ISREG(info.st_mode)) << at;
            EXPECT_EQ(info.st_mode & 07777, mode) << at;
            EXPECT_EQ(info.st_uid, ::geteuid()) << at;
            if (::geteuid() != 0) continue;
            // Root's new file is of root's group, which nobody is not in: others' bits are nobody's.
            const auto tried = testing::run_as(65534, [&] {
                const UniqueFd appended(::open((folder / name).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
                const UniqueFd read(::open((folder / name).c_str(), O_RDONLY | O_CLOEXEC));
                return std::string(appended ? "appends" : "may not append") + (read ? ", reads" : ", may not read");
            });
            EXPECT_EQ(tried, std::string((mode & S_IWOTH) != 0 ? "appends" : "may not append") +
                                 ((mode & S_IROTH) != 0 ? ", reads" : ", may not read"))
                << at << ": what nobody may do with root's new file";
        }
    }
}

// The umask read is the one the kernel applies to the calling thread's new files, a thread's own
// included (a thread that unshared its file system attributes has one of its own), and a new
// file ends with the fresh mode less it, exactly: a mask that takes the owner's writing too.
TEST(AtomicReplace, ANewFileHasItsModeLessTheUmaskTheKernelApplies) {
    testing::TempDir dir;
    const UniqueFd folder(::open(dir.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder);
    const auto mode_of = [&](const std::string& name) {
        struct stat info {};
        return ::lstat((dir.fs_path() / name).c_str(), &info) == 0 ? info.st_mode & 07777 : 07777;
    };
    for (const mode_t mask : {00, 022, 027, 077, 0277, 0777}) {
        const testing::ScopedUmask umask(mask);
        EXPECT_EQ(current_umask(), mask);
        const std::string name = "new-" + std::to_string(mask);
        ASSERT_EQ(replace_at(folder.get(), name, "new", 0666), 0) << mask;
        EXPECT_EQ(mode_of(name), 0666 & ~mask) << "under the umask " << mask;
    }
    const testing::ScopedUmask process(0);
    mode_t thread_mask = 0;
    int written = -1;
    std::thread([&] {
        if (::unshare(CLONE_FS) != 0) return;
        ::umask(027);
        thread_mask = current_umask();
        written = replace_at(folder.get(), "thread", "new", 0666);
    }).join();
    ASSERT_EQ(written, 0) << "the thread could not have a umask of its own";
    EXPECT_EQ(thread_mask, 027u);
    EXPECT_EQ(mode_of("thread"), 0640u);
    EXPECT_EQ(current_umask(), 0u);
}

// Where /proc tells no umask (not mounted, as in some confined services), the new file is the
// caller's alone, whatever the umask really is: taking none would open it to others.
TEST(AtomicReplace, WhereNoUmaskCanBeReadANewFileIsTheCallersAlone) {
    testing::TempDir dir;
    const std::string folder = dir.path();
    const auto without_proc = [] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("none", "/proc", "tmpfs", 0, "size=16k,mode=0755") != 0)
            ::_exit(126);
        ::umask(0);
    };
    const auto written = testing::run_in_child(without_proc, [&] {
        const UniqueFd place(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat info {};
        if (replace_at(place.get(), "report", "new", 0644) != 0 || ::fstatat(place.get(), "report", &info, 0) != 0)
            return std::string("not written");
        return std::to_string(current_umask()) + " " + std::to_string(info.st_mode & 07777);
    });
    if (!written) GTEST_SKIP() << "no mounts of the test's own";
    EXPECT_EQ(*written, std::to_string(077) + " " + std::to_string(0600));
}

// nobody's process watching a folder for new names and opening each at once, as someone after
// root's report would: what it opened it reads once the name is moved away (a temporary file
// renamed over the report, its bytes written by then), and again at its end. It dies with the
// test process.
class NewNameWatcher {
public:
    struct Seen {
        long created = 0;  // new names
        long opened = 0;   // of them, opened for reading
        long bytes = 0;    // read from what was opened
    };

    explicit NewNameWatcher(const fs::path& folder) {
        int ready[2], stop[2], seen[2];
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(stop, O_CLOEXEC) != 0 || ::pipe2(seen, O_CLOEXEC) != 0) return;
        const pid_t test_process = ::getpid();
        pid_ = ::fork();
        if (pid_ == 0) {
            testing::become_user(65534);
            // After the change of user, which clears it.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != test_process) ::_exit(0);
            watch(folder, ready[1], stop[0], seen[1]);
        }
        for (const int end : {ready[1], stop[0], seen[1]}) ::close(end);
        stop_ = stop[1];
        seen_ = seen[0];
        pollfd started{ready[0], POLLIN, 0};
        char byte = 0;
        ready_ = pid_ > 0 && ::poll(&started, 1, 60000) == 1 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    ~NewNameWatcher() { stop(); }
    NewNameWatcher(const NewNameWatcher&) = delete;
    NewNameWatcher& operator=(const NewNameWatcher&) = delete;

    // Whether it watches the folder.
    bool ready() const { return ready_; }

    // What it saw until now, once it has taken every event of the folder made until now.
    std::optional<Seen> stop() {
        if (pid_ <= 0) return std::nullopt;
        (void)!::write(stop_, "1", 1);
        ::close(stop_);
        Seen seen;
        std::string bytes;
        testing::read_each_to_end({seen_}, {&bytes}, testing::BoundClock::now() + testing::kChildBound);
        const std::optional<int> status = testing::wait_for_child(std::exchange(pid_, -1));
        if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0 || bytes.size() != sizeof seen) {
            return std::nullopt;
        }
        std::memcpy(&seen, bytes.data(), sizeof seen);
        return seen;
    }

private:
    static long read_whole(int fd) {
        long total = 0;
        char chunk[16384];
        for (ssize_t n; (n = ::pread(fd, chunk, sizeof chunk, total)) > 0;) total += n;
        return total;
    }

    [[noreturn]] static void watch(const fs::path& folder, int ready, int stop, int out) {
        const int events = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        const int place = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (events < 0 || place < 0 || ::inotify_add_watch(events, folder.c_str(), IN_CREATE | IN_MOVED_FROM) < 0)
            ::_exit(125);
        (void)!::write(ready, "1", 1);
        Seen seen;
        std::map<std::string, int> opened;
        for (bool stopping = false; !stopping;) {
            pollfd ends[2] = {{events, POLLIN, 0}, {stop, POLLIN, 0}};
            if (::poll(ends, 2, -1) < 0 && errno != EINTR) ::_exit(124);
            // Every event of the folder made before the stop is in the queue by then.
            stopping = ends[1].revents != 0;
            alignas(inotify_event) char buffer[65536];
            for (ssize_t n; (n = ::read(events, buffer, sizeof buffer)) > 0;) {
                for (ssize_t at = 0; at < n;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                    const std::string name = event->len > 0 ? event->name : "";
                    if ((event->mask & IN_CREATE) != 0) {
                        ++seen.created;
                        const int fd =
                            ::openat(place, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
                        if (fd >= 0) {
                            ++seen.opened;
                            opened[name] = fd;
                        }
                    } else if (const auto it = opened.find(name); it != opened.end()) {
                        seen.bytes += read_whole(it->second);
                        ::close(it->second);
                        opened.erase(it);
                    }
                }
            }
        }
        for (const auto& [name, fd] : opened) seen.bytes += read_whole(fd);
        (void)!::write(out, &seen, sizeof seen);
        ::_exit(0);
    }

    pid_t pid_ = -1;
    int stop_ = -1;
    int seen_ = -1;
    bool ready_ = false;
};

// Root's private report written again and again, in a sticky folder all may write and in a
// folder of root's own that all may list, while nobody tries to open every new name there at
// once: not once may nobody open the file the report is written into before it takes the
// report's name. Made with the fresh mode first, it stayed open to nobody long enough to be
// opened, and then read to its end through that descriptor.
TEST(AtomicReplace, NoOneElseOpensAPrivateReportWhileItIsWritten) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root's private report and another user watching for it";
    testing::TempDir dir;
    const struct {
        const char* name;
        mode_t mode;
    } folders[] = {{"shared", 01777}, {"roots", 0755}};
    constexpr long kRounds = 400;
    const std::string report(4096, 'r');
    for (const auto& f : folders) {
        const fs::path folder = dir.fs_path() / f.name;
        fs::create_directory(folder);
        ASSERT_EQ(::chmod(folder.c_str(), f.mode), 0);
        std::ofstream(folder / "report.json") << "old";
        ASSERT_EQ(::chmod((folder / "report.json").c_str(), 0600), 0);
        const UniqueFd place(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        ASSERT_TRUE(place);
        NewNameWatcher watcher(folder);
        ASSERT_TRUE(watcher.ready()) << f.name << ": nobody could not watch the folder";
        for (long round = 0; round < kRounds; ++round) {
            ASSERT_EQ(replace_at(place.get(), "report.json", report, 0644, HardLinks::Protected), 0)
                << f.name << ", round " << round;
        }
        const auto seen = watcher.stop();
        ASSERT_TRUE(seen) << f.name << ": nobody's watch did not end well";
        EXPECT_EQ(seen->created, kRounds) << f.name << ": nobody missed new names";
        EXPECT_EQ(seen->opened, 0) << f.name;
        EXPECT_EQ(seen->bytes, 0) << f.name;
        struct stat info {};
        ASSERT_EQ(::lstat((folder / "report.json").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0600u) << f.name;
    }
}

}  // namespace
}  // namespace mirabex::os
