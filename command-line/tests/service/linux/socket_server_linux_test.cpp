// The Linux service's socket and the folder it lives in, on run roots of the test's own: whose
// folder is taken, and what a service that ended badly left behind.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "service/linux/socket_server_linux.h"
#include "support/temp_dir.h"

namespace mirabex::cli {
namespace {

namespace fs = std::filesystem;

sockaddr_un address_of(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

// A socket bound at `path` and closed without being removed, as a service killed while it
// served leaves its own.
void leave_socket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = address_of(path);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
    ::close(fd);
}

bool connects(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = address_of(path);
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

struct Node {
    uid_t owner = 0;
    mode_t mode = 0;
    mode_t type = 0;
    friend bool operator==(const Node&, const Node&) = default;
};

std::optional<Node> node_at(const fs::path& path) {
    struct stat info{};
    if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
    return Node{info.st_uid, static_cast<mode_t>(info.st_mode & 07777), static_cast<mode_t>(info.st_mode & S_IFMT)};
}

// base/run (root's, as /run is) holds the service's folder; base/elsewhere is another folder of
// root's, closed to others, where a link might lead.
struct RunRoot {
    testing::TempDir base;
    fs::path run = base.fs_path() / "run";
    fs::path folder = run / "mirabex";
    fs::path socket = folder / "hal.sock";
    fs::path elsewhere = base.fs_path() / "elsewhere";

    RunRoot() {
        fs::create_directory(run);
        fs::create_directory(elsewhere);
        ::chmod(base.path().c_str(), 0755);
        ::chmod(run.c_str(), 0755);
        ::chmod(elsewhere.c_str(), 0700);
    }
    Result<int, std::string> open() const { return open_service_listener(run.string(), folder.string(), socket.string()); }
};

void make_folder(const fs::path& folder, uid_t owner, mode_t mode) {
    fs::create_directory(folder);
    ASSERT_EQ(::chown(folder.c_str(), owner, owner), 0);
    ASSERT_EQ(::chmod(folder.c_str(), mode), 0);
}

// The service's folder is taken only when it is root's, reached without a link, and no one else
// may write it: anyone who could change it could put a socket of their own where clients look
// for the service's, and be told their requests. A socket left there by a service that ended
// badly is no one's and is replaced.
TEST(ServiceSocketLinux, TheRunFolderIsTakenOnlyWhenItIsRootsAlone) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs folders of root and of other users";
    struct Case {
        const char* name;
        std::function<void(const RunRoot&)> lay_out;
        bool taken;
    };
    const Case cases[] = {
        {"no folder yet", [](const RunRoot&) {}, true},
        {"root's folder holding the socket of a service that ended badly",
         [](const RunRoot& r) {
             make_folder(r.folder, 0, 0755);
             leave_socket(r.socket.string());
         },
         true},
        {"a login user's folder", [](const RunRoot& r) { make_folder(r.folder, 1000, 0755); }, false},
        {"nobody's folder closed to others", [](const RunRoot& r) { make_folder(r.folder, 65534, 0700); }, false},
        {"root's folder its group may write", [](const RunRoot& r) { make_folder(r.folder, 0, 0775); }, false},
        {"root's sticky folder open to all", [](const RunRoot& r) { make_folder(r.folder, 0, 01777); }, false},
        {"a link to root's folder elsewhere",
         [](const RunRoot& r) { fs::create_directory_symlink(r.elsewhere, r.folder); }, false},
        {"a link that leads nowhere",
         [](const RunRoot& r) { fs::create_directory_symlink(r.elsewhere / "absent", r.folder); }, false},
        {"a file of root's", [](const RunRoot& r) { std::ofstream(r.folder) << ""; }, false},
        {"root's folder in a run folder of a login user's",
         [](const RunRoot& r) {
             make_folder(r.folder, 0, 0755);
             ASSERT_EQ(::chown(r.run.c_str(), 1000, 1000), 0);
         },
         false},
    };
    for (const Case& c : cases) {
        const RunRoot root;
        c.lay_out(root);
        const auto folder_before = node_at(root.folder);
        const auto elsewhere_before = node_at(root.elsewhere);
        const auto listener = root.open();
        if (c.taken) {
            if (!listener) {
                ADD_FAILURE() << c.name << ": refused: " << listener.error();
                continue;
            }
            EXPECT_TRUE(connects(root.socket.string())) << c.name;
            ::close(*listener);
            EXPECT_EQ(node_at(root.folder), (Node{0, 0755, S_IFDIR})) << c.name;
            EXPECT_EQ(node_at(root.socket), (Node{0, 0666, S_IFSOCK})) << c.name;
        } else {
            if (listener) {
                ADD_FAILURE() << c.name << ": taken";
                ::close(*listener);
                continue;
            }
            EXPECT_EQ(listener.error(),
                      "dossier " + root.folder.string() + " : doit être un dossier de root fermé en écriture aux autres")
                << c.name;
            // Nothing was changed, made or listened on, there or where a link leads.
            EXPECT_EQ(node_at(root.folder), folder_before) << c.name;
            EXPECT_EQ(node_at(root.elsewhere), elsewhere_before) << c.name;
            EXPECT_FALSE(node_at(root.elsewhere / "hal.sock")) << c.name;
            EXPECT_FALSE(node_at(root.elsewhere / "absent")) << c.name;
        }
    }
}

// A socket that a service still answers on is that service's: the next one neither takes its
// place nor removes it.
TEST(ServiceSocketLinux, ALiveSocketIsLeftToItsService) {
    if (::geteuid() != 0) GTEST_SKIP() << "the service's folder is root's";
    const RunRoot root;
    const auto first = root.open();
    ASSERT_TRUE(first) << first.error();
    const auto second = root.open();
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), "un autre service répond déjà sur " + root.socket.string());
    EXPECT_TRUE(connects(root.socket.string()));
    ::close(*first);
}

// The address holds 108 bytes of path, its end included: a path of 108 bytes or more has no
// room for its end and is refused before anything is bound, never cut or run past the field.
TEST(ServiceSocketLinux, APathWithNoRoomForItsEndIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "the service's folder is root's";
    const std::size_t field = sizeof(sockaddr_un{}.sun_path);
    for (const std::size_t length : {field - 1, field, field + 1}) {
        SCOPED_TRACE(length);
        const RunRoot root;
        const std::string prefix = root.folder.string() + "/";
        if (prefix.size() + 1 > field - 1) GTEST_SKIP() << "the temporary folder's path is too long: " << prefix;
        const std::string path = prefix + std::string(length - prefix.size(), 's');
        const auto listener = open_service_listener(root.run.string(), root.folder.string(), path);
        if (length < field) {
            ASSERT_TRUE(listener) << listener.error();
            EXPECT_TRUE(connects(path));
            ::close(*listener);
        } else {
            if (listener) ::close(*listener);
            ASSERT_FALSE(listener);
            EXPECT_EQ(listener.error(), "chemin du socket trop long : " + path);
            EXPECT_FALSE(node_at(path));
            // Nor under the name cut to the field.
            EXPECT_FALSE(node_at(path.substr(0, field - 1)));
        }
    }
}

}  // namespace
}  // namespace mirabex::cli
