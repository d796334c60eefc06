// The fixture root a privileged process takes: only a tree that is root's alone.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "mirabex/hal/roots.h"
#include "support/linux/scoped_umask.h"
#include "support/linux/unprivileged.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace mirabex::hal::linux_backend {
namespace {

namespace fs = std::filesystem;

// A small tree like the tests' own: an LED, the service's socket (which anyone may write); its
// folders and files root's alone whatever the umask the tests were started with.
void write_tree(const fs::path& root) {
    // Under a umask of 002 the folders would come out as 0775, the mode a case below expects to be
    // refused, and the unspoiled tree would be refused with them.
    const testing::ScopedUmask closed(022);
    const fs::path led = root / "sys" / "class" / "leds" / "tpacpi::kbd_backlight";
    fs::create_directories(led);
    fs::create_directories(root / "run" / "mirabex");
    std::ofstream(led / "max_brightness") << "2\n";
    std::ofstream(led / "brightness") << "0\n";
    // Binding creates the socket's entry in the file system and closing the descriptor leaves it
    // there, so the tree keeps a socket on which no one listens. Its mode of 0666 must not get the
    // tree refused, although the same mode on a plain file does.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket = (root / "run" / "mirabex" / "hal.sock").string();
    std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
    ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::close(fd);
    ::chmod(socket.c_str(), 0666);
}

// The iterator does not yield the folder it starts from, hence the separate first call. lchown
// changes a link itself and leaves its target's owner alone.
void chown_tree(const fs::path& root, uid_t uid) {
    ::lchown(root.c_str(), uid, uid);
    for (const auto& entry : fs::recursive_directory_iterator(root)) ::lchown(entry.path().c_str(), uid, uid);
}

TEST(FixtureRoot, APrivilegedProcessTakesOnlyATreeThatIsRootsAlone) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs files of root and of another user";
    const fs::path brightness = fs::path("sys") / "class" / "leds" / "tpacpi::kbd_backlight" / "brightness";
    const struct {
        const char* name;
        // Runs on a finished tree that is root's alone, so a refusal can come only from what this
        // changes.
        std::function<void(const fs::path&)> spoil;
        bool taken;
    } cases[] = {
        {"root's alone", [](const fs::path&) {}, true},
        {"nobody's tree", [](const fs::path& root) { chown_tree(root, 65534); }, false},
        {"a file of nobody's", [&](const fs::path& root) { ::chown((root / brightness).c_str(), 65534, 65534); }, false},
        {"a link to a root-only file",
         [&](const fs::path& root) {
             // create_symlink fails on a name that exists, so the file goes first.
             fs::remove(root / brightness);
             fs::create_symlink("/etc/shadow", root / brightness);
         },
         false},
        {"a file anyone may write", [&](const fs::path& root) { ::chmod((root / brightness).c_str(), 0666); }, false},
        {"a folder its group may write", [](const fs::path& root) { ::chmod((root / "sys").c_str(), 0775); }, false},
        {"the tree's own folder open to all", [](const fs::path& root) { ::chmod(root.c_str(), 01777); }, false},
    };
    for (const auto& c : cases) {
        testing::TempDir base;
        const fs::path root = base.fs_path() / "root";
        write_tree(root);
        c.spoil(root);
        testing::ScopedEnv env;
        env.set("MIRABEX_LINUX_ROOT", root.string());
        // A refused tree is no error to system_roots(): it falls back to the machine's real /sys.
        EXPECT_EQ(system_roots().sys, c.taken ? root.string() + "/sys" : "/sys") << c.name;
        std::string refused;
        EXPECT_EQ(fixture_root(&refused).has_value(), c.taken) << c.name;
        EXPECT_EQ(refused.empty(), c.taken) << c.name << ": " << refused;
    }
}

TEST(FixtureRoot, SaysWhyATreeIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs files of root and of another user";
    testing::TempDir base;
    const fs::path root = base.fs_path() / "root";
    write_tree(root);
    const fs::path led = root / "sys" / "class" / "leds" / "tpacpi::kbd_backlight";
    ::chown((led / "max_brightness").c_str(), 1001, 1001);
    // The message names the entry at fault, not the tree's root.
    EXPECT_EQ(fixture_tree_fault(root.string()),
              (led / "max_brightness").string() + " appartient à l'utilisateur 1001");
    EXPECT_EQ(fixture_tree_fault("relative/root"), "chemin non absolu : relative/root");
}

// An ordinary user's own tests point the backend at their own trees.
TEST(FixtureRoot, AnUnprivilegedProcessTakesAnyTree) {
    testing::TempDir base;
    const fs::path root = base.fs_path() / "root";
    write_tree(root);
    // Starting at the temporary folder, not at the tree, also hands over the folder that must be
    // crossed to reach it. A privileged process refuses a tree owned this way.
    if (::geteuid() == 0) chown_tree(base.fs_path(), 65534);
    testing::ScopedEnv env;
    env.set("MIRABEX_LINUX_ROOT", root.string());
    // The call sits inside the lambda so that the choice of root is made under the unprivileged
    // user, not under the one running the tests.
    EXPECT_EQ(testing::run_unprivileged([] { return system_roots().sys; }), root.string() + "/sys");
}

}  // namespace
}  // namespace mirabex::hal::linux_backend
