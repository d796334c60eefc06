// The Linux service end to end: `mirabex --service` as root with its socket in a temporary
// run root, driven by raw clients.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <grp.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <linux/sockios.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include "mirabex/hal/backlight.h"
#include "service/pipe_request.h"
#include "service/linux/service_clients.h"
#include "support/file_text.h"
#include "support/linux/bounded_wait.h"
#include "support/linux/program_run.h"
#include "support/linux/unprivileged.h"
#include "support/temp_dir.h"

namespace mirabex::cli {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kUnknown = error_reply("opération inconnue : nope") + "\n";

using testing::read_whole_file;

using testing::connect_to;
using testing::read_reply;
using testing::request_once;
using testing::ServiceLoad;

bool well_formed(const std::string& reply) {
    return reply.rfind("{\"applied\":", 0) == 0 && reply.size() <= 4096 && reply.find('\n') == reply.size() - 1;
}

// How long a test's client waits for room in the service's backlog: only a safety net, far
// beyond what taking a connection ever takes.
constexpr std::chrono::milliseconds kRoomWait = 20s;

// request_once as `uid`, waiting for room as the library's client does: the reply, "" when the
// service closed without one, nullopt when it could not be reached.
std::optional<std::string> request_as(uid_t uid, const std::string& path, std::string_view request) {
    return testing::run_as(uid, [&]() -> std::string {
        const std::optional<std::string> reply = request_once(path, request, kRoomWait);
        if (!reply) ::_exit(2);
        return *reply;
    });
}

class ServiceLinux : public ::testing::Test {
protected:
    // Runs before the service starts, to lay out its run root.
    virtual void prepare_run_root() {}
    // The program started as the service, and what its process is given besides the run root.
    virtual std::string program() const { return MIRABEX_PROGRAM; }
    virtual void prepare_service_process() const {}
    // What the service may hold open, which its connection caps follow: 1024 by default
    // (256 connections, 32 a uid), whatever the test run was given.
    virtual rlim_t descriptor_limit() const { return 1024; }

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
            const rlimit limit{descriptor_limit(), descriptor_limit()};
            ::setrlimit(RLIMIT_NOFILE, &limit);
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
    // SIGTERM, then the exit status (-1 when it was still running at the bound, and killed);
    // the time it took is printed for the record.
    int stop() {
        const auto start = Clock::now();
        const std::optional<int> status = testing::stop_child(std::exchange(pid_, -1), 20s);
        std::printf("service ended %.1f ms after SIGTERM\n",
                    std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (!status) return -1;
        return WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status);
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
    EXPECT_EQ(replies.load(), 16);

    EXPECT_EQ(stop(), 0);
    EXPECT_FALSE(std::filesystem::exists(socket_path_));
}

// A client that keeps silent, or trickles its line, holds nobody up: the next one is served at
// once, and the slow ones are dropped without a reply once their one bound for the whole line
// has passed (a byte every quarter second takes two seconds for these eight bytes).
TEST_F(ServiceLinux, SilentAndTricklingClientsHoldNobodyUp) {
    const auto silent = connect_to(socket_path_);
    ASSERT_TRUE(silent.has_value());
    const auto trickling = connect_to(socket_path_);
    ASSERT_TRUE(trickling.has_value());
    std::thread trickle([fd = *trickling] {
        for (const char c : std::string("{\"op\":1}\n")) {
            if (::send(fd, &c, 1, MSG_NOSIGNAL) != 1) break;
            std::this_thread::sleep_for(250ms);
        }
    });
    EXPECT_EQ(request_once(socket_path_, "{\"op\":\"nope\"}\n"), kUnknown);
    trickle.join();
    EXPECT_EQ(read_reply(*trickling), "");
    EXPECT_EQ(read_reply(*silent), "");
    ::close(*trickling);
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
    const std::optional<int> status = testing::wait_for_child(second, 20s);
    ASSERT_TRUE(status) << "the second service was still running";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1);
    // The first one still serves, the second one's probe connection notwithstanding.
    EXPECT_EQ(request_once(socket_path_, "{\"op\":\"nope\"}\n", kRoomWait), kUnknown);
}

std::string refusal(const std::string& range, uid_t uid) {
    return error_reply("service réservé à root et aux comptes de connexion (uid " + range + ") : uid " +
                       std::to_string(uid) + " refusé") +
           "\n";
}

// Root and the login range of login.defs (the usual 1000 to 60000 when it names none); system
// accounts, nobody, systemd's dynamic users and container ranges get a refusal they can read.
TEST_F(ServiceLinux, ServesRootAndLoginUsersAndRefusesTheRestClearly) {
    const uid_t served[] = {0, 1000, 1001, 60000};
    const uid_t refused[] = {1, 999, 60001, 61184, 65533, 65534, 100000, 4294967294u};
    for (const uid_t uid : served) EXPECT_EQ(request_as(uid, socket_path_, "{\"op\":\"nope\"}\n"), kUnknown) << uid;
    for (const uid_t uid : refused) {
        EXPECT_EQ(request_as(uid, socket_path_, "{\"op\":\"nope\"}\n"), refusal("1000 à 60000", uid)) << uid;
    }
    // Refused from its credentials as the connection is taken, before any request: a refused
    // account never holds a place.
    EXPECT_EQ(testing::run_as(100000,
                              [&] {
                                  const auto fd = connect_to(socket_path_);
                                  return fd ? read_reply(*fd) : std::string("unreached");
                              }),
              refusal("1000 à 60000", 100000));
    EXPECT_EQ(stop(), 0);
}

// Started by anyone but root, the service says what it needs and ends, before it makes or
// listens on anything.
TEST(ServiceLinuxStart, AnUnprivilegedStartSaysItMustRunAsRoot) {
    if (::geteuid() != 0) GTEST_SKIP() << "the start is tried as nobody";
    const testing::ProgramRun run = testing::run_build_program_as(65534, MIRABEX_PROGRAM, {"--service"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.standard_error, "erreur : démarrage du service refusé : le service doit s'exécuter en root\n");
    EXPECT_EQ(run.standard_output, "");
}

// The range is the one login.defs gives, in any of the number forms it allows.
class ServiceLinuxLoginDefs : public ServiceLinux {
protected:
    void prepare_run_root() override {
        std::filesystem::create_directories(root_.fs_path() / "etc");
        std::ofstream(root_.fs_path() / "etc" / "login.defs")
            << "# local accounts\nMAIL_DIR /var/mail\nUID_MIN\t\t 0x7d0\n#UID_MIN 1000\nUID_MAX 2999\n";
    }
};

TEST_F(ServiceLinuxLoginDefs, TakesTheLoginRangeFromLoginDefs) {
    for (const uid_t uid : {0u, 2000u, 2999u}) {
        EXPECT_EQ(request_as(uid, socket_path_, "{\"op\":\"nope\"}\n"), kUnknown) << uid;
    }
    for (const uid_t uid : {1000u, 1999u, 3000u, 60000u}) {
        EXPECT_EQ(request_as(uid, socket_path_, "{\"op\":\"nope\"}\n"), refusal("2000 à 2999", uid)) << uid;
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

    // A client that ends its side without a line feed has said all it will: what came is the
    // request, and the reader says where it ended.
    const auto unterminated = connect_to(socket_path_);
    ASSERT_TRUE(unterminated.has_value());
    const std::string part = "{\"op\":\"keyboard_read\"";
    ASSERT_EQ(::send(*unterminated, part.data(), part.size(), MSG_NOSIGNAL), static_cast<ssize_t>(part.size()));
    ::shutdown(*unterminated, SHUT_WR);
    EXPECT_EQ(read_reply(*unterminated),
              error_reply("requête illisible : EOF while parsing an object at line 1 column 22") + "\n");
    ::close(*unterminated);
    EXPECT_EQ(stop(), 0);
}

// Until the service has read what was sent on `fd` (the bytes no longer wait in the socket).
bool read_by_the_service(int fd) {
    for (const auto end = Clock::now() + 20s; Clock::now() < end; std::this_thread::sleep_for(1ms)) {
        int unread = 0;
        if (::ioctl(fd, SIOCOUTQ, &unread) != 0) return false;
        if (unread == 0) return true;
    }
    return false;
}

// The run root with a ThinkPad keyboard LED of three levels, which the service's script drives.
class ServiceLinuxWithLed : public ServiceLinux {
protected:
    void prepare_run_root() override {
        std::filesystem::create_directories(led_);
        std::ofstream(led_ / "max_brightness") << "2\n";
        std::ofstream(led_ / "brightness") << "0\n";
        // What a client's own script says when it is run instead of the service.
        std::ofstream(fallback_.fs_path() / "sh")
            << "#!/bin/sh\necho '{\"available\":true,\"known\":true,\"level\":0,\"max_level\":1,"
               "\"source\":\"framework\",\"applied\":true,\"reason\":\"\"}'\n";
        ::chmod((fallback_.fs_path() / "sh").c_str(), 0755);
    }
    std::string brightness() const { return read_whole_file(led_ / "brightness"); }
    static std::string applied(std::uint8_t level) {
        return status_reply({true, hal::KeyboardSource::ThinkpadPm, level, 2}) + "\n";
    }
    // A write through the library's client, as `uid`: "applied N" with the level it reports, "fell
    // back" when the client's own script answered, or the error it gives.
    std::optional<std::string> client_write_as(uid_t uid, std::uint8_t level) const {
        return testing::run_as(uid, [&]() -> std::string {
            hal::BacklightOptions options;
            options.endpoint = socket_path_;
            options.script.folders = {fallback_.path()};
            const auto result = hal::write_keyboard_backlight(level, options);
            if (!result) return hal::hal_error_display(result.error());
            if (result->source == hal::KeyboardSource::Framework) return "fell back";
            return "applied " + std::to_string(result->level);
        });
    }
    // The backlight script the service is running now, once it runs: once its child is the shell,
    // not the service's own copy on its way to it (stopped there, it would hold the service in
    // its spawn, where no stop reaches it).
    pid_t running_script() const {
        std::error_code error;
        const auto service = std::filesystem::read_symlink("/proc/" + std::to_string(pid_) + "/exe", error);
        for (const auto end = Clock::now() + 20s; Clock::now() < end; std::this_thread::sleep_for(5ms)) {
            for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/task", error)) {
                std::ifstream children(task.path() / "children");
                pid_t child = 0;
                if (!(children >> child)) continue;
                const auto program = std::filesystem::read_symlink("/proc/" + std::to_string(child) + "/exe", error);
                if (!error && program != service) return child;
            }
        }
        return -1;
    }
    // A write as root on a connection of its own, whose script is held stopped once it runs;
    // go_on() lets the script go on and gives the reply.
    class HeldWrite {
    public:
        HeldWrite(const ServiceLinuxWithLed& service, std::uint8_t level) {
            const std::string request = "{\"op\":\"keyboard_write\",\"level\":" + std::to_string(level) + "}\n";
            client_ = std::thread([this, path = service.socket_path_, request] { reply_ = request_once(path, request); });
            script_ = service.running_script();
            if (script_ > 0) ::kill(script_, SIGSTOP);
        }
        ~HeldWrite() { (void)go_on(); }
        bool held() const { return script_ > 0; }
        std::optional<std::string> go_on() {
            if (script_ > 0) ::kill(std::exchange(script_, -1), SIGCONT);
            if (client_.joinable()) client_.join();
            return reply_;
        }
        // The reply once the service has ended the script itself, which is gone then.
        std::optional<std::string> ended_reply() {
            script_ = -1;
            return go_on();
        }

    private:
        std::thread client_;
        std::optional<std::string> reply_;
        pid_t script_ = -1;
    };

    // A write as uid 1001 on a connection of its own, once the service has read its request (it
    // then waits for its turn behind a held write); reply() gives what the service answered.
    class QueuedWrite {
    public:
        QueuedWrite(const ServiceLinuxWithLed& service, std::uint8_t level) {
            int queued[2];
            if (::pipe2(queued, O_CLOEXEC) != 0) return;
            const std::string request = "{\"op\":\"keyboard_write\",\"level\":" + std::to_string(level) + "}\n";
            client_ = std::thread([this, tell = queued[1], path = service.socket_path_, request] {
                reply_ = testing::run_as(1001, [&] {
                    const auto fd = connect_to(path);
                    if (!fd) return std::string("unreached");
                    (void)!::send(*fd, request.data(), request.size(), MSG_NOSIGNAL);
                    if (read_by_the_service(*fd)) (void)!::write(tell, "x", 1);
                    return read_reply(*fd);
                });
                ::close(tell);
            });
            char byte = 0;
            queued_ = ::read(queued[0], &byte, 1) == 1;
            ::close(queued[0]);
        }
        ~QueuedWrite() { (void)reply(); }
        bool queued() const { return queued_; }
        std::optional<std::string> reply() {
            if (client_.joinable()) client_.join();
            return reply_;
        }

    private:
        std::thread client_;
        std::optional<std::string> reply_;
        bool queued_ = false;
    };

    std::filesystem::path led_ = root_.fs_path() / "sys" / "class" / "leds" / "tpacpi::kbd_backlight";
    testing::TempDir fallback_;
};

// uid 1002 keeps as many silent connections open as the service lets it; uid 1001's writes and
// requests are all carried out meanwhile. (bench/service_fairness times them beside this load
// and others.)
TEST_F(ServiceLinuxWithLed, OneUsersSilentConnectionsDoNotStopAnothersWrites) {
    ServiceLoad load;
    load.silent(socket_path_, {1002}, 50);
    ASSERT_TRUE(load.wait_under_way());
    for (int i = 0; i < 20; ++i) {
        const auto level = static_cast<std::uint8_t>(1 + i % 2);
        EXPECT_EQ(client_write_as(1001, level), "applied " + std::to_string(level)) << "write " << i;
    }
    const auto served = testing::run_as(1001, [&] {
        int served = 0;
        for (int i = 0; i < 20; ++i) served += request_once(socket_path_, "{\"op\":\"nope\"}\n") == kUnknown ? 1 : 0;
        return std::to_string(served);
    });
    EXPECT_EQ(served, "20");
    EXPECT_EQ(stop(), 0);
}

// While A's write is being carried out (its script held stopped), B's write waits its turn: it
// is carried out right after A's, and both get their reply.
TEST_F(ServiceLinuxWithLed, AWriteWaitsItsTurnWhileAnotherRuns) {
    HeldWrite a(*this, 1);
    ASSERT_TRUE(a.held()) << "the service never ran its script";
    QueuedWrite b(*this, 2);
    EXPECT_TRUE(b.queued()) << "B's request was never read";
    EXPECT_EQ(a.go_on(), applied(1));
    EXPECT_EQ(b.reply(), applied(2));
    EXPECT_EQ(brightness(), "2\n");
    EXPECT_EQ(stop(), 0);
}

// A stop while A's write is being carried out (its script held stopped) and B's waits for its
// turn: B is told that the service is busy, so that its client runs its own script, and its level
// is never applied; A's client still gets a reply, the reason its script was ended for.
TEST_F(ServiceLinuxWithLed, AStopAnswersTheWaitingWriteBusyAndTheRunningOneWithItsEnd) {
    HeldWrite a(*this, 1);
    ASSERT_TRUE(a.held()) << "the service never ran its script";
    QueuedWrite b(*this, 2);
    ASSERT_TRUE(b.queued()) << "B's request was never read";
    EXPECT_EQ(stop(), 0);
    EXPECT_EQ(b.reply(), busy_reply() + "\n");
    EXPECT_EQ(a.ended_reply(),
              error_reply("ressource non disponible : script de rétroéclairage interrompu : arrêt demandé") + "\n");
    EXPECT_NE(brightness(), "2\n");
}

// While A's write is being carried out (its script held stopped), B's cannot start within its
// bound: B is told that the service is busy, runs its own script, and its level is never
// applied by the service; A's is.
TEST_F(ServiceLinuxWithLed, AWriteThatCannotStartInTimeIsToldBusyAndNeverApplied) {
    HeldWrite a(*this, 1);
    ASSERT_TRUE(a.held()) << "the service never ran its script";
    EXPECT_EQ(client_write_as(1001, 2), "fell back");
    EXPECT_EQ(a.go_on(), applied(1));
    // Once the service carries out a read again, it has nothing else left to do.
    std::optional<std::string> read;
    for (const auto end = Clock::now() + 20s; read != applied(1) && Clock::now() < end; std::this_thread::sleep_for(10ms)) {
        read = request_once(socket_path_, "{\"op\":\"keyboard_read\"}\n");
    }
    EXPECT_EQ(read, applied(1));
    EXPECT_EQ(brightness(), "1\n");
    EXPECT_EQ(stop(), 0);
}

// The connection's bound is for its request and for taking its reply, not for the script.
TEST_F(ServiceLinuxWithLed, AWriteWhoseScriptRunsPastTheConnectionsBoundStillGetsItsReply) {
    HeldWrite write(*this, 1);
    ASSERT_TRUE(write.held()) << "the service never ran its script";
    // A connection opened now is let go once its bound has passed; by then the write's has too.
    const auto silent = connect_to(socket_path_);
    ASSERT_TRUE(silent.has_value());
    EXPECT_EQ(read_reply(*silent), "");
    ::close(*silent);
    EXPECT_EQ(write.go_on(), applied(1));
    EXPECT_EQ(stop(), 0);
}

// Beside each of the loads other users can put on the service, uid 1001's writes through the
// library's client are each carried out by the service.
TEST_F(ServiceLinuxWithLed, AnotherUsersWritesAreServedBesideEveryLoad) {
    const struct {
        const char* name;
        std::function<void(ServiceLoad&)> start;
    } loads[] = {
        {"uid 1002 reading back to back from 4 threads",
         [&](ServiceLoad& load) { load.back_to_back(socket_path_, 1002, 4, "{\"op\":\"keyboard_read\"}\n"); }},
        {"8 refused uids with 32 silent connections each",
         [&](ServiceLoad& load) {
             load.silent(socket_path_, {100000, 100001, 100002, 100003, 100004, 100005, 100006, 100007}, 32);
         }},
        {"8 login uids each at its cap of silent connections",
         [&](ServiceLoad& load) { load.silent(socket_path_, {2001, 2002, 2003, 2004, 2005, 2006, 2007, 2008}, 32); }},
        {"4 processes of uid 1002 connecting and closing in a loop",
         [&](ServiceLoad& load) { load.churn(socket_path_, 1002, 4); }},
    };
    for (const auto& load : loads) {
        ServiceLoad running;
        load.start(running);
        ASSERT_TRUE(running.wait_under_way()) << load.name;
        for (int i = 0; i < 10; ++i) {
            const auto level = static_cast<std::uint8_t>(1 + i % 2);
            EXPECT_EQ(client_write_as(1001, level), "applied " + std::to_string(level)) << load.name << ": write " << i;
        }
    }
    EXPECT_EQ(stop(), 0);
}

// The caps follow what the service may hold open: a uid holding exactly its cap of silent
// connections keeps them all, and its next connection is told at once that the service is busy.
struct DescriptorCase {
    rlim_t descriptors;
    std::size_t per_uid;
};

class ServiceLinuxCaps : public ServiceLinux, public ::testing::WithParamInterface<DescriptorCase> {
protected:
    rlim_t descriptor_limit() const override { return GetParam().descriptors; }
};

TEST_P(ServiceLinuxCaps, AUidAtItsCapIsToldBusyAtOnce) {
    const std::size_t cap = GetParam().per_uid;
    const auto seen = testing::run_as(1001, [&] {
        std::vector<int> held;
        for (std::size_t i = 0; i < cap; ++i) {
            if (const auto fd = connect_to(socket_path_)) held.push_back(*fd);
        }
        const auto next = connect_to(socket_path_);
        const std::string reply = next ? read_reply(*next) : "unreached";
        std::vector<pollfd> entries;
        for (const int fd : held) entries.push_back({fd, POLLIN, 0});
        const int answered = ::poll(entries.data(), entries.size(), 0);
        return reply + std::to_string(held.size()) + " held, " + std::to_string(answered) + " answered";
    });
    EXPECT_EQ(seen, busy_reply() + "\n" + std::to_string(cap) + " held, 0 answered");
    EXPECT_EQ(stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Descriptors, ServiceLinuxCaps,
                         ::testing::Values(DescriptorCase{1024, 32}, DescriptorCase{128, 12}),
                         [](const auto& info) { return "Nofile" + std::to_string(info.param.descriptors); });

// A service whose descriptors leave room for one connection at a time: the 32 it keeps aside
// for itself and its scripts, and one.
class ServiceLinuxOnePlace : public ServiceLinux {
protected:
    rlim_t descriptor_limit() const override { return 33; }
};

// A newcomer who finds every place taken has the fullest user's newest silent connection let go
// for it (here root's, the one place, for uid 1001's): closed then and there, before the newcomer
// is served, so that its descriptor is free again, not held until its own bound has passed.
TEST_F(ServiceLinuxOnePlace, TheSilentConnectionLetGoForANewcomerIsClosedBeforeItIsServed) {
    const auto silent = connect_to(socket_path_);
    ASSERT_TRUE(silent.has_value());
    EXPECT_EQ(request_as(1001, socket_path_, "{\"op\":\"nope\"}\n"), kUnknown);
    // Nothing to wait for: the service closed the silent connection before it sent the reply.
    pollfd entry{*silent, POLLIN, 0};
    EXPECT_EQ(::poll(&entry, 1, 0), 1) << "still open once the newcomer was served";
    char byte = 0;
    EXPECT_EQ(::recv(*silent, &byte, 1, MSG_DONTWAIT), 0);
    ::close(*silent);
    EXPECT_EQ(stop(), 0);
}

// A service that may hold few descriptors keeps enough of them for its own scripts, whatever
// its clients hold.
class ServiceLinuxFewDescriptors : public ServiceLinuxWithLed {
protected:
    rlim_t descriptor_limit() const override { return 128; }
};

TEST_F(ServiceLinuxFewDescriptors, ItsScriptsStillRunBesideAFullTable) {
    ServiceLoad load;
    load.silent(socket_path_, {2001, 2002, 2003, 2004, 2005, 2006, 2007, 2008}, 16);
    ASSERT_TRUE(load.wait_under_way());
    for (int i = 0; i < 10; ++i) {
        const auto level = static_cast<std::uint8_t>(1 + i % 2);
        EXPECT_EQ(client_write_as(1001, level), "applied " + std::to_string(level)) << "write " << i;
    }
    EXPECT_EQ(stop(), 0);
}

// The processor time `pid` has had so far, all its threads together.
std::optional<std::chrono::nanoseconds> processor_time(pid_t pid) {
    clockid_t clock{};
    timespec spent{};
    if (::clock_getcpuclockid(pid, &clock) != 0 || ::clock_gettime(clock, &spent) != 0) return std::nullopt;
    return std::chrono::seconds(spent.tv_sec) + std::chrono::nanoseconds(spent.tv_nsec);
}

// With no descriptor left to take a connection with, the loop leaves it waiting in the backlog
// and sleeps instead of being woken by it again and again; once descriptors are back, it is
// served.
TEST_F(ServiceLinux, AFullDescriptorTableNeverMakesTheLoopSpin) {
    // Once the worker's thread has run: a loaded machine may start it late, and under the
    // sanitizers its first steps need a descriptor (for their check of its memory).
    ASSERT_TRUE(request_once(socket_path_, "{\"op\":\"keyboard_read\"}\n").has_value());
    rlimit saved{};
    const rlimit none{3, descriptor_limit()};  // the standard streams take them all
    ASSERT_EQ(::prlimit(pid_, RLIMIT_NOFILE, &none, &saved), 0);
    const auto client = connect_to(socket_path_);
    ASSERT_TRUE(client.has_value());
    const std::string request = "{\"op\":\"nope\"}\n";
    ASSERT_EQ(::send(*client, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    // A spinning loop is given about as much processor time as a thread of the test spinning
    // beside it, however loaded the machine is, and a waiting one a small part of it. (Its state
    // would not tell: on a loaded machine a waiting loop is seen runnable at many a look, each
    // wake waiting for a processor.) The look lasts until that thread has had 200 ms.
    const auto before = processor_time(pid_);
    std::chrono::nanoseconds spun{};
    std::thread([&spun] {
        timespec own{};
        while (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &own) == 0 &&
               (spun = std::chrono::seconds(own.tv_sec) + std::chrono::nanoseconds(own.tv_nsec)) < 200ms) {
        }
    }).join();
    const auto after = processor_time(pid_);
    ASSERT_TRUE(before && after) << "the service's processor time could not be read";
    const auto used = *after - *before;
    EXPECT_LT(used * 5, spun) << "the service had " << used.count() / 1000 << " us while a spinning thread had "
                               << spun.count() / 1000 << " us";
    ASSERT_EQ(::prlimit(pid_, RLIMIT_NOFILE, &saved, nullptr), 0);
    EXPECT_EQ(read_reply(*client), kUnknown);
    ::close(*client);
    EXPECT_EQ(stop(), 0);
}

// What the service may hold lowered while it runs, below the connections it holds: it goes on
// serving, each uid kept to the caps of the new limit, with descriptors left for its scripts.
TEST_F(ServiceLinuxWithLed, ALimitLoweredBelowItsConnectionsIsFollowed) {
    ServiceLoad load;
    load.silent(socket_path_, {2001, 2002, 2003, 2004, 2005, 2006, 2007, 2008}, 32);
    ASSERT_TRUE(load.wait_under_way());
    const rlimit lowered{128, 128};
    ASSERT_EQ(::prlimit(pid_, RLIMIT_NOFILE, &lowered, nullptr), 0);
    for (int i = 0; i < 10; ++i) {
        const auto level = static_cast<std::uint8_t>(1 + i % 2);
        EXPECT_EQ(client_write_as(1001, level), "applied " + std::to_string(level)) << "write " << i;
    }
    EXPECT_EQ(stop(), 0);
}

// The service's standard error kept in a file, for the tests that read what it said.
class ServiceLinuxSaying : public ServiceLinux {
protected:
    void prepare_service_process() const override {
        const int log = ::open(error_log().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (log >= 0) ::dup2(log, STDERR_FILENO);
        // Under the sanitizers, a leak check at the end needs descriptors that a test here may
        // have taken away, and would add lines of its own: the service's words alone are read.
        ::setenv("LSAN_OPTIONS", "detect_leaks=0", 1);
    }
    std::string error_log() const { return root_.path() + "/service.err"; }
};

// A wait that fails (here: fewer descriptors than the three it always waits on) ends the
// service with an error that says so, never as the stop it was not asked for, nor as a start
// that was refused.
TEST_F(ServiceLinuxSaying, AWaitThatFailsEndsItWithAnError) {
    // Once a request has gone through: under the sanitizers, the check of a virtual call's type
    // reads the type's table through a pipe it makes then, and with no descriptor left it takes
    // each type it had not met yet for a bad one, ending the service before it says why it stops.
    ASSERT_TRUE(request_once(socket_path_, "{\"op\":\"keyboard_read\"}\n").has_value());
    const rlimit two{2, descriptor_limit()};
    ASSERT_EQ(::prlimit(pid_, RLIMIT_NOFILE, &two, nullptr), 0);
    const auto client = connect_to(socket_path_);  // wakes the wait it is in
    ASSERT_TRUE(client.has_value());
    int status = -1;
    for (const auto end = Clock::now() + 20s; Clock::now() < end && ::waitpid(pid_, &status, WNOHANG) == 0;) {
        std::this_thread::sleep_for(10ms);
    }
    ::close(*client);
    ASSERT_TRUE(WIFEXITED(status)) << "still running, or ended by a signal";
    pid_ = -1;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string said = read_whole_file(error_log());
    EXPECT_EQ(said.rfind("erreur : service arrêté : poll : ", 0), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

// A system account's client is told so, clearly, and runs no script of its own.
TEST_F(ServiceLinuxWithLed, ARefusedAccountsClientGetsAClearError) {
    EXPECT_EQ(client_write_as(999, 2),
              "accès refusé : service réservé à root et aux comptes de connexion (uid 1000 à 60000) : uid 999 refusé");
    EXPECT_EQ(brightness(), "0\n");
    EXPECT_EQ(stop(), 0);
}

// 200 connections at once, every one accepted, then each sends its request: each is answered,
// served or told that the service is busy, and none waits beyond its bound. The counts and the
// longest wait are printed for the record.
TEST_F(ServiceLinuxWithLed, TwoHundredConnectionsAtOnceAreEachAnswered) {
    const std::string busy = error_reply("service occupé par une autre requête") + "\n";
    const struct {
        const char* name;
        std::string request, served;
        bool all_connected_first;  // else each sends right after connecting, as the client does
    } rounds[] = {
        {"reads, all connected first", "{\"op\":\"keyboard_read\"}\n", applied(0), true},
        {"unknown operations, all connected first", "{\"op\":\"nope\"}\n", kUnknown, true},
        {"reads, each sent at once", "{\"op\":\"keyboard_read\"}\n", applied(0), false},
        {"unknown operations, each sent at once", "{\"op\":\"nope\"}\n", kUnknown, false},
    };
    for (const auto& round : rounds) {
        std::vector<int> clients;
        const auto start = Clock::now();
        for (int i = 0; i < 200; ++i) {
            const auto fd = connect_to(socket_path_);
            ASSERT_TRUE(fd.has_value()) << round.name << ": connection " << i << " refused";
            clients.push_back(*fd);
            if (!round.all_connected_first) {
                (void)!::send(*fd, round.request.data(), round.request.size(), MSG_NOSIGNAL);
            }
        }
        if (round.all_connected_first) {
            for (const int fd : clients) (void)!::send(fd, round.request.data(), round.request.size(), MSG_NOSIGNAL);
        }
        int served = 0, told_busy = 0;
        double longest = 0;
        for (const int fd : clients) {
            const std::string reply = read_reply(fd);
            longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            ::close(fd);
            if (reply == round.served) {
                ++served;
            } else if (reply == busy) {
                ++told_busy;
            } else {
                ADD_FAILURE() << round.name << ": " << reply;
            }
        }
        std::printf("200 connections at once, %s: %d served, %d told busy, all answered within %.0f ms\n", round.name,
                    served, told_busy, longest);
        EXPECT_GE(served, 1) << round.name;
    }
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
