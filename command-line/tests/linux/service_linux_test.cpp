// The Linux service end to end: `mirabex --service` as root with its socket in a temporary
// run root, driven by raw clients.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "pipe_request.h"
#include "support/temp_dir.h"

namespace mirabex::cli {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kUnknown = error_reply("opération inconnue : nope") + "\n";

std::string read_whole_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Connects without waiting, as the library's client does: nullopt when the service is busy.
std::optional<int> connect_to(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    ::fcntl(fd, F_SETFL, 0);
    timeval timeout{15, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    return fd;
}

std::string read_reply(int fd) {
    std::string reply;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        reply.append(buffer, static_cast<std::size_t>(n));
    }
    return reply;
}

std::string read_reply_from_pipe(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return text;
}

// One connection: the request, then everything until the service closes. nullopt when busy.
std::optional<std::string> request_once(const std::string& path, std::string_view request) {
    const auto fd = connect_to(path);
    if (!fd) return std::nullopt;
    (void)!::send(*fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string reply = read_reply(*fd);
    ::close(*fd);
    return reply;
}

bool well_formed(const std::string& reply) {
    return reply.rfind("{\"applied\":", 0) == 0 && reply.size() <= 4096 && reply.find('\n') == reply.size() - 1;
}

// request_once from a child process running as `uid`, retried while the service is busy: the
// reply, "" when the service closed without one, nullopt when it could not be reached.
std::optional<std::string> request_as(uid_t uid, const std::string& path, std::string_view request) {
    int out[2];
    if (::pipe(out) != 0) return std::nullopt;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(out[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(126);
        std::optional<std::string> reply;
        for (int i = 0; i < 200 && !reply; ++i) {
            reply = request_once(path, request);
            if (!reply) std::this_thread::sleep_for(10ms);
        }
        if (!reply) ::_exit(2);
        (void)!::write(out[1], reply->data(), reply->size());
        ::_exit(0);
    }
    ::close(out[1]);
    std::string reply = read_reply_from_pipe(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return reply;
}

class ServiceLinux : public ::testing::Test {
protected:
    // Runs before the service starts, to lay out its run root.
    virtual void prepare_run_root() {}
    // The program started as the service, and what its process is given besides the run root.
    virtual std::string program() const { return MIRABEX_PROGRAM; }
    virtual void prepare_service_process() const {}

    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "the service runs as root";
        socket_path_ = root_.path() + "/run/mirabex/hal.sock";
        std::filesystem::create_directories(root_.fs_path() / "run");
        // Clients of other users must reach the socket's folder, as they reach /run.
        for (const std::string& folder : {root_.path(), root_.path() + "/run"}) ::chmod(folder.c_str(), 0755);
        prepare_run_root();
        pid_ = ::fork();
        const std::string path = program();
        if (pid_ == 0) {
            ::setenv("MIRABEX_LINUX_ROOT", root_.path().c_str(), 1);
            prepare_service_process();
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::execl(path.c_str(), path.c_str(), "--service", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // The socket file appears at bind, before the service listens: it is up once it answers.
        std::optional<std::string> reply;
        for (const auto end = Clock::now() + 20s; !reply && Clock::now() < end;) {
            reply = request_once(socket_path_, "{\"op\":\"nope\"}\n");
            if (!reply) std::this_thread::sleep_for(10ms);
        }
        ASSERT_EQ(reply, kUnknown) << "the service never answered";
    }
    void TearDown() override {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // SIGTERM, then the exit status; the time it took is printed for the record.
    int stop() {
        const auto start = Clock::now();
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        std::printf("service ended %.1f ms after SIGTERM\n",
                    std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    testing::TempDir root_;
    std::string socket_path_;
    pid_t pid_ = -1;
};

TEST_F(ServiceLinux, ServesSequentialAndConcurrentClientsThenStops) {
    const auto start = Clock::now();
    int served = 0;
    for (int i = 0; i < 1000; ++i) {
        const auto reply = request_once(socket_path_, "{\"op\":\"nope\"}\n");
        ASSERT_TRUE(reply.has_value()) << "request " << i;
        ASSERT_EQ(*reply, kUnknown);
        ++served;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%d sequential requests in %.3f s: %.0f requests/s\n", served, seconds, served / seconds);

    std::atomic<int> replies{0}, busy{0}, broken{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < 16; ++i) {
        clients.emplace_back([&] {
            const auto reply = request_once(socket_path_, "{\"op\":\"nope\"}\n");
            if (!reply) {
                ++busy;
            } else if (*reply == kUnknown) {
                ++replies;
            } else {
                ++broken;
            }
        });
    }
    for (auto& c : clients) c.join();
    std::printf("16 concurrent clients: %d replies, %d refused as busy\n", replies.load(), busy.load());
    EXPECT_EQ(broken.load(), 0);
    EXPECT_GE(replies.load(), 1);

    EXPECT_EQ(stop(), 0);
    EXPECT_FALSE(std::filesystem::exists(socket_path_));
}

TEST_F(ServiceLinux, SilentClientIsDroppedAndTheNextOneServed) {
    const auto silent = connect_to(socket_path_);
    ASSERT_TRUE(silent.has_value());
    // The service listens with a single pending slot, which the silent client holds until the
    // service takes it: the next connect succeeds only then, however loaded the machine is.
    std::optional<int> next;
    for (const auto end = Clock::now() + 20s; !next && Clock::now() < end;) {
        next = connect_to(socket_path_);
        if (!next) std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(next.has_value()) << "the service never took the silent client";
    const auto start = Clock::now();
    const std::string request = "{\"op\":\"nope\"}\n";
    ASSERT_EQ(::send(*next, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    const std::string reply = read_reply(*next);
    ::close(*next);
    const double waited = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_EQ(reply, kUnknown);
    EXPECT_GE(waited, 4.0) << "served only once the silent client was dropped";
    EXPECT_EQ(read_reply(*silent), "");  // dropped without a reply
    ::close(*silent);
    EXPECT_EQ(stop(), 0);
}

TEST_F(ServiceLinux, HostileBytesNeverStopIt) {
    std::mt19937 random(20240601);
    std::vector<std::string> requests = {
        std::string(10000, '['),
        "{\"op\":\"" + std::string(5000, 'a') + "\"}\n",
        "\xff\xfe\xfd\n",
        "{\"op\":\"keyboard_write\",\"level\":\"\xc3\"}",
        std::string("\0\0\0", 3),
    };
    for (int i = 0; i < 200; ++i) {
        std::string bytes(random() % 600, '\0');
        for (char& c : bytes) c = static_cast<char>(random());
        requests.push_back(std::move(bytes));
    }
    for (const std::string& request : requests) {
        if (request.empty()) continue;
        // One line each (the service waits for the line feed); a line feed inside ends it early.
        const auto reply = request_once(socket_path_, request + "\n");
        ASSERT_TRUE(reply.has_value());
        ASSERT_TRUE(well_formed(*reply)) << *reply;
        EXPECT_EQ(reply->rfind("{\"applied\":false", 0), 0u);
    }
    EXPECT_EQ(request_once(socket_path_, "{\"op\":\"nope\"}\n"), kUnknown);
    EXPECT_EQ(stop(), 0);
}

TEST_F(ServiceLinux, SecondServiceOnTheSameSocketIsRefused) {
    const pid_t second = ::fork();
    if (second == 0) {
        ::setenv("MIRABEX_LINUX_ROOT", root_.path().c_str(), 1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDERR_FILENO);
        ::execl(MIRABEX_PROGRAM, MIRABEX_PROGRAM, "--service", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(second, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    // The second one's probe took the single slot for a moment: busy until it has been dropped.
    std::optional<std::string> reply;
    for (int i = 0; i < 200 && !reply; ++i) {
        reply = request_once(socket_path_, "{\"op\":\"nope\"}\n");
        if (!reply) std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(reply, kUnknown);
}

TEST_F(ServiceLinux, ServesRootAndLoginUsersOnly) {
    const struct {
        uid_t uid;
        bool served;
    } cases[] = {
        {0, true}, {1000, true}, {60000, true},  // root and login users
        {1, false}, {999, false},                // system accounts
        {65534, false},                          // nobody
    };
    for (const auto& c : cases) {
        EXPECT_EQ(request_as(c.uid, socket_path_, "{\"op\":\"nope\"}\n"), c.served ? kUnknown : "") << "uid " << c.uid;
    }
    EXPECT_EQ(stop(), 0);
}

// The client's line may come in pieces: the service waits for its line feed instead of taking
// the first piece for the whole request.
TEST_F(ServiceLinux, RequestInSeveralWritesIsReadToItsLineFeed) {
    const auto client = connect_to(socket_path_);
    ASSERT_TRUE(client.has_value());
    const std::string request = "{\"op\":\"nope\"}\n";
    ASSERT_EQ(::send(*client, request.data(), 6, MSG_NOSIGNAL), 6);
    // No reply may come to half a request; this waits only for one that should not come.
    pollfd entry{*client, POLLIN, 0};
    EXPECT_EQ(::poll(&entry, 1, 300), 0) << "answered before the line feed";
    ASSERT_EQ(::send(*client, request.data() + 6, request.size() - 6, MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size() - 6));
    EXPECT_EQ(read_reply(*client), kUnknown);
    ::close(*client);

    // Bytes after the line feed are not part of the request.
    EXPECT_EQ(request_once(socket_path_, request + "{\"op\":\"keyboard_read\"}\n"), kUnknown);
    EXPECT_EQ(stop(), 0);
}

// The service as root, started from a folder where someone planted an `sh`, with a PATH that
// offers the script's tools from another such folder: the backlight script runs with the
// system's shell and tools, never with those.
class ServiceLinuxPlanted : public ServiceLinux {
protected:
    void prepare_run_root() override {
        const std::filesystem::path bin = planted_.fs_path() / "bin";
        const std::filesystem::path tools = planted_.fs_path() / "tools";
        std::filesystem::create_directories(bin);
        std::filesystem::create_directories(tools);
        std::filesystem::copy_file(MIRABEX_PROGRAM, bin / "mirabex");
        for (const auto& [folder, name] : {std::pair{bin, "sh"}, std::pair{tools, "tr"}}) {
            const std::filesystem::path fake = folder / name;
            std::ofstream(fake) << "#!/bin/sh\necho \"$0\" >> '" << ran_.string() << "'\n";
            ::chmod(fake.c_str(), 0755);
        }
    }
    std::string program() const override { return (planted_.fs_path() / "bin" / "mirabex").string(); }
    void prepare_service_process() const override {
        const std::string path = (planted_.fs_path() / "tools").string() + ":" + ::getenv("PATH");
        ::setenv("PATH", path.c_str(), 1);
    }

    testing::TempDir planted_;
    std::filesystem::path ran_ = planted_.fs_path() / "ran.txt";
};

TEST_F(ServiceLinuxPlanted, RunsTheScriptWithTheSystemsShellAndTools) {
    // The run root has no keyboard LED: the system's sh and tools say so.
    EXPECT_EQ(request_once(socket_path_, "{\"op\":\"keyboard_read\"}\n"),
              error_reply("ressource non disponible : aucune interface de retroeclairage clavier detectee") + "\n");
    EXPECT_FALSE(std::filesystem::exists(ran_)) << read_whole_file(ran_);
    EXPECT_EQ(stop(), 0);
}

// A folder left by an earlier run, or made under a strict umask, is opened to clients again.
class ServiceLinuxClosedFolder : public ServiceLinux {
protected:
    void prepare_run_root() override {
        const std::filesystem::path folder = root_.fs_path() / "run" / "mirabex";
        std::filesystem::create_directory(folder);
        ::chmod(folder.c_str(), 0700);
    }
};

TEST_F(ServiceLinuxClosedFolder, OpensTheFolderToClients) {
    struct stat info{};
    ASSERT_EQ(::stat((root_.path() + "/run/mirabex").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0755u);
    EXPECT_EQ(request_as(1000, socket_path_, "{\"op\":\"nope\"}\n"), kUnknown);
    EXPECT_EQ(stop(), 0);
}

}  // namespace
}  // namespace mirabex::cli
