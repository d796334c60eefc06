// The backlight exchange: the service over the platform's transport, then the script path
// with the tests' own shell.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>
#include <vector>

#include "backlight/transport.h"
#include "mirabex/hal/backlight.h"
#include "support/backlight_server.h"
#include "support/file_text.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "support/linux/unprivileged.h"
#endif

namespace mirabex::hal {
namespace {

using testing::ServerBehaviour;
using testing::TestBacklightServer;

const std::string kReply =
    R"({"available":true,"known":true,"level":1,"max_level":2,"source":"thinkpad-pm","applied":true,"verified":true,"reason":""})"
    "\n";
const KeyboardStatus kStatus{true, KeyboardSource::ThinkpadPm, 1, 2};

#ifdef _WIN32
const std::string kShellLabel = "PowerShell";
const std::string kNoService = "\\\\.\\pipe\\mirabex-test-nobody-here";
#else
const std::string kShellLabel = "sh";
const std::string kNoService = "/nonexistent/mirabex/hal.sock";
#endif

std::size_t files_in(const testing::TempDir& dir) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir.fs_path()), {}));
}

TEST(BacklightRequestLine, ExactBytesOfBothModes) {
    EXPECT_EQ(keyboard_request_line("read", 0), "{\"op\":\"keyboard_read\"}\n");
    EXPECT_EQ(keyboard_request_line("read", 0).size(), 23u);
    EXPECT_EQ(keyboard_request_line("write", 1), "{\"op\":\"keyboard_write\",\"level\":1}\n");
    EXPECT_EQ(keyboard_request_line("write", 7), "{\"op\":\"keyboard_write\",\"level\":2}\n");
    EXPECT_EQ(keyboard_request_line("write", 0).size(), 34u);
    EXPECT_EQ(keyboard_request_line("Write", 2), "{\"op\":\"keyboard_read\"}\n");
}

// The service answers however it answers; an opened connection never falls back to the script.
struct ServiceCase {
    const char* name;
    ServerBehaviour behaviour;
    std::string reply;
    HalResult<KeyboardStatus> expected;
};

TEST(BacklightService, ExchangesOverTheServiceTransport) {
    const std::string long_reply = std::string(5000, ' ') + kReply;
    const ServiceCase cases[] = {
        {"whole reply", ServerBehaviour::Reply, kReply, kStatus},
        {"reply in two writes", ServerBehaviour::ReplyInTwoWrites, kReply, kStatus},
        {"line feed ends the reply", ServerBehaviour::Reply, kReply + "{\"garbage\":", kStatus},
        {"closed before a byte", ServerBehaviour::CloseBeforeReply, "",
         fail(HalError::unavailable("service HAL joignable mais échange interrompu"))},
        {"service error reply", ServerBehaviour::Reply,
         R"({"available":false,"known":false,"level":0,"max_level":0,"source":"","applied":false,"reason":"niveau refusé"})"
         "\n",
         fail(HalError::unavailable("niveau refusé"))},
        // The service's own errors come as their display form: the client's names the kind once.
        {"service error of the library", ServerBehaviour::Reply,
         R"({"available":false,"known":false,"level":0,"max_level":0,"source":"","applied":false,)"
         R"("reason":"ressource non disponible : aucune LED"})" "\n",
         fail(HalError::unavailable("aucune LED"))},
        {"service error of another kind", ServerBehaviour::Reply,
         R"({"available":false,"known":false,"level":0,"max_level":0,"source":"","applied":false,)"
         R"("reason":"accès refusé : brightness en lecture seule"})" "\n",
         fail(HalError::denied("brightness en lecture seule"))},
    };
    testing::TempDir no_shell, temp;
    for (const auto& c : cases) {
        TestBacklightServer server(c.behaviour, c.reply);
        BacklightOptions options;
        options.endpoint = server.endpoint();
        options.trusted_server_pid = backlight_detail::current_process_id();
        options.script.folders = {no_shell.path()};
        options.temp_folder = temp.path();
        const auto result = read_keyboard_backlight(options);
        EXPECT_EQ(result.ok(), c.expected.ok()) << c.name;
        if (result.ok() && c.expected.ok()) {
            EXPECT_EQ(*result, *c.expected) << c.name;
        } else if (!result.ok() && !c.expected.ok()) {
            EXPECT_EQ(result.error(), c.expected.error()) << c.name;
        }
        EXPECT_EQ(server.request(), "{\"op\":\"keyboard_read\"}\n") << c.name;
    }

    // A value that does not end within the first 4096 bytes is cut there.
    TestBacklightServer server(ServerBehaviour::Reply, long_reply);
    BacklightOptions options;
    options.endpoint = server.endpoint();
    options.trusted_server_pid = backlight_detail::current_process_id();
    const auto cut = write_keyboard_backlight(9, options);
    ASSERT_FALSE(cut.ok());
    EXPECT_EQ(cut.error().kind, HalErrorKind::Invalid) << cut.error().message;
    EXPECT_EQ(server.request(), "{\"op\":\"keyboard_write\",\"level\":2}\n");
}

// A service with no room for a client answers before reading and closes its end at once, so the
// request may find the connection closed already: the answer is read all the same. Several
// rounds, since the service's close and the client's write race.
TEST(BacklightService, AnAnswerGivenBeforeTheRequestIsStillRead) {
    for (int round = 0; round < 50; ++round) {
        TestBacklightServer server(ServerBehaviour::AnswerUnread, kReply);
        BacklightOptions options;
        options.endpoint = server.endpoint();
        options.trusted_server_pid = backlight_detail::current_process_id();
        const auto result = read_keyboard_backlight(options);
        ASSERT_TRUE(result.ok()) << "round " << round << ": " << result.error().message;
        EXPECT_EQ(*result, kStatus) << "round " << round;
    }
}

TEST(BacklightService, ASilentServiceIsGivenUpAtTheBound) {
    TestBacklightServer server(ServerBehaviour::Silent, "");
    BacklightOptions options;
    options.endpoint = server.endpoint();
    options.trusted_server_pid = backlight_detail::current_process_id();
    options.exchange_timeout = std::chrono::seconds(1);
    const auto result = read_keyboard_backlight(options);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), HalError::unavailable("service HAL MirabexHal sans réponse après 1 s"));
}

TEST(BacklightService, AnUnexpectedServerIsRefusedWithoutFallingBack) {
    testing::ScopedEnv env;
    env.set("MIRABEX_FAKE_REPLY", kReply).set("MIRABEX_FAKE_RECORD", std::nullopt).set("MIRABEX_FAKE_EXIT", "0");
    TestBacklightServer server(ServerBehaviour::Reply, kReply);
    BacklightOptions options;
    options.endpoint = server.endpoint();
    options.trusted_server_pid = backlight_detail::current_process_id() + 1;
    options.script.folders = testing::test_programs_lookup();
    const auto result = read_keyboard_backlight(options);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, HalErrorKind::Denied);
    EXPECT_NE(result.error().message.find("n'est pas le service MirabexHal"), std::string::npos) << result.error().message;
}

#ifndef _WIN32
// One connection to `path` and at once closed: a server that waits for its one client stops
// waiting, whether or not the client under test came.
void knock(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    (void)::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::close(fd);
}

// With no server named, the service's socket is trusted only when root listens on it: one that
// another user listens on in its place (in a run root of theirs, a folder they may write) is
// refused before it is sent the request, so that its reply is never taken for the service's,
// and the client does not run its own script either, as it would with no service there.
TEST(BacklightService, AServerOfAnotherUserIsRefusedWhereNoneIsNamed) {
    if (::geteuid() != 0) GTEST_SKIP() << "the server runs as nobody";
    testing::TempDir work;
    testing::ScopedEnv env;
    const auto record = work.fs_path() / "record.txt";
    env.set("MIRABEX_FAKE_REPLY", kReply).set("MIRABEX_FAKE_RECORD", record.string()).set("MIRABEX_FAKE_EXIT", "0");
    // nobody's server says its process and its socket once it listens, and gives what it received
    // once its one connection is over.
    int said[2];
    ASSERT_EQ(::pipe2(said, O_CLOEXEC), 0);
    std::optional<std::string> received;
    std::thread nobody([&] {
        received = testing::run_as(65534, [&] {
            TestBacklightServer server(ServerBehaviour::Reply, kReply);
            const std::string where = std::to_string(::getpid()) + " " + server.endpoint() + "\n";
            (void)!::write(said[1], where.data(), where.size());
            return server.request();
        });
        ::close(said[1]);
    });
    std::string line;
    for (char c = 0; ::read(said[0], &c, 1) == 1 && c != '\n';) line += c;
    ::close(said[0]);
    const std::size_t space = line.find(' ');
    const std::string pid = line.substr(0, space);
    const std::string endpoint = space == std::string::npos ? "" : line.substr(space + 1);
    std::optional<HalResult<KeyboardStatus>> result;
    if (!endpoint.empty()) {
        BacklightOptions options;
        options.endpoint = endpoint;
        options.script.folders = testing::test_programs_lookup();
        result = read_keyboard_backlight(options);
        knock(endpoint);
    }
    nobody.join();
    ASSERT_TRUE(result.has_value()) << "nobody's server never listened";
    ASSERT_FALSE(result->ok()) << "its reply was taken";
    EXPECT_EQ(result->error(), HalError::denied("le serveur de " + endpoint + " n'est pas le service MirabexHal (processus " +
                                                pid + ", uid 65534)"));
    EXPECT_EQ(received, "") << "the request reached it";
    EXPECT_FALSE(std::filesystem::exists(record)) << "the client ran its own script";
}
#endif

// The service's replies about the request rather than the backlight: busy is answered as an
// unreachable service is (the client's own script runs), a refusal is a clear error of its own
// (no script runs).
TEST(BacklightService, BusyRunsTheOwnScriptAndARefusalIsDenied) {
    const auto error_reply = [](const std::string& reason) {
        return R"({"applied":false,"available":false,"known":false,"level":0,"max_level":0,"reason":")" + reason +
               R"(","source":""})" "\n";
    };
    const std::string refusal =
        "service réservé à root et aux comptes de connexion (uid 1000 à 60000) : uid 999 refusé";
    const struct {
        const char* name;
        std::string reply;
        HalResult<KeyboardStatus> expected;
        bool script_ran;
    } cases[] = {
        {"busy", error_reply("service occupé par une autre requête"), kStatus, true},
        {"refused", error_reply(refusal), fail(HalError::denied(refusal)), false},
        {"busy as a backlight reason", error_reply("service occupé par une autre requête, vraiment"),
         fail(HalError::unavailable("service occupé par une autre requête, vraiment")), false},
    };
    for (const auto& c : cases) {
        testing::TempDir temp, work;
        testing::ScopedEnv env;
        const auto record = work.fs_path() / "record.txt";
        env.set("MIRABEX_FAKE_REPLY", kReply).set("MIRABEX_FAKE_RECORD", record.string()).set("MIRABEX_FAKE_EXIT", "0");
        TestBacklightServer server(ServerBehaviour::Reply, c.reply);
        BacklightOptions options;
        options.endpoint = server.endpoint();
        options.trusted_server_pid = backlight_detail::current_process_id();
        options.script.folders = testing::test_programs_lookup();
        options.temp_folder = temp.path();
        const auto result = write_keyboard_backlight(1, options);
        ASSERT_EQ(result.ok(), c.expected.ok()) << c.name;
        if (result.ok()) {
            EXPECT_EQ(*result, *c.expected) << c.name;
        } else {
            EXPECT_EQ(result.error(), c.expected.error()) << c.name;
        }
        EXPECT_EQ(std::filesystem::exists(record), c.script_ran) << c.name;
        EXPECT_EQ(server.request(), "{\"op\":\"keyboard_write\",\"level\":1}\n") << c.name;
    }
}

// A service whose every place is taken for a moment is waited for: the client is served once
// there is room, and its own script never runs.
TEST(BacklightService, AServiceWithNoRoomIsWaitedForAMoment) {
    testing::TempDir temp, work;
    testing::ScopedEnv env;
    const auto record = work.fs_path() / "record.txt";
    env.set("MIRABEX_FAKE_REPLY", kReply).set("MIRABEX_FAKE_RECORD", record.string()).set("MIRABEX_FAKE_EXIT", "0");
    TestBacklightServer server(ServerBehaviour::ReplyOnceRoomIsMade, kReply);
    BacklightOptions options;
    options.endpoint = server.endpoint();
    options.trusted_server_pid = backlight_detail::current_process_id();
    options.script.folders = testing::test_programs_lookup();
    options.temp_folder = temp.path();
    std::atomic<std::uint64_t> client_thread{0};
    std::optional<HalResult<KeyboardStatus>> result;
    std::thread client([&] {
        client_thread = testing::this_thread_number();
        result = write_keyboard_backlight(1, options);
    });
    while (client_thread == 0) std::this_thread::yield();
    EXPECT_TRUE(testing::waits_for_room(client_thread));
    server.make_room();
    client.join();
    ASSERT_TRUE(result.has_value());
    ASSERT_TRUE(result->ok()) << result->error().message;
    EXPECT_EQ(**result, kStatus);
    EXPECT_FALSE(std::filesystem::exists(record)) << "the client ran its own script";
}

struct ScriptFixture {
    testing::TempDir temp;   // the script's temporary folder
    testing::TempDir work;   // the fake shell's record
    testing::ScopedEnv env;
    BacklightOptions options;

    ScriptFixture(const std::string& reply, const char* exit_code) {
        env.set("MIRABEX_FAKE_RECORD", (work.fs_path() / "record.txt").string())
            .set("MIRABEX_FAKE_REPLY", reply)
            .set("MIRABEX_FAKE_EXIT", exit_code)
            .set("MIRABEX_FAKE_HANG", std::nullopt);
        options.endpoint = kNoService;
        options.script.folders = testing::test_programs_lookup();
        options.temp_folder = temp.path();
        options.framework_folder = "C:\\Program Files\\Mirabex\\framework";
    }
    std::string record() const { return testing::read_whole_file(work.fs_path() / "record.txt"); }
    std::string script_name() const {
        return "mirabex-keyboard-" + std::to_string(backlight_detail::current_process_id()) +
               std::string(backlight_detail::script_extension());
    }
    // The fixed name right in the temporary folder, where someone else could plant it.
    std::string planted_path() const { return backlight_detail::join_path(temp.path(), script_name()); }
    // The path the shell was given: the fixed name in a fresh folder one below the temporary folder.
    std::string script_path() const {
        const std::string recorded = record();
        const auto file_flag = recorded.find("-File\n");
        const std::size_t start = file_flag == std::string::npos ? 0 : file_flag + 6;
        const std::string path = recorded.substr(start, recorded.find('\n', start) - start);
        const auto folder = backlight_detail::parent_folder(path);
        EXPECT_TRUE(folder && backlight_detail::parent_folder(*folder) == temp.path()) << path;
        EXPECT_EQ(path.rfind(backlight_detail::join_path(temp.path(), "mirabex-"), 0), 0u) << path;
        EXPECT_EQ(backlight_detail::join_path(folder.value_or(""), script_name()), path);
        return path;
    }
    // The command line the platform's shell must be given (PowerShell without the user's
    // profile, prompts or execution policy), and the script as it stands in the source tree:
    // neither is taken from the code under test.
    std::string expected_record(const char* mode, const char* level) const {
        const std::string path = script_path();
#ifdef _WIN32
        const std::vector<std::string> arguments = {"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass",
                                                    "-File", path, "-Mode", mode, "-Level", level,
                                                    "-FrameworkDir", *options.framework_folder};
        const char* script = "keyboard_backlight.ps1";
#else
        const std::vector<std::string> arguments = {path, "-Mode", mode, "-Level", level,
                                                    "-FrameworkDir", *options.framework_folder};
        const char* script = "keyboard_backlight.sh";
#endif
        std::string lines;
        for (const std::string& a : arguments) lines += a + "\n";
        return lines + "--- script\n" +
               testing::read_whole_file(testing::test_path(MIRABEX_SOURCE_ROOT) / "mirabex-hal" / "scripts" / script);
    }
};

TEST(BacklightScript, RunsTheEmbeddedScriptFromAnExclusiveTemporaryFile) {
    {
        ScriptFixture fixture(kReply, "0");
        const auto result = write_keyboard_backlight(7, fixture.options);
        ASSERT_TRUE(result.ok()) << result.error().message;
        EXPECT_EQ(*result, kStatus);
        EXPECT_EQ(fixture.record(), fixture.expected_record("write", "2"));
        EXPECT_EQ(files_in(fixture.temp), 0u);
    }
    {
        ScriptFixture fixture(kReply, "0");
        ASSERT_TRUE(read_keyboard_backlight(fixture.options).ok());
        EXPECT_EQ(fixture.record(), fixture.expected_record("read", "0"));
        // The script carries the whole text, PowerShell's argument list included.
        EXPECT_NE(fixture.record().find("-Mode"), std::string::npos);
    }
    {
        // The service calls the script path directly.
        ScriptFixture fixture(kReply, "0");
        fixture.options.endpoint.clear();
        ASSERT_TRUE(keyboard_backlight_via_script("write", 1, fixture.options).ok());
        EXPECT_EQ(fixture.record(), fixture.expected_record("write", "1"));
    }
}

TEST(BacklightScript, FailuresLeaveNoScriptBehind) {
    {
        ScriptFixture fixture(kReply, "3");
        EXPECT_EQ(read_keyboard_backlight(fixture.options).error(),
                  HalError::unavailable("commande de rétroéclairage en échec"));
        EXPECT_EQ(files_in(fixture.temp), 0u);
    }
    {
        ScriptFixture fixture("", "0");
        const auto result = read_keyboard_backlight(fixture.options);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().kind, HalErrorKind::Invalid);
        EXPECT_EQ(result.error().message.rfind("réponse de rétroéclairage illisible : ", 0), 0u) << result.error().message;
        EXPECT_EQ(files_in(fixture.temp), 0u);
    }
    {
        ScriptFixture fixture(kReply, "0");
        fixture.env.set("MIRABEX_FAKE_HANG", "1");
        fixture.options.script.timeout = std::chrono::seconds(2);
        const auto result = read_keyboard_backlight(fixture.options);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(),
                  HalError::unavailable(kShellLabel + " sans réponse après 2 s : script de rétroéclairage arrêté"));
        EXPECT_EQ(files_in(fixture.temp), 0u);
    }
    {
        ScriptFixture fixture(kReply, "0");
        testing::TempDir no_shell;
        fixture.options.script.folders = {no_shell.path()};
        const auto result = read_keyboard_backlight(fixture.options);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().message.rfind(kShellLabel + " indisponible : ", 0), 0u) << result.error().message;
        EXPECT_EQ(files_in(fixture.temp), 0u);
    }
}

// A temporary folder may be shared (/tmp, C:\Windows\Temp): someone who takes the script's
// name there first neither blocks the call nor gets their file run or removed.
TEST(BacklightScript, APlantedFileIsNeitherRunNorRemoved) {
    ScriptFixture fixture(kReply, "0");
    { std::ofstream(fixture.planted_path(), std::ios::binary) << "planted"; }
    const auto result = read_keyboard_backlight(fixture.options);
    ASSERT_TRUE(result.ok()) << result.error().message;
    EXPECT_EQ(fixture.record(), fixture.expected_record("read", "0"));
    EXPECT_EQ(files_in(fixture.temp), 1u);
    EXPECT_EQ(testing::read_whole_file(fixture.planted_path()), "planted");
}

// Each call has a folder of its own, so two calls at once (two threads of the service) never
// meet; the shell's own temporary files go there too (Windows: TEMP and TMP).
TEST(BacklightScript, EachCallHasAFolderOfItsOwn) {
    ScriptFixture fixture(kReply, "0");
    fixture.env.set("MIRABEX_FAKE_ENV_RECORD", (fixture.work.fs_path() / "env.txt").string());
    std::vector<std::string> folders;
    for (int call = 0; call < 2; ++call) {
        ASSERT_TRUE(read_keyboard_backlight(fixture.options).ok());
        const std::string folder = backlight_detail::parent_folder(fixture.script_path()).value_or("");
        folders.push_back(folder);
        const std::string env = testing::read_whole_file(fixture.work.fs_path() / "env.txt");
#ifdef _WIN32
        EXPECT_EQ(env, "TEMP=" + folder + "\nTMP=" + folder + "\n");
#else
        EXPECT_NE(env.find("TEMP="), std::string::npos) << env;  // left as the caller's
#endif
    }
    EXPECT_NE(folders[0], folders[1]);
    EXPECT_EQ(files_in(fixture.temp), 0u);
}

// Beside the executable by default: the build makes one beside the test program. The script
// runs the tools it finds there, so any caller is given it only where no one but the system and
// its owner could have filled it, and a privileged one (root, wine's elevated user) only where no
// one but the system could. Otherwise, and where there is none, it gets an empty folder, for which
// the script looks for no tool, as it would find none in a folder that is not there.
TEST(BacklightScript, FrameworkFolderIsBesideTheExecutable) {
    ScriptFixture fixture(kReply, "0");
    fixture.options.framework_folder.reset();
    ASSERT_TRUE(read_keyboard_backlight(fixture.options).ok());
    const auto self = backlight_detail::executable_path();
    ASSERT_TRUE(self.has_value());
    const std::string beside = backlight_detail::join_path(*backlight_detail::parent_folder(*self), "framework");
    const std::string expected = backlight_detail::framework_folder_beside(*self, running_privileged());
    EXPECT_TRUE(expected.empty() || expected == beside) << expected;
    EXPECT_NE(fixture.record().find("-FrameworkDir\n" + expected + "\n--- script\n"), std::string::npos)
        << fixture.record();
}

}  // namespace
}  // namespace mirabex::hal
