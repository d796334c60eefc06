// The Linux side of the single instance: where the lock lives, and what the running
// instance accepts on its socket.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "core/system/single_instance.h"
#include "linux/runtime_folder_linux.h"
#include "support/fake_environment.h"
#include "support/instance_holder.h"
#include "support/temp_dir.h"

namespace mirabex::ui {
namespace {

using fakes::FakeEnvironment;

std::filesystem::path own_fallback(const std::filesystem::path& temporary) {
    return temporary / ("mirabex-" + std::to_string(::geteuid()));
}

TEST(RuntimeFolder, TheUsersOwnPrivateFolderOnly) {
    testing::TempDir runtime, temporary;
    ::chmod(runtime.path().c_str(), 0700);
    FakeEnvironment environment;
    environment.variables["TMPDIR"] = temporary.path();

    environment.variables["XDG_RUNTIME_DIR"] = runtime.path();
    EXPECT_EQ(linux_port::user_runtime_folder(environment), runtime.fs_path());

    // A runtime folder others may enter, or a relative one, is not used: the fallback is made.
    ::chmod(runtime.path().c_str(), 0755);
    EXPECT_EQ(linux_port::user_runtime_folder(environment), own_fallback(temporary.fs_path()));
    struct stat made {};
    ASSERT_EQ(::lstat(own_fallback(temporary.fs_path()).c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 0777, 0700u);
    environment.variables["XDG_RUNTIME_DIR"] = "run/user";
    EXPECT_EQ(linux_port::user_runtime_folder(environment), own_fallback(temporary.fs_path()));
    environment.variables.erase("XDG_RUNTIME_DIR");
    EXPECT_EQ(linux_port::user_runtime_folder(environment), own_fallback(temporary.fs_path()));
}

TEST(RuntimeFolder, AFallbackSomeoneElsePreparedIsRefused) {
    FakeEnvironment environment;
    {
        testing::TempDir temporary;
        environment.variables["TMPDIR"] = temporary.path();
        ASSERT_EQ(::mkdir(own_fallback(temporary.fs_path()).c_str(), 0777), 0);
        ::chmod(own_fallback(temporary.fs_path()).c_str(), 0777);
        EXPECT_EQ(linux_port::user_runtime_folder(environment), std::nullopt) << "open to everyone";
    }
    {
        testing::TempDir temporary, elsewhere;
        environment.variables["TMPDIR"] = temporary.path();
        ::chmod(elsewhere.path().c_str(), 0700);
        ASSERT_EQ(::symlink(elsewhere.path().c_str(), own_fallback(temporary.fs_path()).c_str()), 0);
        EXPECT_EQ(linux_port::user_runtime_folder(environment), std::nullopt) << "a link";
    }
    if (::geteuid() == 0) {
        testing::TempDir temporary;
        environment.variables["TMPDIR"] = temporary.path();
        ASSERT_EQ(::mkdir(own_fallback(temporary.fs_path()).c_str(), 0700), 0);
        ASSERT_EQ(::chown(own_fallback(temporary.fs_path()).c_str(), 4242, 4242), 0);
        EXPECT_EQ(linux_port::user_runtime_folder(environment), std::nullopt) << "another user's";
    }
}

class ActivationSocket : public ::testing::Test {
protected:
    void SetUp() override {
        ::chmod(folder_.path().c_str(), 0700);
        settings_.runtime_folder = folder_.fs_path();
        settings_.name = testing_programs::unique_instance_name();
        settings_.tries = 1;
        settings_.pause = std::chrono::milliseconds(0);
    }

    // A connection as a stray local program would open one; the caller closes it.
    int connect_raw() {
        const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_GE(client, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = (folder_.fs_path() / (settings_.name + ".socket")).string();
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        EXPECT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        return client;
    }

    // True once the listener has closed `connection`, which it does only when it is done with
    // it (an activation's handler has run by then). The bound is reached only by a listener
    // that is stuck.
    static bool closed_by_listener(int connection) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd ready{connection, POLLIN, 0};
            if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
            char byte;
            if (::recv(connection, &byte, 1, 0) <= 0) return true;
        }
    }

    // Sends `bytes`, says it has nothing more, and waits until the listener is done with them.
    void send_raw(std::string_view bytes) {
        const int client = connect_raw();
        if (!bytes.empty()) {
            EXPECT_EQ(::send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
        }
        ::shutdown(client, SHUT_WR);
        EXPECT_TRUE(closed_by_listener(client)) << "the listener never let go of " << bytes;
        ::close(client);
    }

    // The listener takes connections in the order they came: once an empty one is done with,
    // so is every request sent before it.
    void settle() { send_raw(""); }

    static bool wait_for(const std::atomic<int>& count, int value) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (count.load() < value && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return count.load() >= value;
    }

    testing::TempDir folder_;
    InstanceSettings settings_;
};

TEST_F(ActivationSocket, OnlyTheExactMessageActivates) {
    SingleInstanceGuard guard = SingleInstanceGuard::acquire(settings_);
    ASSERT_TRUE(guard.guarded());
    std::atomic<int> activations{0};
    guard.on_activate([&] { ++activations; });

    send_raw("show\n");
    send_raw("activate");  // cut short
    send_raw("activate\nactivate\n");
    EXPECT_EQ(activations.load(), 0);

    // A client that says nothing holds a later start up only until the listener gives up on it.
    const int silent = connect_raw();
    EXPECT_EQ(SingleInstanceGuard::acquire(settings_).answer(), SingleInstanceGuard::Answer::AnotherInstance);
    EXPECT_TRUE(wait_for(activations, 1));
    EXPECT_TRUE(closed_by_listener(silent));
    ::close(silent);
    settle();
    EXPECT_EQ(activations.load(), 1);
}

TEST_F(ActivationSocket, AClientDribblingBytesHoldsTheListenerForOneBoundInAll) {
    SingleInstanceGuard guard = SingleInstanceGuard::acquire(settings_);
    ASSERT_TRUE(guard.guarded());
    std::atomic<int> activations{0};
    guard.on_activate([&] { ++activations; });

    // The exact message, one byte every 600 ms: each byte comes well within any bound on a
    // single read, the whole takes nearly five seconds.
    const int slow = connect_raw();
    int activations_before_its_last_byte = -1;
    std::thread dribble([&] {
        constexpr std::string_view message = "activate\n";
        for (std::size_t i = 0; i < message.size(); ++i) {
            if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(600));
            if (i + 1 == message.size()) activations_before_its_last_byte = activations.load();
            (void)::send(slow, &message[i], 1, MSG_NOSIGNAL);
        }
    });
    // Connected after the slow client, so served after it.
    EXPECT_EQ(SingleInstanceGuard::acquire(settings_).answer(), SingleInstanceGuard::Answer::AnotherInstance);
    EXPECT_TRUE(wait_for(activations, 1));
    dribble.join();
    ::close(slow);
    settle();
    EXPECT_EQ(activations_before_its_last_byte, 1) << "the later start waited for the slow client";
    EXPECT_EQ(activations.load(), 1) << "a message that took longer than the bound counted";
}

TEST_F(ActivationSocket, ARequestBeforeTheHandlerIsDeliveredOnceAtRegistration) {
    SingleInstanceGuard guard = SingleInstanceGuard::acquire(settings_);
    ASSERT_TRUE(guard.guarded());
    EXPECT_EQ(SingleInstanceGuard::acquire(settings_).answer(), SingleInstanceGuard::Answer::AnotherInstance);
    EXPECT_EQ(SingleInstanceGuard::acquire(settings_).answer(), SingleInstanceGuard::Answer::AnotherInstance);
    settle();
    std::atomic<int> activations{0};
    guard.on_activate([&] { ++activations; });
    EXPECT_EQ(activations.load(), 1);
    EXPECT_EQ(SingleInstanceGuard::acquire(settings_).answer(), SingleInstanceGuard::Answer::AnotherInstance);
    EXPECT_TRUE(wait_for(activations, 2));
}

TEST_F(ActivationSocket, TheSocketGoesWithTheGuardAndAStaleOneIsReplaced) {
    const auto socket_path = folder_.fs_path() / (settings_.name + ".socket");
    {
        SingleInstanceGuard guard = SingleInstanceGuard::acquire(settings_);
        ASSERT_TRUE(guard.guarded());
        EXPECT_TRUE(std::filesystem::is_socket(socket_path));
    }
    EXPECT_FALSE(std::filesystem::exists(socket_path));
    // What a crashed instance leaves: a socket file nobody listens on, the lock file free.
    { std::ofstream(socket_path) << "stale"; }
    SingleInstanceGuard guard = SingleInstanceGuard::acquire(settings_);
    ASSERT_TRUE(guard.guarded());
    std::atomic<int> activations{0};
    guard.on_activate([&] { ++activations; });
    EXPECT_EQ(SingleInstanceGuard::acquire(settings_).answer(), SingleInstanceGuard::Answer::AnotherInstance);
    EXPECT_TRUE(wait_for(activations, 1));
}

TEST_F(ActivationSocket, WithoutALockFileTheProgramRunsUnguarded) {
    settings_.runtime_folder = folder_.fs_path() / "missing";
    const SingleInstanceGuard guard = SingleInstanceGuard::acquire(settings_);
    EXPECT_TRUE(guard.is_first_instance());
    EXPECT_FALSE(guard.guarded());
}

}  // namespace
}  // namespace mirabex::ui
