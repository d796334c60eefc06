// The journal's line bytes, its file, its failures, and two writers appending at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "core/config/journal.h"
#include "mirabex/hal/process.h"
#include "mirabex/hal/utf8_path.h"
#include "support/fake_environment.h"
#include "support/file_text.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "support/test_programs.h"

namespace mirabex::ui {
namespace {

using fakes::FakeEnvironment;

TEST(JournalLine, FieldsAndCleaning) {
    struct Case {
        const char* what;
        JournalEntry entry;
        std::string_view line;
    };
    // Each entry lists the outcome, the detail, the action, the time in seconds and a flag that is
    // true when the program acted by itself, which writes "mirabex" in place of "utilisateur".
    // Tabs and line breaks in free text each become one space, so "\r\n" leaves two.
    const Case cases[] = {
        {"a user action",
         {JournalOutcome::ok(), "niveau 1", journal_action::kBacklight, 1740837909, false},
         "2025-03-01T14:05:09Z\tutilisateur\trétroéclairage\tniveau 1\tok\n"},
        {"the power saver on its own",
         {JournalOutcome::ok(), "Économie d'énergie", journal_action::kPowerPlan, 1740837909, true},
         "2025-03-01T14:05:09Z\tmirabex\tplan d'alimentation\tÉconomie d'énergie\tok\n"},
        {"a line break in the detail stays on the line",
         {JournalOutcome::failed("délai dépassé"), "ligne 1\nligne 2\r\nfin", journal_action::kUndervolt, 0, false},
         "1970-01-01T00:00:00Z\tutilisateur\tundervolt\tligne 1 ligne 2  fin\téchec : délai dépassé\n"},
        {"a tab in the reason adds no field",
         {JournalOutcome::not_applied("mode\tlecture seule"), "activer", journal_action::kStartWithWindows, 0, false},
         "1970-01-01T00:00:00Z\tutilisateur\tdémarrage Windows\tactiver\tnon appliqué : mode lecture seule\n"},
        {"an empty detail keeps its column",
         {JournalOutcome::ok(), "", journal_action::kReset, 0, false},
         "1970-01-01T00:00:00Z\tutilisateur\tréinitialisation\t\tok\n"},
    };
    for (const Case& c : cases) {
        const std::string line = journal_line(c.entry);
        EXPECT_EQ(line, c.line) << c.what;
        // Four tabs make five columns and the only line feed is the final one. Splitting the
        // journal by lines and then by tabs relies on this whatever the detail or the reason
        // contains.
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 4) << c.what;
        EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << c.what;
    }
}

TEST(JournalLine, TimeStampsOnTheGregorianCalendar) {
    // The cases sit on the edges of the calendar: 951782400 is 29 February 2000, and 86400 seconds
    // later comes 1 March. One second after the end of 9999 the year simply takes a fifth digit.
    const std::pair<std::uint64_t, std::string_view> cases[] = {
        {0, "1970-01-01T00:00:00Z"},
        {86399, "1970-01-01T23:59:59Z"},
        {951868800, "2000-03-01T00:00:00Z"},  // after the 400-year leap day
        {951782400, "2000-02-29T00:00:00Z"},
        {1709251199, "2024-02-29T23:59:59Z"},
        {4107542400, "2100-03-01T00:00:00Z"},  // 2100 has no 29 February
        {253402300799, "9999-12-31T23:59:59Z"},
        {253402300800, "10000-01-01T00:00:00Z"},
    };
    for (const auto& [secs, stamp] : cases) EXPECT_EQ(journal_time_stamp(secs), stamp) << secs;
    // The largest time still makes a true date, not an overflow.
    EXPECT_EQ(journal_time_stamp(UINT64_MAX), "584554051223-11-09T07:00:15Z");
}

TEST(Journal, RecordsAppendInTheConfigurationFolder) {
    testing::TempDir root;
    FakeEnvironment environment(root.fs_path());
    // Built before the clock is set, yet both records carry the times set later: the journal asks
    // the environment for the time at each record.
    const Journal journal(environment);
    const auto path = root.fs_path() / "Mirabex" / "journal.log";

    environment.at_unix_seconds(1740837909);
    journal.record(false, journal_action::kBacklight, "niveau 1", JournalOutcome::ok());
    // A clock before 1970 stamps the epoch.
    environment.at_unix_seconds(-3600);
    journal.record(true, journal_action::kPowerPlan, "Économie d'énergie", JournalOutcome::failed("refus"));
    EXPECT_EQ(testing::read_whole_file(path),
              "2025-03-01T14:05:09Z\tutilisateur\trétroéclairage\tniveau 1\tok\n"
              "1970-01-01T00:00:00Z\tmirabex\tplan d'alimentation\tÉconomie d'énergie\téchec : refus\n");

    // append takes a finished entry and keeps its own time, here 60, although the environment's
    // clock still stands before 1970. On success it returns the path of the file.
    auto appended = journal.append({JournalOutcome::ok(), "x", journal_action::kPreferences, 60, false});
    ASSERT_TRUE(appended.ok()) << appended.error().text;
    EXPECT_EQ(*appended, path);
    // Only the new line has the minute 00:01, so searching backwards for it cuts off the two
    // earlier records.
    EXPECT_EQ(testing::read_whole_file(path).substr(testing::read_whole_file(path).rfind("1970-01-01T00:01")),
              "1970-01-01T00:01:00Z\tutilisateur\tpréférences\tx\tok\n");
}

TEST(Journal, FailuresGoToTheStandardErrorStreamOnly) {
    {
        const FakeEnvironment nowhere;  // neither APPDATA nor HOME
        const Journal journal(nowhere);
        // append hands the error to its caller, while record, below, returns nothing and prints
        // the same text to the standard error stream.
        auto appended = journal.append({JournalOutcome::ok(), "niveau 1", journal_action::kBacklight, 0, false});
        ASSERT_FALSE(appended.ok());
        EXPECT_EQ(appended.error(), IoError::not_found("dossier de configuration introuvable"));

        ::testing::internal::CaptureStderr();
        journal.record(false, journal_action::kBacklight, "niveau 1", JournalOutcome::ok());
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "journal non écrit : dossier de configuration introuvable\n");
    }
    {
        // The configuration folder's place is taken by a file: the system's own error.
        testing::TempDir root;
        { std::ofstream(root.fs_path() / "Mirabex") << "not a folder"; }
        const FakeEnvironment environment(root.fs_path());
        auto appended = Journal(environment).append({JournalOutcome::ok(), "", journal_action::kBacklight, 0, false});
        ASSERT_FALSE(appended.ok());
        EXPECT_EQ(appended.error().kind, IoError::Kind::System);
        // The message must carry the system's error number as well as its text.
        EXPECT_NE(appended.error().text.find("(os error "), std::string::npos) << appended.error().text;
    }
}

TEST(Journal, TwoProcessesAppendingAtOnceNeverCutALine) {
    testing::TempDir root;
    constexpr int kLines = 1500;
    // A bound for a writer that hangs: the two take seconds alone, nearly a minute under the
    // sanitizers beside three busy processes a core.
    const hal::ProgramOptions options{.timeout = std::chrono::minutes(5), .folders = testing::test_programs_lookup()};
    // The threads only start the programs and wait for them; the appending happens in two separate
    // processes, so a lock inside one process could not keep the lines whole. Each thread reports
    // through its own flag, which is read only after the joins.
    auto writer = [&](const char* tag, bool& ok) {
        auto run = hal::run_program_captured(testing_programs::name("journal_writer"),
                                             {root.path(), tag, std::to_string(kLines)}, options);
        ok = run.ok() && run->exit_code == 0;
    };
    bool first = false, second = false;
    // std::thread copies its arguments, so std::ref is needed for the flag to reach the lambda's
    // reference parameter.
    std::thread a(writer, "A", std::ref(first));
    std::thread b(writer, "B", std::ref(second));
    a.join();
    b.join();
    ASSERT_TRUE(first && second);

    const std::string content = testing::read_whole_file(root.fs_path() / "Mirabex" / "journal.log");
    // Must match the padding journal_writer puts in the detail. Lines of over 2000 bytes make a
    // write that is split or mixed with another show up in the checks below.
    const std::string padding(2000, 'x');
    // Line numbers seen for each tag. A set drops repeats, so its size counts distinct lines.
    std::map<std::string, std::set<int>> seen;
    std::size_t lines = 0;
    for (std::size_t pos = 0; pos < content.size(); ++lines) {
        const auto end = content.find('\n', pos);
        ASSERT_NE(end, std::string::npos) << "the last line has no line feed";
        const std::string line = content.substr(pos, end - pos);
        pos = end + 1;
        const std::string head = "1970-01-01T00:00:00Z\tutilisateur\trétroéclairage\t";
        // Searching backwards from position 0 can only match at the start, so this is a test for
        // the prefix.
        ASSERT_EQ(line.rfind(head, 0), 0u) << "line " << lines << " is cut";
        const std::string detail = line.substr(head.size());
        const auto space = detail.find(' ');
        // For "A 17 xxx…" the spaces are at 1 and 4, which gives the tag "A" and the number 17. If
        // there is no space at all, npos + 1 wraps to 0 and this search fails too, so the check
        // below catches both cases.
        const auto second_space = detail.find(' ', space + 1);
        ASSERT_NE(second_space, std::string::npos) << "line " << lines;
        ASSERT_EQ(detail.substr(second_space), " " + padding + "\tok") << "line " << lines << " is mixed";
        seen[detail.substr(0, space)].insert(std::stoi(detail.substr(space + 1, second_space - space - 1)));
    }
    // The total rules out extra lines and the two set sizes rule out lost or repeated ones: 3000
    // lines, 1500 different numbers for each writer.
    EXPECT_EQ(lines, 2u * kLines);
    EXPECT_EQ(seen["A"].size(), std::size_t{kLines});
    EXPECT_EQ(seen["B"].size(), std::size_t{kLines});
}

}  // namespace
}  // namespace mirabex::ui
