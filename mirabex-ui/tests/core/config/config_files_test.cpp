// The configuration folder, the notice marker, the preferences and the exports, on the real
// file system of a temporary folder.
#include <gtest/gtest.h>

#include <fstream>

#include "core/config/config_files.h"
#include "core/system/file_system.h"
#include "support/fake_environment.h"
#include "support/file_text.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace mirabex::ui {
namespace {

using fakes::FakeEnvironment;

// Binary mode keeps line ends as given, and the explicit length lets NUL bytes through. The stream
// is a temporary, so the file is closed before the function returns.
void write_bytes(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Directory iteration has no defined order, so the names are sorted to compare with a fixed list.
// Folders are listed as well as files, which also reveals leftover temporary files.
std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(path_to_utf8(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ConfigDir, FromAppdataElseHome) {
    struct Case {
        const char* what;
        std::optional<std::string> appdata, home;
        std::optional<std::filesystem::path> expected;
    };
    const Case cases[] = {
        {"APPDATA alone", "/data/roaming", std::nullopt, std::filesystem::path("/data/roaming") / "Mirabex"},
        {"APPDATA wins over HOME", "/data/roaming", "/home/jean", std::filesystem::path("/data/roaming") / "Mirabex"},
        {"HOME alone", std::nullopt, "/home/jean", std::filesystem::path("/home/jean") / ".config" / "Mirabex"},
        {"an empty APPDATA names nothing", "", "/home/jean", std::filesystem::path("/home/jean") / ".config" / "Mirabex"},
        {"neither", std::nullopt, std::nullopt, std::nullopt},
        {"both empty", "", "", std::nullopt},
    };
    for (const Case& c : cases) {
        // A fresh environment for each case, so that no variable set by an earlier case remains.
        FakeEnvironment environment;
        // Only a present optional sets the variable. This keeps "unset" apart from "set but
        // empty", and the cases expect both to be passed over.
        if (c.appdata) environment.variables["APPDATA"] = *c.appdata;
        if (c.home) environment.variables["HOME"] = *c.home;
        EXPECT_EQ(config_dir(environment), c.expected) << c.what;
        auto exports = exports_dir(environment);
        if (c.expected) {
            ASSERT_TRUE(exports.ok()) << c.what;
            EXPECT_EQ(*exports, *c.expected / "exports") << c.what;
        } else {
            // Without a configuration folder, config_dir gives no value, while exports_dir gives
            // an error with a message to show.
            EXPECT_EQ(exports.error(), IoError::not_found("dossier de configuration introuvable")) << c.what;
        }
    }
    // A folder name outside ASCII survives the trip through the path type.
    FakeEnvironment environment;
    // The escapes are the UTF-8 bytes of é and è, so both sides of the comparison name the same
    // folder whatever the platform's own path encoding.
    environment.variables["HOME"] = "/home/h\xc3\xa9l\xc3\xa8ne";
    EXPECT_EQ(path_to_utf8(*config_dir(environment)), path_to_utf8(path_from_utf8("/home/hélène") / ".config" / "Mirabex"));
}

TEST(NoticeMarker, AcceptedOnlyWhenItReadsOne) {
    struct Case {
        const char* content;  // nullptr: no file
        bool accepted;
    };
    // White space around the digit is accepted, but the rest must be exactly "1": "1\n1" keeps a
    // line feed inside and fails, and so does a stray byte after the digit.
    const Case cases[] = {
        {"1", true},       {"1\n", true},   {" 1 \r\n", true}, {"11", false},     {"yes", false},
        {"", false},       {"0", false},    {"1\n1", false},   {"1\xff", false},  {nullptr, false},
    };
    for (const Case& c : cases) {
        testing::TempDir root;
        // An environment built on a folder has its configuration in the Mirabex folder below it.
        const FakeEnvironment environment(root.fs_path());
        if (c.content != nullptr) {
            std::filesystem::create_directory(root.fs_path() / "Mirabex");
            write_bytes(root.fs_path() / "Mirabex" / "notice-accepted", c.content);
        }
        EXPECT_EQ(notice_accepted(environment), c.accepted) << (c.content ? c.content : "no file");
    }
    testing::TempDir root;
    const FakeEnvironment environment(root.fs_path());
    // The marker's path exists here but cannot be read as a file, which must count as not
    // accepted.
    std::filesystem::create_directories(root.fs_path() / "Mirabex" / "notice-accepted");
    EXPECT_FALSE(notice_accepted(environment)) << "a folder in the marker's place";
    EXPECT_FALSE(notice_accepted(FakeEnvironment{}));
}

TEST(NoticeMarker, AcceptingWritesTheOneByte) {
    testing::TempDir root;
    // Neither "deep" nor "er" exists yet, so accepting has to create the whole chain of folders.
    const FakeEnvironment environment(root.fs_path() / "deep" / "er");
    ASSERT_TRUE(accept_notice(environment).ok());
    EXPECT_EQ(testing::read_whole_file(root.fs_path() / "deep" / "er" / "Mirabex" / "notice-accepted"), "1");
    EXPECT_TRUE(notice_accepted(environment));
    ASSERT_TRUE(accept_notice(environment).ok()) << "accepting twice";
    // After two writes the marker stands alone: the second replaced the first and left no other
    // file behind.
    EXPECT_EQ(names_in(root.fs_path() / "deep" / "er" / "Mirabex"), std::vector<std::string>{"notice-accepted"});

    EXPECT_EQ(accept_notice(FakeEnvironment{}).error(), IoError::not_found("dossier de configuration introuvable"));
}

TEST(PreferencesFile, ExactBytesAndReadingBack) {
    // The keys have a fixed order and each line ends with a line feed. These defaults are also
    // what loading falls back on.
    EXPECT_EQ(Preferences{}.file_text(), "run_in_background=true\nstart_with_windows=false\nauto_quiet=false\n");

    testing::TempDir root;
    const FakeEnvironment environment(root.fs_path());
    EXPECT_EQ(Preferences::load(environment), Preferences{}) << "no file yet";
    // Goes through the eight combinations, one bit for each preference: 5 is binary 101, so
    // run_in_background and auto_quiet are on and start_with_windows is off. Each pass saves over
    // the file of the pass before, so replacing is tested too.
    for (int bits = 0; bits < 8; ++bits) {
        const Preferences saved{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
        ASSERT_TRUE(saved.save(environment).ok());
        EXPECT_EQ(testing::read_whole_file(root.fs_path() / "Mirabex" / "preferences"), saved.file_text());
        EXPECT_EQ(Preferences::load(environment), saved) << bits;
    }
    EXPECT_EQ(names_in(root.fs_path() / "Mirabex"), std::vector<std::string>{"preferences"}) << "no temporary file left";
    EXPECT_EQ(Preferences{}.save(FakeEnvironment{}).error(), IoError::not_found("dossier de configuration introuvable"));
}

TEST(PreferencesFile, ReadingIgnoresWhatItDoesNotKnow) {
    struct Case {
        const char* what;
        std::string_view text;
        Preferences expected;
    };
    // Parsing starts from the defaults {true, false, false}, and a line that is not exactly a
    // known key, an equals sign and "true" or "false" changes nothing. That is why
    // run_in_background=FALSE leaves the first flag true. The last row gives its length, 26, to
    // keep its NUL bytes: the final one makes the value "true\0", which is not "true".
    const Case cases[] = {
        {"empty", "", {true, false, false}},
        {"Windows line ends", "run_in_background=false\r\nauto_quiet=true\r\n", {false, false, true}},
        {"no final line feed", "auto_quiet=true", {true, false, true}},
        {"unknown keys and values", "theme=dark\nauto_quiet=yes\nrun_in_background=FALSE\n", {true, false, false}},
        {"spaces make a line malformed", "auto_quiet = true\nauto_quiet=true \n", {true, false, false}},
        {"no equals sign", "auto_quiet\ntrue\n", {true, false, false}},
        {"the last of a repeated key", "auto_quiet=true\nauto_quiet=false\nstart_with_windows=true\n", {true, true, false}},
        {"binary garbage", std::string_view("\0\xff=\n=true\nauto_quiet=true\0", 26), {true, false, false}},
    };
    for (const Case& c : cases) EXPECT_EQ(Preferences::parse(c.text), c.expected) << c.what;

    // A file far too big for preferences is not read at all.
    testing::TempDir root;
    const FakeEnvironment environment(root.fs_path());
    std::filesystem::create_directory(root.fs_path() / "Mirabex");
    // The first line is valid by itself and would turn auto_quiet on. Getting the defaults back
    // shows that the file was refused whole, not cut at a limit and parsed.
    write_bytes(root.fs_path() / "Mirabex" / "preferences", "auto_quiet=true\n" + std::string(100000, '#'));
    EXPECT_EQ(Preferences::load(environment), Preferences{});
}

TEST(ExportFiles, NamedByPrefixAndTimeAndWrittenWhole) {
    EXPECT_EQ(export_file_name("profil", 1740837909, "json"), "profil-1740837909.json");
    EXPECT_EQ(export_file_name("sante", 0, "html"), "sante-0.html");

    testing::TempDir root;
    FakeEnvironment environment(root.fs_path());
    // The file name carries the environment's time, so fixing the clock makes it predictable.
    environment.at_unix_seconds(1740837909);
    const auto folder = root.fs_path() / "Mirabex" / "exports";
    // The exports folder does not exist yet; writing the first export creates it.
    auto first = write_export_file(folder, "thermique", "csv", "a;b\n1;2\n", environment);
    ASSERT_TRUE(first.ok()) << first.error().text;
    EXPECT_EQ(*first, folder / "thermique-1740837909.csv");
    EXPECT_EQ(testing::read_whole_file(*first), "a;b\n1;2\n");

    // The same second gives the same name: the second export replaces the first.
    auto second = write_export_file(folder, "thermique", "csv", "c", environment);
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(*second, *first);
    EXPECT_EQ(testing::read_whole_file(*second), "c");

    // A time before 1970 is brought up to 0 in the name, so no minus sign appears there.
    environment.at_unix_seconds(-5);
    // The length of 3 keeps the NUL in the middle, which a plain C string would end at. The
    // content must reach the file byte for byte.
    auto early = write_export_file(folder, "profil", "json", std::string_view("{\0}", 3), environment);
    ASSERT_TRUE(early.ok());
    EXPECT_EQ(early->filename(), "profil-0.json");
    EXPECT_EQ(testing::read_whole_file(*early), std::string("{\0}", 3));
    // Three exports leave two files, since the first two shared a name, and no temporary file
    // remains.
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{"profil-0.json", "thermique-1740837909.csv"}));
}

TEST(ExportFiles, AFailedWriteLeavesTheFolderAsItWas) {
    testing::TempDir root;
    FakeEnvironment environment(root.fs_path());
    environment.at_unix_seconds(7);
    // A folder stands where the export would go: the rename over it fails.
    std::filesystem::create_directories(root.fs_path() / "profil-7.json" / "inside");
    // Second 7 gives the name profil-7.json, which the non-empty folder already holds.
    auto written = write_export_file(root.fs_path(), "profil", "json", "{}", environment);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().kind, IoError::Kind::System);
    // Only the folder is left, so the content written before the failed rename was removed again.
    EXPECT_EQ(names_in(root.fs_path()), std::vector<std::string>{"profil-7.json"});

    // A file stands where a folder must be made.
    write_bytes(root.fs_path() / "exports", "x");
    auto blocked = write_export_file(root.fs_path() / "exports" / "sub", "profil", "json", "{}", environment);
    ASSERT_FALSE(blocked.ok());
    EXPECT_EQ(blocked.error().kind, IoError::Kind::System);
}

TEST(FileSystem, ReadingIsBoundedAndOnlyForFiles) {
    testing::TempDir root;
    write_bytes(root.fs_path() / "f", "12345");
    // The limit is inclusive: five bytes pass with a limit of 5. With a limit of 4 the read fails
    // instead of returning the first four bytes.
    EXPECT_EQ(*read_file(root.fs_path() / "f", 5), "12345");
    EXPECT_FALSE(read_file(root.fs_path() / "f", 4).ok());
    // A folder is an error for reading, as is a missing path, and neither gives an empty text.
    EXPECT_FALSE(read_file(root.fs_path(), 100).ok());
    EXPECT_FALSE(read_file(root.fs_path() / "missing", 100).ok());
    EXPECT_TRUE(is_folder(root.fs_path()));
    EXPECT_FALSE(is_folder(root.fs_path() / "f"));
    EXPECT_TRUE(create_folders(root.fs_path()).ok()) << "an existing folder";
}

}  // namespace
}  // namespace mirabex::ui
