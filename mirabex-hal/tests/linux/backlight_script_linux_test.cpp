// The sh backlight script over fixture LED trees, and the whole exchange falling back to it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

#include "backlight/transport.h"
#include "mirabex/hal/backlight.h"
#include "mirabex/hal/process.h"
#include "support/file_text.h"
#include "support/linux/unprivileged.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace mirabex::embedded {
// Declared by hand, so the signature has to match the definition or the test will not link. The
// script arrives as a string_view and is written to disk by its length, not up to a terminating
// zero.
std::string_view keyboard_backlight_sh();
}

namespace mirabex::hal {
namespace {

// A fake root folder for the script to look into. The texts given to led() go into the files
// exactly as passed, with or without a newline, so a later read can tell a file the script rewrote
// from one it left alone. The tree is gone once its TempDir is, so returned paths must not outlive
// the LedTree.
struct LedTree {
    testing::TempDir root;
    std::filesystem::path led(const std::string& name, const char* brightness, const char* max) {
        const auto dir = root.fs_path() / "sys/class/leds" / name;
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "brightness") << brightness;
        std::ofstream(dir / "max_brightness") << max;
        return dir;
    }
};

// Runs the embedded script through sh against the given tree and hands back its standard output.
// If sh cannot be run at all, the expectation fails here and the result is empty, with *exit_code
// left as the caller set it.
std::string run_script(const LedTree& tree, const std::vector<std::string>& arguments, std::uint32_t* exit_code = nullptr) {
    testing::TempDir dir;
    const auto script = dir.fs_path() / "backlight.sh";
    // The unnamed stream closes at the end of this statement, so the script is complete on disk
    // before sh opens it.
    std::ofstream(script, std::ios::binary) << embedded::keyboard_backlight_sh();
    // Has to stay alive until the run is over, as the script finds the fixture tree through this
    // variable.
    testing::ScopedEnv env;
    env.set("MIRABEX_LINUX_ROOT", tree.root.path());
    // sh takes its first operand as the script file and passes the rest on as the script's own
    // arguments, so the path must lead.
    std::vector<std::string> all = {script.string()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    auto run = run_program_captured("sh", all);
    EXPECT_TRUE(run.ok());
    if (!run.ok()) return {};
    if (exit_code != nullptr) *exit_code = run->exit_code;
    return run->standard_output;
}

TEST(BacklightShellScript, ReadsAndWritesTheKeyboardLed) {
    {
        LedTree tree;
        tree.led("tpacpi::kbd_backlight", "1\n", "2\n");
        // A second LED that is no keyboard light: had it been picked, the level would read 0 of 1
        // instead of 1 of 2.
        tree.led("input3::capslock", "0\n", "1\n");
        EXPECT_EQ(run_script(tree, {"-Mode", "read", "-Level", "0", "-FrameworkDir", ""}),
                  R"({"available":true,"known":true,"level":1,"max_level":2,"source":"thinkpad-pm","applied":false,"verified":false,"reason":""})"
                  "\n");
    }
    {
        LedTree tree;
        const auto led = tree.led("tpacpi::kbd_backlight", "0\n", "2\n");
        EXPECT_EQ(run_script(tree, {"-Mode", "write", "-Level", "2", "-FrameworkDir", ""}),
                  R"({"available":true,"known":true,"level":2,"max_level":2,"source":"thinkpad-pm","applied":true,"verified":true,"reason":""})"
                  "\n");
        // The file is read back as well, since the applied and verified flags are only the
        // script's own word.
        EXPECT_EQ(testing::read_whole_file(led / "brightness"), "2\n");
    }
    {
        // A wide raw range maps onto three levels; level 1 is 40 % of it.
        LedTree tree;
        const auto led = tree.led("dell::kbd_backlight", "100", "100");
        EXPECT_EQ(run_script(tree, {"-Mode", "write", "-Level", "1", "-FrameworkDir", "/opt/fw"}),
                  R"({"available":true,"known":true,"level":1,"max_level":2,"source":"hid","applied":true,"verified":true,"reason":""})"
                  "\n");
        EXPECT_EQ(testing::read_whole_file(led / "brightness"), "40\n");
    }
    {
        LedTree tree;
        // This LED has a single step, so level 2 is out of range: the answer keeps the present
        // level 1 and names 1 as the maximum.
        const auto led = tree.led("chromeos::kbd_backlight", "1", "1");
        EXPECT_EQ(run_script(tree, {"-Mode", "write", "-Level", "2", "-FrameworkDir", ""}),
                  R"({"available":true,"known":true,"level":1,"max_level":1,"source":"framework","applied":false,"verified":false,"reason":"niveau hors limites"})"
                  "\n");
        // Still without a newline, which shows the file was not rewritten, not even with the same
        // value.
        EXPECT_EQ(testing::read_whole_file(led / "brightness"), "1");
    }
    {
        LedTree tree;
        tree.led("input3::capslock", "0\n", "1\n");
        EXPECT_EQ(run_script(tree, {"-Mode", "read", "-Level", "0", "-FrameworkDir", ""}),
                  R"({"available":false,"known":false,"level":0,"max_level":2,"source":"","applied":false,"verified":false,"reason":"aucune interface de retroeclairage clavier detectee"})"
                  "\n");
    }
}

TEST(BacklightShellScript, RefusesWhatTheShellWouldRefuse) {
    LedTree tree;
    tree.led("tpacpi::kbd_backlight", "1\n", "2\n");
    // In turn: an unknown mode, a level that is no number, an option without its value, and an
    // unknown option. Each list needs at least two entries, as the failure message prints the
    // second.
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"-Mode", "toggle", "-Level", "0", "-FrameworkDir", ""},
             {"-Mode", "write", "-Level", "two", "-FrameworkDir", ""},
             {"-Mode", "write", "-Level"},
             {"-Unknown", "x"}}) {
        // Starts at 0 so that a script that never ran fails the check below too.
        std::uint32_t code = 0;
        EXPECT_EQ(run_script(tree, arguments, &code), "");
        EXPECT_NE(code, 0u) << arguments.front() << " " << arguments[1];
    }
}

TEST(BacklightShellScript, TheExchangeFallsBackToItWithoutAService) {
    LedTree tree;
    const auto led = tree.led("tpacpi::kbd_backlight", "0\n", "2\n");
    testing::ScopedEnv env;
    env.set("MIRABEX_LINUX_ROOT", tree.root.path());
    testing::TempDir temp;
    BacklightOptions options;
    options.temp_folder = temp.path();  // the socket under the fixture's /run does not exist
    const auto result = write_keyboard_backlight(1, options);
    ASSERT_TRUE(result.ok()) << result.error().message;
    EXPECT_EQ(*result, (KeyboardStatus{true, KeyboardSource::ThinkpadPm, 1, 2}));
    EXPECT_EQ(testing::read_whole_file(led / "brightness"), "1\n");
    // The exchange puts its script under this folder and must have removed it by the time it
    // returns.
    EXPECT_TRUE(std::filesystem::is_empty(temp.fs_path()));
}

// The real script through the exchange, the temporary folder shared with other users.
struct SharedTempFixture {
    // The order of the members matters: led is made by calling tree.led(), so tree must be
    // constructed first. On the way out, env is undone before the tree it points to is removed.
    LedTree tree;
    std::filesystem::path led = tree.led("tpacpi::kbd_backlight", "0\n", "2\n");
    testing::ScopedEnv env;
    testing::TempDir temp;
    BacklightOptions options;
    SharedTempFixture() {
        env.set("MIRABEX_LINUX_ROOT", tree.root.path());
        // No socket exists at this path, so each call ends up at the script.
        options.endpoint = "/nonexistent/mirabex/hal.sock";
        options.temp_folder = temp.path();
    }
};

TEST(BacklightShellScript, APlantedScriptNameNeitherBlocksNorRuns) {
    SharedTempFixture fixture;
    // A name that can be foretold from the process id, taken before the exchange starts.
    const auto planted = fixture.temp.fs_path() / ("mirabex-keyboard-" + std::to_string(::getpid()) + ".sh");
    const auto marker = fixture.temp.fs_path() / "planted-ran";
    // Would leave two traces if run: brightness back at 0, and the marker file.
    const std::string planted_text = "echo 0 > '" + fixture.led.string() + "/brightness'; : > '" + marker.string() + "'\n";
    { std::ofstream(planted, std::ios::binary) << planted_text; }
    const auto result = write_keyboard_backlight(2, fixture.options);
    ASSERT_TRUE(result.ok()) << result.error().message;
    EXPECT_EQ(*result, (KeyboardStatus{true, KeyboardSource::ThinkpadPm, 2, 2}));
    EXPECT_EQ(testing::read_whole_file(fixture.led / "brightness"), "2\n");
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_EQ(testing::read_whole_file(planted), planted_text);
    // The one entry left is the planted file, so the exchange removed what it made and nothing
    // else.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fixture.temp.fs_path()), {}), 1);
}

TEST(BacklightShellScript, NothingIsLeftBehindAfterAFailure) {
    SharedTempFixture fixture;
    testing::TempDir no_shell;
    // An empty folder is the only place to look for sh, so the lookup fails.
    fixture.options.script.folders = {no_shell.path()};
    const auto result = read_keyboard_backlight(fixture.options);
    ASSERT_FALSE(result.ok());
    // rfind with position 0 matches only at the start, so this checks the prefix and leaves the
    // rest of the message free.
    EXPECT_EQ(result.error().message.rfind("sh indisponible : ", 0), 0u) << result.error().message;
    EXPECT_TRUE(std::filesystem::is_empty(fixture.temp.fs_path()));
}

// Where a privileged run makes its script folder: the shell reads the script by its path, so a
// TMPDIR that someone else may write (a user's, handed on by `sudo -E`) would let them put their
// own folder and script in its place, to be run as root. Only a folder that no one but root could
// change, or a sticky one, is taken; an ordinary run takes its own TMPDIR as it is.
TEST(BacklightShellScript, APrivilegedRunMakesItsScriptFolderOnlyWhereNoOneElseMayRenameIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root and folders of other users";
    testing::TempDir base;
    struct Case {
        const char* name;
        uid_t owner;
        mode_t mode;
        bool folder;  // else a plain file at TMPDIR
        bool taken;
    };
    const Case cases[] = {
        {"root's folder", 0, 0755, true, true},
        {"a sticky folder of root's open to all", 0, 01777, true, true},
        {"a login user's folder", 1001, 0755, true, false},
        {"nobody's folder", 65534, 0700, true, false},
        {"root's folder its group may write", 0, 0775, true, false},
        {"root's folder anyone may write", 0, 0777, true, false},
        {"a file of root's", 0, 0755, false, false},
    };
    for (const Case& c : cases) {
        const std::filesystem::path place = base.fs_path() / "tmp";
        // Each case reuses the same path, so the previous owner, mode and kind of entry must go
        // first.
        std::filesystem::remove_all(place);
        if (c.folder) {
            std::filesystem::create_directory(place);
        } else {
            std::ofstream(place) << "";
        }
        ASSERT_EQ(::chown(place.c_str(), c.owner, c.owner), 0);
        // Set by chmod because the mode given at creation passes through the umask, which could
        // turn 0777 into 0755 and change what the case tests.
        ASSERT_EQ(::chmod(place.c_str(), c.mode), 0);
        testing::ScopedEnv env;
        env.set("TMPDIR", place.string());
        EXPECT_EQ(backlight_detail::system_temp_folder(), c.taken ? place.string() : "/tmp") << c.name;
        if (c.owner != 0) {
            // The same folder that root turns down is taken when its owner runs, as that run is an
            // ordinary one.
            EXPECT_EQ(testing::run_as(c.owner, [] { return backlight_detail::system_temp_folder(); }), place.string())
                << c.name << ", in its owner's own run";
        }
    }
}

// A relative TMPDIR names a folder only by the working folder of the moment, which the script's
// folder is not looked up by again: no run takes one, even where it names root's own folder.
TEST(BacklightShellScript, ARelativeTmpdirIsNeverTaken) {
    testing::TempDir base;
    std::filesystem::create_directory(base.fs_path() / "tmp");
    // Both folders are root-owned or the caller's own and closed to others' writing, so the
    // relative spelling is the only ground left for refusing them.
    for (const std::filesystem::path& folder : {base.fs_path(), base.fs_path() / "tmp"}) ::chmod(folder.c_str(), 0755);
    for (const char* relative : {"tmp", "./tmp", "tmp/"}) {
        testing::ScopedEnv env;
        env.set("TMPDIR", relative);
        EXPECT_EQ(testing::run_unprivileged([] { return backlight_detail::system_temp_folder(); }), "/tmp")
            << relative << ", in an ordinary run";
        if (::geteuid() != 0) continue;
        const auto from_base = [&]() -> std::string {
            // This text can never equal "/tmp", so a failed chdir shows up as a failure instead of
            // passing unnoticed.
            if (::chdir(base.path().c_str()) != 0) return "chdir failed";
            return backlight_detail::system_temp_folder();
        };
        EXPECT_EQ(testing::run_as(0, from_base), "/tmp") << relative << ", in a privileged run from its parent";
    }
}

// Both threads share one process id and one temporary folder, so a script name built from the id
// alone would clash.
TEST(BacklightShellScript, ConcurrentCallsInOneProcessDoNotCollide) {
    SharedTempFixture fixture;
    constexpr int kRounds = 5;
    // Each thread writes only its own slot, and the slots are read after both have ended, so no
    // lock is needed.
    int succeeded[2] = {0, 0};
    std::string errors[2];
    {
        // jthread joins when destroyed, so the end of this block is what makes the counts final.
        std::jthread threads[2];
        for (int t = 0; t < 2; ++t) {
            // t is copied because the loop goes on changing it; the rest is held by reference and
            // outlives the threads.
            threads[t] = std::jthread([&, t] {
                for (int round = 0; round < kRounds; ++round) {
                    const auto result = read_keyboard_backlight(fixture.options);
                    if (result.ok()) {
                        ++succeeded[t];
                    } else {
                        errors[t] = result.error().message;
                    }
                }
            });
        }
    }
    EXPECT_EQ(succeeded[0], kRounds) << errors[0];
    EXPECT_EQ(succeeded[1], kRounds) << errors[1];
    EXPECT_TRUE(std::filesystem::is_empty(fixture.temp.fs_path()));
}

}  // namespace
}  // namespace mirabex::hal
