// The Linux side of the single instance: where the lock lives, and what the running
// instance accepts on its socket.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "core/single_instance.h"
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

    // Sends raw bytes as a stray local program would; the connection is left open `hold` long.
    void send_raw(std::string_view bytes, std::chrono::milliseconds hold = {}) {
        const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(client, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = (folder_.fs_path() / (settings_.name + ".socket")).string();
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        if (!bytes.empty()) {
            ASSERT_EQ(::send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
        }
        std::this_thread::sleep_for(hold);
        ::close(client);
    }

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
    // A client that says nothing for longer than the read bound holds nobody up for good.
    std::thread silent([&] { send_raw("", std::chrono::milliseconds(1500)); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(SingleInstanceGuard::acquire(settings_).answer(), SingleInstanceGuard::Answer::AnotherInstance);
    EXPECT_TRUE(wait_for(activations, 1));
    silent.join();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(activations.load(), 1);
}

TEST_F(ActivationSocket, ARequestBeforeTheHandlerIsDeliveredOnceAtRegistration) {
    SingleInstanceGuard guard = SingleInstanceGuard::acquire(settings_);
    ASSERT_TRUE(guard.guarded());
    EXPECT_EQ(SingleInstanceGuard::acquire(settings_).answer(), SingleInstanceGuard::Answer::AnotherInstance);
    EXPECT_EQ(SingleInstanceGuard::acquire(settings_).answer(), SingleInstanceGuard::Answer::AnotherInstance);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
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
