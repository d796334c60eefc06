// The start-up options: the argument rules, the language, and the profiles folder candidates.
#include <gtest/gtest.h>

#include <fstream>

#include "core/startup/startup_options.h"
#include "support/fake_environment.h"
#include "support/temp_dir.h"

namespace mirabex::ui {
namespace {

using fakes::FakeEnvironment;

// The defaults are the result of a start without options, so {} in the table means French,
// read-write and shown. The order matters in the braced rows: {false, true, false} is English
// alone.
struct Expected {
    bool read_only = false;
    bool english = false;
    bool background = false;
};

// A language value counts as English when it begins with "en" in either case: "EN-us", "enUS" and
// "English" do, "e", "an" and "de" do not. A --lang value settles the matter even when it is not
// English, so "de" gives French although MIRABEX_LANG is "en".
TEST(StartupOptions, ArgumentsAndLanguage) {
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        // nullopt leaves the variable unset and "" sets it to nothing; both end in French.
        std::optional<std::string> mirabex_lang;
        Expected expected;
    };
    // Flags are looked for in the whole list, even where another option takes them as its value.
    // In the --lang --read-only row the word is both the language, which is not English, and the
    // flag, hence {true, false, false} despite MIRABEX_LANG=en.
    const Case cases[] = {
        {"nothing: French, read-write, shown", {"mirabex-ui"}, std::nullopt, {}},
        {"no arguments at all", {}, std::nullopt, {}},
        {"--lang en wins over MIRABEX_LANG=fr", {"p", "--lang", "en"}, "fr", {false, true, false}},
        {"--lang fr wins over MIRABEX_LANG=en", {"p", "--lang", "fr"}, "en", {false, false, false}},
        {"--lang last falls back to MIRABEX_LANG", {"p", "--lang"}, "en", {false, true, false}},
        {"--lang last without MIRABEX_LANG is French", {"p", "--lang"}, std::nullopt, {}},
        {"--lang takes --read-only as its value", {"p", "--lang", "--read-only"}, "en", {true, false, false}},
        {"the first --lang pair wins", {"p", "--lang", "en", "--lang", "fr"}, std::nullopt, {false, true, false}},
        {"MIRABEX_LANG EN-us", {"p"}, "EN-us", {false, true, false}},
        {"MIRABEX_LANG e", {"p"}, "e", {}},
        {"MIRABEX_LANG empty", {"p"}, "", {}},
        {"English", {"p", "--lang", "English"}, std::nullopt, {false, true, false}},
        {"enUS", {"p", "--lang", "enUS"}, std::nullopt, {false, true, false}},
        {"en-GB", {"p", "--lang", "en-GB"}, std::nullopt, {false, true, false}},
        {"de", {"p", "--lang", "de"}, "en", {}},
        {"an", {"p", "--lang", "an"}, std::nullopt, {}},
        {"a value outside ASCII", {"p", "--lang", "én"}, std::nullopt, {}},
        {"--lang=en is no option", {"p", "--lang=en"}, std::nullopt, {}},
        {"capitals are no option", {"p", "--READ-ONLY", "--Background", "--LANG", "en"}, std::nullopt, {}},
        {"--read-only=1 is no option", {"p", "--read-only=1"}, std::nullopt, {}},
        {"--background before other options", {"p", "--background", "--lang", "en", "--read-only"}, std::nullopt,
         {true, true, true}},
        {"the program path itself counts", {"--read-only"}, std::nullopt, {true, false, false}},
        {"unknown arguments are ignored", {"p", "-h", "--help", "x", "--background"}, std::nullopt, {false, false, true}},
        {"a flag as --profiles' value still counts", {"p", "--profiles", "--background"}, std::nullopt,
         {false, false, true}},
    };
    for (const Case& c : cases) {
        // A new environment per row keeps one row's MIRABEX_LANG from reaching the next.
        FakeEnvironment environment;
        if (c.mirabex_lang) environment.variables["MIRABEX_LANG"] = *c.mirabex_lang;
        const StartupOptions options = read_startup_options(c.arguments, environment);
        EXPECT_EQ(options.read_only, c.expected.read_only) << c.what;
        EXPECT_EQ(options.english, c.expected.english) << c.what;
        EXPECT_EQ(options.background, c.expected.background) << c.what;
    }
}

TEST(StartupOptions, ProfilesFolder) {
    // Three separate folders, so the path that comes back tells which candidate was chosen; the
    // last one never gets a profiles folder.
    testing::TempDir work, install, empty;
    std::filesystem::create_directories(install.fs_path() / "bin" / "profiles");
    std::filesystem::create_directories(work.fs_path() / "profiles");

    FakeEnvironment environment;
    environment.working = work.fs_path();
    environment.executable = install.fs_path() / "bin" / "mirabex-ui";
    // Captures the environment by reference and reads the options anew on each call, so the
    // changes made below to the environment and the disk take effect at the next call.
    auto folder = [&](std::vector<std::string> arguments) { return read_startup_options(arguments, environment).profiles_dir; };

    // The value of --profiles, unchanged and never tested.
    EXPECT_EQ(folder({"p", "--profiles", "my profiles"}), std::filesystem::path("my profiles"));
    // The word after --profiles is taken even when it looks like an option.
    EXPECT_EQ(folder({"p", "--profiles", "--lang", "en"}), std::filesystem::path("--lang"));
    // As with --lang, the first pair wins.
    EXPECT_EQ(folder({"p", "--profiles", "a", "--profiles", "b"}), std::filesystem::path("a"));

    // Without it: the working folder's first, then the executable's.
    EXPECT_EQ(folder({"p"}), work.fs_path() / "profiles");
    EXPECT_EQ(folder({"p", "--profiles"}), work.fs_path() / "profiles") << "--profiles without a value";
    // Both folders exist up to here; removing the first one shows that the executable's is the
    // next candidate.
    std::filesystem::remove(work.fs_path() / "profiles");
    EXPECT_EQ(folder({"p"}), install.fs_path() / "bin" / "profiles");

    // A file called profiles is no folder.
    { std::ofstream(work.fs_path() / "profiles") << "not a folder"; }
    // The file stays in place for the rest of the test, so the working folder offers no candidate
    // from here on.
    EXPECT_EQ(folder({"p"}), install.fs_path() / "bin" / "profiles");

    // Nothing found, or no executable path: `profiles`, for the loading to report.
    environment.executable = empty.fs_path() / "mirabex-ui";
    EXPECT_EQ(folder({"p"}), std::filesystem::path("profiles"));
    environment.executable.reset();
    EXPECT_EQ(folder({"p"}), std::filesystem::path("profiles"));
    // The parent path of a bare file name is empty, which must give the same fallback as having no
    // executable path.
    environment.executable = std::filesystem::path("mirabex-ui");  // no parent folder
    EXPECT_EQ(folder({"p"}), std::filesystem::path("profiles"));
}

// Reads the real command line of the test program, so it depends on the name of that executable.
// The name is searched for inside the first argument because it may come with a folder or an
// extension.
TEST(StartupOptions, TheProcessOwnArguments) {
    const auto arguments = process_arguments();
    // Has to stop the test here, as front() on an empty vector is undefined.
    ASSERT_FALSE(arguments.empty());
    EXPECT_NE(arguments.front().find("mirabex-ui-core-tests"), std::string::npos) << arguments.front();
}

}  // namespace
}  // namespace mirabex::ui
