// External programs: quoting, lookup order, captured output, exit codes and the time bound.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "mirabex/hal/process.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace mirabex::hal {
namespace {


const std::vector<std::string> kTestPrograms = testing::test_programs_lookup();

std::string program_name(std::string_view base) {
#ifdef _WIN32
    return std::string(base) + ".exe";
#else
    return std::string(base);
#endif
}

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
    EXPECT_EQ(build_command_line("powercfg.exe", {"/setactive", "x y"}), "\"powercfg.exe\" /setactive \"x y\"");
    EXPECT_EQ(build_command_line("p.exe", {}), "\"p.exe\"");
}

TEST(ExitStatusText, DecimalUnlessTheTopBitIsSet) {
    EXPECT_EQ(exit_status_text(0), "exit code: 0");
    EXPECT_EQ(exit_status_text(1), "exit code: 1");
    EXPECT_EQ(exit_status_text(0x7fffffffu), "exit code: 2147483647");
    EXPECT_EQ(exit_status_text(0xc0000005u), "exit code: 0xc0000005");
}

TEST(ProgramLookup, TakesTheFirstFolderInOrderAndSkipsWhatCannotRun) {
    testing::TempDir first, second;
    const auto name = program_name("tool");
    const auto make = [&](const testing::TempDir& dir) {
        const auto path = dir.fs_path() / name;
        std::ofstream(path) << "#!/bin/sh\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    };
    const auto in_second = make(second);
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

TEST(ProgramLookup, StandardFoldersAreAbsoluteAndStartWithTheExecutablesOwn) {
    const auto folders = program_search_folders();
    ASSERT_GE(folders.size(), 2u);
    const auto own = std::filesystem::path(folders.front());
    EXPECT_TRUE(std::filesystem::exists(own / program_name("mirabex-hal-tests"))) << folders.front();
    for (const auto& folder : folders) EXPECT_TRUE(std::filesystem::path(folder).is_absolute()) << folder;
}

TEST(RunProgram, PassesEveryArgumentWhole) {
    const std::vector<std::string> arguments = {"plain", "", "two words", "say \"hi\"", "C:\\my dir\\",
                                                "trailing\\", "multi\nline script"};
    auto run = run_program_captured(program_name("child_args"), arguments, {.folders = kTestPrograms});
    ASSERT_TRUE(run.ok()) << run.error().text;
    std::string expected;
    for (const auto& a : arguments) expected += std::to_string(a.size()) + ":" + a;
    EXPECT_EQ(run->standard_output, expected);
    EXPECT_EQ(run->exit_code, arguments.size());

    auto status = run_program_status(program_name("child_args"), {"a", "b", "c"}, {.folders = kTestPrograms});
    ASSERT_TRUE(status.ok()) << status.error().text;
    EXPECT_EQ(*status, 3u);
}

TEST(RunProgram, DrainsBothStreamsWithoutDeadlock) {
    auto run = run_program_captured(program_name("child_flood"), {}, {.folders = kTestPrograms});
    ASSERT_TRUE(run.ok()) << run.error().text;
    EXPECT_EQ(run->exit_code, 7u);
    EXPECT_EQ(run->standard_output, std::string(1 << 20, 'o'));
    EXPECT_EQ(run->standard_error, std::string(1 << 20, 'e'));
}

TEST(RunProgram, EndsAProgramThatFloodsPastTheOutputLimit) {
    auto run = run_program_captured(program_name("child_flood"), {"endless"}, {.folders = kTestPrograms});
    ASSERT_FALSE(run.ok());
    EXPECT_EQ(run.error().kind, ProgramError::Kind::OutputTooLarge);
    EXPECT_EQ(run.error().text, "sortie de plus de 16 Mio, arrêté");
}

TEST(RunProgram, StopsAProgramThatNeverEndsAtTheBound) {
    const ProgramOptions options{.timeout = std::chrono::milliseconds(300), .folders = kTestPrograms};
    auto captured = run_program_captured(program_name("child_forever"), {}, options);
    ASSERT_FALSE(captured.ok());
    EXPECT_EQ(captured.error().kind, ProgramError::Kind::TimedOut);

    auto status = run_program_status(program_name("child_forever"), {}, options);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().kind, ProgramError::Kind::TimedOut);
}

TEST(RunProgram, AMissingProgramIsALaunchErrorWithTheSystemText) {
    testing::TempDir empty;
    EXPECT_FALSE(run_program_status("no-such-program.exe", {}, {.folders = {empty.path()}}).ok());
    auto run = run_program_captured("no-such-program.exe", {}, {.folders = {empty.path()}});
    ASSERT_FALSE(run.ok());
    EXPECT_EQ(run.error().kind, ProgramError::Kind::Launch);
    EXPECT_NE(run.error().code, 0);
    EXPECT_NE(run.error().text.find("(os error " + std::to_string(run.error().code) + ")"), std::string::npos)
        << run.error().text;
}

}  // namespace
}  // namespace mirabex::hal
