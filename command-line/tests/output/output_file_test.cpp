// The report file: written whole beside the target and renamed over it, on the real file
// system of each platform, directly and through the program's --out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "mirabex/hal/process.h"
#include "platform.h"
#include "commands/reports.h"
#include "support/file_text.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace mirabex::cli {
namespace {

namespace fs = std::filesystem;

using testing::read_whole_file;

// Binary mode keeps the bytes as given on every platform. The temporary stream closes at the end
// of the statement, so the file is complete before the caller's next line.
void write_text(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Lists direct entries only, without descending into subfolders. The set removes any dependence on
// directory iteration order, and comparing it whole exposes a leftover temporary file as an extra
// name.
std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// The program under test, started with the library's own launcher.
Result<hal::ProgramOutput, hal::ProgramError> run_mirabex(const std::vector<std::string>& arguments) {
    const fs::path program = testing::test_path(MIRABEX_PROGRAM);
    hal::ProgramOptions options;
    options.folders = {path_to_utf8(program.parent_path())};
    return hal::run_program_captured(path_to_utf8(program.filename()), arguments, options);
}

// The line feeds and the non-ASCII letter would reveal newline translation or re-encoding in a
// byte-for-byte comparison.
const std::string kDocument = "{\n  \"notice\": \"é\",\n  \"a\": [\n    1\n  ]\n}\n";

TEST(OutputFile, HoldsExactlyTheDocument) {
    testing::TempDir dir;
    const fs::path fresh = dir.fs_path() / "nouveau.json";
    ASSERT_TRUE(write_file_replacing(fresh.string(), kDocument));
    EXPECT_EQ(read_whole_file(fresh), kDocument);

    // A longer file is replaced, not overwritten in place.
    const fs::path old = dir.fs_path() / "rapport.json";
    // 10000 bytes is far longer than the document, so writing in place without truncating would
    // leave a tail of x after it.
    write_text(old, std::string(10000, 'x'));
    ASSERT_TRUE(write_file_replacing(old.string(), kDocument));
    EXPECT_EQ(read_whole_file(old), kDocument);
    EXPECT_EQ(names_in(dir.fs_path()), (std::set<std::string>{"nouveau.json", "rapport.json"}));
}

TEST(OutputFile, FailedWriteLeavesTheFolderAsItWas) {
    testing::TempDir dir;
    write_text(dir.fs_path() / "autre.json", "ancien");
    fs::create_directory(dir.fs_path() / "dossier.json");
    // The inner file lets the last checks show that the refused rename left the folder's contents
    // alone, not just its name.
    write_text(dir.fs_path() / "dossier.json" / "dedans", "ancien");
    // A missing folder stops the temporary file; a folder in the target's place stops the rename.
    for (const fs::path& target : {dir.fs_path() / "absent" / "rapport.json", dir.fs_path() / "dossier.json"}) {
        auto written = write_file_replacing(target.string(), kDocument);
        ASSERT_FALSE(written) << target;
        // The message must carry the system's error number, whose value differs by platform, so
        // only the prefix is matched.
        EXPECT_NE(written.error().find("(os error "), std::string::npos) << written.error();
        EXPECT_EQ(names_in(dir.fs_path()), (std::set<std::string>{"autre.json", "dossier.json"})) << target;
    }
    EXPECT_EQ(names_in(dir.fs_path() / "dossier.json"), std::set<std::string>{"dedans"});
    EXPECT_EQ(read_whole_file(dir.fs_path() / "autre.json"), "ancien");
}

TEST(OutputFile, ProgramWritesTheReportOrSaysWhyNot) {
    testing::TempDir profiles, out;
    // Built in-process from the same folder the program is given below, so the expected text
    // follows the report code instead of being copied here.
    const auto expected = profiles_report(profiles.path());
    ASSERT_TRUE(expected);
    const fs::path target = out.fs_path() / "profils.json";
    write_text(target, "ancien");

    auto run = run_mirabex({"profiles", "--profiles", profiles.path(), "--out", target.string()});
    // A failed launch is reported here; a program that started and then failed shows up in its
    // exit code instead.
    ASSERT_TRUE(run) << run.error().text;
    EXPECT_EQ(run->exit_code, 0u) << run->standard_error;
    EXPECT_EQ(run->standard_output, "");
    EXPECT_EQ(run->standard_error, "");
    // The program ends the file with one newline that the report text itself lacks.
    EXPECT_EQ(read_whole_file(target), *expected + "\n");

    fs::create_directory(out.fs_path() / "dossier.json");
    for (const fs::path& refused : {out.fs_path() / "absent" / "profils.json", out.fs_path() / "dossier.json"}) {
        // Failing directly on the same target first yields this platform's exact error text, which
        // the program must then repeat in its own message.
        const auto cause = write_file_replacing(refused.string(), "x");
        ASSERT_FALSE(cause);
        run = run_mirabex({"profiles", "--profiles", profiles.path(), "--out", refused.string()});
        ASSERT_TRUE(run) << run.error().text;
        EXPECT_EQ(run->exit_code, 1u);
        EXPECT_EQ(run->standard_output, "");
        EXPECT_EQ(run->standard_error, "erreur : écriture de " + refused.string() + " : " + cause.error() + "\n");
    }
    // After both refusals, the earlier report is intact and no temporary file or absent folder has
    // appeared.
    EXPECT_EQ(names_in(out.fs_path()), (std::set<std::string>{"dossier.json", "profils.json"}));
    EXPECT_EQ(read_whole_file(target), *expected + "\n");
}

}  // namespace
}  // namespace mirabex::cli
