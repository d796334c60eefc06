// External programs: quoting, lookup order, captured output, exit codes and the time bound.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#ifdef _WIN32
#include <windows.h>
#endif

#include "mirabex/hal/process.h"
#include "support/file_text.h"
#include "support/process_probe.h"
#ifndef _WIN32
#include <signal.h>

#include "support/linux/program_copy.h"
#endif
#include "support/scoped_env.h"
#include "support/stop_signal.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace mirabex::hal {
namespace {

using namespace std::chrono_literals;

// Passed as the folders of the runs below, so the helper programs are found there whatever PATH
// holds.
const std::vector<std::string> kTestPrograms = testing::test_programs_lookup();

// The lookup compares whole file names, so the suffix has to be part of the name on Windows.
std::string program_name(std::string_view base) {
#ifdef _WIN32
    return std::string(base) + ".exe";
#else
    return std::string(base);
#endif
}

// Follows the rules of the usual Windows argument parser: a backslash is literal unless a run of
// them leads up to a quote, in which case each one is doubled.
TEST(CommandLineQuoting, QuotesOnlyWhatTheParserWouldSplitOrUnescape) {
    struct Case {
        const char* argument;
        const char* quoted;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"", "\"\""},
        {"two words", "\"two words\""},
        {"tab\there", "\"tab\there\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"a\"b", "a\\\"b"},
        {"C:\\dir\\", "C:\\dir\\"},
        {"C:\\my dir\\", "\"C:\\my dir\\\\\""},
        {"back\\\\\"quote", "back\\\\\\\\\\\"quote"},
        {"mid\\\\dle", "mid\\\\dle"},
        {"line\nbreak", "line\nbreak"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quote_command_line_argument(c.argument), c.quoted) << "argument: " << c.argument;
    }
    // The program's name is quoted even without a space in it, unlike the arguments.
    EXPECT_EQ(build_command_line("powercfg.exe", {"/setactive", "x y"}), "\"powercfg.exe\" /setactive \"x y\"");
    EXPECT_EQ(build_command_line("p.exe", {}), "\"p.exe\"");
}

// Windows failure codes such as 0xc0000005 have the top bit set and are only recognisable in
// hexadecimal. 0x7fffffff is the last value shown in decimal.
TEST(ExitStatusText, DecimalUnlessTheTopBitIsSet) {
    EXPECT_EQ(exit_status_text(0), "exit code: 0");
    EXPECT_EQ(exit_status_text(1), "exit code: 1");
    EXPECT_EQ(exit_status_text(0x7fffffffu), "exit code: 2147483647");
    EXPECT_EQ(exit_status_text(0xc0000005u), "exit code: 0xc0000005");
}

TEST(ProgramLookup, TakesTheFirstFolderInOrderAndSkipsWhatCannotRun) {
    testing::TempDir first, second;
    const auto name = program_name("tool");
    // The execute permission matters outside Windows, where a file without it is no program. The
    // stream is a temporary, so the file is closed before its permissions change.
    const auto make = [&](const testing::TempDir& dir) {
        const auto path = dir.fs_path() / name;
        std::ofstream(path) << "#!/bin/sh\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    };
    const auto in_second = make(second);
    // The same call is made before and after the first folder gets its copy; the changed answer
    // shows that the order of the folders decides.
    EXPECT_EQ(find_program(name, {first.path(), second.path()}), in_second.string());
    const auto in_first = make(first);
    EXPECT_EQ(find_program(name, {first.path(), second.path()}), in_first.string());

    // A folder of that name is no program; relative folders (the working folder) are never searched.
    testing::TempDir third;
    std::filesystem::create_directory(third.fs_path() / name);
    EXPECT_EQ(find_program(name, {third.path(), second.path()}), in_second.string());
    EXPECT_EQ(find_program(name, {".", "relative"}), std::nullopt);
    // Only bare names are looked up.
    EXPECT_EQ(find_program("../" + name, {second.path()}), std::nullopt);
    EXPECT_EQ(find_program("", {second.path()}), std::nullopt);
}

TEST(ProgramLookup, StandardFoldersStartWithTheExecutablesOwnPrivilegedOnesAreFixed) {
    // Both lists are taken before PATH is altered below.
    const auto standard = program_search_folders(ProgramLookup::Standard);
    const auto privileged = program_search_folders(ProgramLookup::Privileged);
    ASSERT_GE(standard.size(), 2u);
#ifdef _WIN32
    wchar_t buffer[MAX_PATH + 1] = {};
    // The call fills the buffer and returns the length without the final zero. Arguments are
    // evaluated before the string is built, so it copies the filled buffer.
    const std::string system = std::filesystem::path(std::wstring(buffer, GetSystemDirectoryW(buffer, MAX_PATH + 1))).string();
    const std::string windows = std::filesystem::path(std::wstring(buffer, GetWindowsDirectoryW(buffer, MAX_PATH + 1))).string();
    // Wine shows the Z: drive that holds the build as a link (a reparse point): no folder on it
    // is the executable's own to trust, and the lookup starts with the system folder.
    EXPECT_EQ(standard.at(0), system);
    EXPECT_EQ(standard.at(1), windows);
#else
    // The build folder is root's or the user's own, closed to others.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(standard.front()) / program_name("mirabex-hal-tests")))
        << standard.front();
#endif
    for (const auto& folder : standard) EXPECT_TRUE(std::filesystem::path(folder).is_absolute()) << folder;

    // Nothing a user may have written: not the executable's folder, not PATH.
    testing::ScopedEnv env;
#ifdef _WIN32
    env.set("PATH", "C:\\Users\\Public\\bin");
    EXPECT_EQ(privileged, (std::vector<std::string>{system, windows, system + "\\WindowsPowerShell\\v1.0"}));
    // Wine's user is an elevated administrator: this process gets the fixed folders only.
    EXPECT_EQ(program_search_folders(), privileged);
#else
    // PATH now holds a folder a user could write to. The privileged list is asked for again below,
    // since the one from the top was made before this change and would prove nothing.
    env.set("PATH", "/home/user/bin:/usr/bin");
    const std::vector<std::string> fixed{"/usr/sbin", "/usr/bin", "/sbin", "/bin"};
    EXPECT_EQ(program_search_folders(ProgramLookup::Privileged), fixed);
    // Root gets the fixed folders only; an ordinary user its own folder first and PATH last.
    if (::geteuid() == 0) {
        EXPECT_EQ(program_search_folders(), fixed);
    }
    // Seen from a probe of the tests (as nobody when the tests run as root), in a folder every
    // user may reach, whoever may enter the build folder.
    const std::string probe = testing::program_copy_for_everyone(testing::test_programs_folder() + "/lookup_probe");
    ASSERT_NE(probe, "");
    const std::string own = std::filesystem::path(probe).parent_path().string();
    // 65534 is the customary number of nobody. An ordinary user cannot become someone else, so it
    // passes its own number.
    const std::string user = std::to_string(::geteuid() == 0 ? 65534 : ::geteuid());
    // The run is given the probe's own folder, because the lookup would not otherwise find it
    // there, and a PATH of its own, so that the expected list does not depend on the environment
    // of the tests.
    auto listed = run_program_captured("lookup_probe", {user, "--folders"},
                                       {.folders = {own}, .environment = {{"PATH", "/home/user/bin:/usr/bin"}}});
    ASSERT_TRUE(listed.ok()) << listed.error().text;
    EXPECT_EQ(listed->exit_code, 0u);
    // Own folder, the four fixed ones, then PATH in its order. /usr/bin appears twice because
    // repeats are kept, and each folder is followed by a colon, the last one too.
    EXPECT_EQ(listed->standard_output, own + ":/usr/sbin:/usr/bin:/sbin:/bin:/home/user/bin:/usr/bin:");
#endif
}

TEST(RunProgram, PassesEveryArgumentWhole) {
    const std::vector<std::string> arguments = {"plain", "", "two words", "say \"hi\"", "C:\\my dir\\",
                                                "trailing\\", "multi\nline script"};
    auto run = run_program_captured(program_name("child_args"), arguments, {.folders = kTestPrograms});
    ASSERT_TRUE(run.ok()) << run.error().text;
    std::string expected;
    // Each argument comes back with its length in front, as in 5:plain0:9:two words, so an empty,
    // split or joined argument cannot look like the right one.
    for (const auto& a : arguments) expected += std::to_string(a.size()) + ":" + a;
    EXPECT_EQ(run->standard_output, expected);
    // The helper exits with the number of arguments it received, seven here, which lets the
    // status-only run below check them without any output.
    EXPECT_EQ(run->exit_code, arguments.size());

    auto status = run_program_status(program_name("child_args"), {"a", "b", "c"}, {.folders = kTestPrograms});
    ASSERT_TRUE(status.ok()) << status.error().text;
    EXPECT_EQ(*status, 3u);
}

// Each stream carries 1 MiB, far more than a pipe normally holds. Reading one to its end before
// the other would leave the child blocked on the full one and the parent waiting for it.
TEST(RunProgram, DrainsBothStreamsWithoutDeadlock) {
    auto run = run_program_captured(program_name("child_flood"), {}, {.folders = kTestPrograms});
    ASSERT_TRUE(run.ok()) << run.error().text;
    EXPECT_EQ(run->exit_code, 7u);
    EXPECT_EQ(run->standard_output, std::string(1 << 20, 'o'));
    EXPECT_EQ(run->standard_error, std::string(1 << 20, 'e'));
}

// The previous test's 2 MiB stay below the limit; this child never stops writing, so only the
// limit can end the run before the time bound.
TEST(RunProgram, EndsAProgramThatFloodsPastTheOutputLimit) {
    auto run = run_program_captured(program_name("child_flood"), {"endless"}, {.folders = kTestPrograms});
    ASSERT_FALSE(run.ok());
    EXPECT_EQ(run.error().kind, ProgramError::Kind::OutputTooLarge);
    EXPECT_EQ(run.error().text, "sortie de plus de 16 Mio, arrêté");
}

// Both ways of running are tried, since the bound has to hold with and without captured output.
TEST(RunProgram, StopsAProgramThatNeverEndsAtTheBound) {
    const ProgramOptions options{.timeout = std::chrono::milliseconds(300), .folders = kTestPrograms};
    auto captured = run_program_captured(program_name("child_forever"), {}, options);
    ASSERT_FALSE(captured.ok());
    EXPECT_EQ(captured.error().kind, ProgramError::Kind::TimedOut);

    auto status = run_program_status(program_name("child_forever"), {}, options);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().kind, ProgramError::Kind::TimedOut);
}

// The number starts after the five characters of "left ". A line without digits gives 0, and the
// failed expectation does not stop the test, so a caller that uses the number for a signal has to
// check it.
std::uint32_t left_pid(const std::string& line) {
    EXPECT_EQ(line.rfind("left ", 0), 0u) << line;
    return static_cast<std::uint32_t>(std::strtoul(line.c_str() + 5, nullptr, 10));
}

// The program exits while a process it started sleeps on with its output open: the run ends
// with the program (not at the bound) and takes what the program left running with it.
TEST(RunProgram, EndsWithTheProgramAndWhatItLeftRunning) {
    // The bound is far off, so a successful result means that the run ended with the program and
    // did not wait to be cut short.
    const ProgramOptions options{.timeout = 60s, .folders = kTestPrograms};
    auto captured = run_program_captured(program_name("child_leaves_child"), {}, options);
    ASSERT_TRUE(captured.ok()) << captured.error().text;
    EXPECT_EQ(captured->exit_code, 0u);
    EXPECT_TRUE(testing::process_ends_within(left_pid(captured->standard_output), 10s));

    testing::TempDir dir;
    // This form of run hands back no output, so the helper writes its line to the file named in
    // its argument.
    const std::string record = (dir.fs_path() / "left.txt").string();
    auto status = run_program_status(program_name("child_leaves_child"), {record}, options);
    ASSERT_TRUE(status.ok()) << status.error().text;
    EXPECT_EQ(*status, 0u);
    EXPECT_TRUE(testing::process_ends_within(left_pid(testing::read_whole_file(record)), 10s));

#ifndef _WIN32
    // A grandchild that left the program's session escapes the end of its group and holds the
    // output open for thirty seconds: the run still comes back with the program, long before.
    auto detached = run_program_captured(program_name("child_leaves_child"), {"detached"}, options);
    ASSERT_TRUE(detached.ok()) << detached.error().text;
    EXPECT_EQ(detached->exit_code, 0u);
    const auto grandchild = static_cast<pid_t>(left_pid(detached->standard_output));
    // Has to stop the test here: kill with 0 would signal the tests' own process group, and a
    // negative number another group.
    ASSERT_GT(grandchild, 0);
    // A wait of zero asks whether it is still alive right now, which shows that the run returned
    // before the grandchild ended.
    EXPECT_FALSE(testing::process_ends_within(static_cast<std::uint32_t>(grandchild), 0ms))
        << "the run waited for the grandchild";
    ::kill(grandchild, SIGKILL);
    // Confirms that the signal worked, so no sleeping process is left behind by the test.
    EXPECT_TRUE(testing::process_ends_within(static_cast<std::uint32_t>(grandchild), 10s));
#endif
}

#ifndef _WIN32
// The same convention as a shell's: SIGTERM is 15 and gives 143, SIGKILL is 9 and gives 137. KILL
// matters most, as a program cannot catch it and turn it into an exit code of its own.
TEST(RunProgram, AProgramEndedByASignalGives128AndTheSignalsNumber) {
    const struct {
        const char* name;
        std::uint32_t code;
    } cases[] = {{"TERM", 128 + 15}, {"KILL", 128 + 9}, {"USR1", 128 + 10}};
    const ProgramOptions options{.timeout = 60s, .folders = {"/bin"}};
    for (const auto& c : cases) {
        // $$ is the shell's own process number, so the program that was started is the one that
        // dies, not a child of it.
        const std::vector<std::string> arguments = {"-c", std::string("kill -s ") + c.name + " $$"};
        auto captured = run_program_captured("sh", arguments, options);
        ASSERT_TRUE(captured.ok()) << captured.error().text;
        EXPECT_EQ(captured->exit_code, c.code) << c.name;
        auto status = run_program_status("sh", arguments, options);
        ASSERT_TRUE(status.ok()) << status.error().text;
        EXPECT_EQ(*status, c.code) << c.name;
    }
}
#endif

// The first run shows that a signal which has not fired changes nothing; without it, a run that
// always reported Cancelled would pass.
TEST(RunProgram, AStopSignalEndsTheRunAtOnce) {
    testing::TestStopSignal stop;
    ProgramOptions options{.timeout = 60s, .folders = kTestPrograms};
    options.stop = stop.signal();
    auto unfired = run_program_captured(program_name("child_args"), {"x"}, options);
    ASSERT_TRUE(unfired.ok()) << unfired.error().text;
    EXPECT_EQ(unfired->standard_output, "1:x");

    // Fired before the runs start and never reset, so each must notice a signal that is already
    // set and not only a change while it waits. The expected kind is Cancelled, not TimedOut,
    // though both stop the program.
    stop.fire();
    auto captured = run_program_captured(program_name("child_forever"), {}, options);
    ASSERT_FALSE(captured.ok());
    EXPECT_EQ(captured.error().kind, ProgramError::Kind::Cancelled);
    auto status = run_program_status(program_name("child_forever"), {}, options);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().kind, ProgramError::Kind::Cancelled);
}

TEST(RunProgram, GivesTheProgramTheVariablesAsked) {
    testing::ScopedEnv env;
    // MIRABEX_ADDED is removed first, so a value from the surrounding environment cannot stand in
    // for the one the run has to add. MIRABEX_KEPT is not among the options and shows that the
    // rest is inherited.
    env.set("MIRABEX_KEPT", "kept").set("MIRABEX_ADDED", std::nullopt);
#ifdef _WIN32
    env.set("mirabex_replaced", "old");  // the same variable: Windows names have no case
#else
    env.set("MIRABEX_REPLACED", "old");
#endif
    ProgramOptions options{.folders = kTestPrograms};
    options.environment = {{"MIRABEX_REPLACED", "new"}, {"MIRABEX_ADDED", "added"}};
    auto run = run_program_captured(program_name("child_env"), {"MIRABEX_KEPT", "MIRABEX_REPLACED", "MIRABEX_ADDED"},
                                    options);
    ASSERT_TRUE(run.ok()) << run.error().text;
    // Replaced means one value and not two: if the old entry stayed beside the new one, the child
    // could find the old one first.
    EXPECT_EQ(run->standard_output, "MIRABEX_KEPT=kept\nMIRABEX_REPLACED=new\nMIRABEX_ADDED=added\n");
}

TEST(RunProgram, AMissingProgramIsALaunchErrorWithTheSystemText) {
    // An empty folder as the only place to look, so the failure does not depend on what the
    // machine has installed.
    testing::TempDir empty;
    EXPECT_FALSE(run_program_status("no-such-program.exe", {}, {.folders = {empty.path()}}).ok());
    auto run = run_program_captured("no-such-program.exe", {}, {.folders = {empty.path()}});
    ASSERT_FALSE(run.ok());
    EXPECT_EQ(run.error().kind, ProgramError::Kind::Launch);
    // The system's own number is kept in the error, and the same number must stand in the text, so
    // neither can drift from the other.
    EXPECT_NE(run.error().code, 0);
    EXPECT_NE(run.error().text.find("(os error " + std::to_string(run.error().code) + ")"), std::string::npos)
        << run.error().text;
}

}  // namespace
}  // namespace mirabex::hal
