// Start with Windows, the Downloads folder and opening a file: the exact argument lists of
// reg.exe and explorer.exe against the tests' own, then the prefix's real reg.exe.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <thread>

#include "core/downloads.h"
#include "core/opener.h"
#include "core/start_at_login.h"
#include "core/utf8_path.h"
#include "mirabex/hal/process.h"
#include "support/fake_environment.h"
#include "support/run_value_lock.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace mirabex::ui {
namespace {

using fakes::FakeEnvironment;

constexpr const char* kExe = "C:\\Program Files\\Mirabex Test\\mirabex-ui.exe";
const std::string kRunKeyText = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::string call(std::initializer_list<std::string> arguments) {
    std::string text = "--- call\n";
    for (const auto& argument : arguments) text += argument + "\n";
    return text + "--- end\n";
}

class FakeTools : public ::testing::Test {
protected:
    FakeTools() {
        env_.set("MIRABEX_FAKE_RECORD", record_path().string())
            .set("MIRABEX_FAKE_EXIT", std::nullopt)
            .set("MIRABEX_FAKE_EXIT_QUERY", std::nullopt)
            .set("MIRABEX_FAKE_EXIT_ADD", std::nullopt)
            .set("MIRABEX_FAKE_EXIT_DELETE", std::nullopt)
            .set("MIRABEX_FAKE_REPLY", std::nullopt)
            .set("MIRABEX_FAKE_STDERR", std::nullopt);
        context_.program_folders = testing::test_programs_lookup();
        context_.environment = &environment_;
    }
    std::filesystem::path record_path() const { return dir_.fs_path() / "record.txt"; }
    std::string record() const { return testing::read_whole_file(record_path()); }

    testing::TempDir dir_;
    testing::ScopedEnv env_;
    FakeEnvironment environment_;
    PlatformContext context_;
};

TEST_F(FakeTools, RunValueCommandLines) {
    const std::string query = call({"query", kRunKeyText, "/v", "Mirabex"});

    env_.set("MIRABEX_FAKE_EXIT_QUERY", "0");
    EXPECT_TRUE(run_key_present(context_));
    env_.set("MIRABEX_FAKE_EXIT_QUERY", "1");
    EXPECT_FALSE(run_key_present(context_));
    EXPECT_EQ(record(), query + query);

    std::filesystem::remove(record_path());
    ASSERT_TRUE(set_run_key(kExe, true, context_).ok());
    EXPECT_EQ(record(), call({"add", kRunKeyText, "/v", "Mirabex", "/t", "REG_SZ", "/d",
                              "\"C:\\Program Files\\Mirabex Test\\mirabex-ui.exe\" --background", "/f"}));

    // Removing: the query first, the delete only for a value that is there.
    std::filesystem::remove(record_path());
    env_.set("MIRABEX_FAKE_EXIT_QUERY", "0");
    ASSERT_TRUE(set_run_key(kExe, false, context_).ok());
    EXPECT_EQ(record(), query + call({"delete", kRunKeyText, "/v", "Mirabex", "/f"}));
    std::filesystem::remove(record_path());
    env_.set("MIRABEX_FAKE_EXIT_QUERY", "1");
    ASSERT_TRUE(set_run_key(kExe, false, context_).ok());
    EXPECT_EQ(record(), query);
}

TEST_F(FakeTools, RunValueFailures) {
    env_.set("MIRABEX_FAKE_EXIT_ADD", "1").set("MIRABEX_FAKE_STDERR", "  ERREUR : accès refusé.\r\n");
    auto added = set_run_key(kExe, true, context_);
    ASSERT_FALSE(added.ok());
    EXPECT_EQ(added.error(), IoError::program("impossible d'activer le démarrage Windows : ERREUR : accès refusé."));

    env_.set("MIRABEX_FAKE_EXIT_QUERY", "0").set("MIRABEX_FAKE_EXIT_DELETE", "5");
    auto removed = set_run_key(kExe, false, context_);
    ASSERT_FALSE(removed.ok());
    EXPECT_EQ(removed.error(), IoError::program("impossible de désactiver le démarrage Windows : ERREUR : accès refusé."));

    // No reg.exe where it is looked for: the system's error, and not present.
    testing::TempDir empty;
    context_.program_folders = {empty.path()};
    EXPECT_FALSE(run_key_present(context_));
    for (const bool on : {true, false}) {
        auto missing = set_run_key(kExe, on, context_);
        ASSERT_FALSE(missing.ok());
        EXPECT_EQ(missing.error().kind, IoError::Kind::System);
        EXPECT_EQ(missing.error().code, ERROR_FILE_NOT_FOUND);
    }
}

TEST_F(FakeTools, DownloadsCommandLineAndFallbacks) {
    testing::TempDir downloads;
    std::filesystem::create_directory(downloads.fs_path() / "Jean Dupont");
    const std::string folder = path_to_utf8(downloads.fs_path() / "Jean Dupont");
    environment_.variables["USERPROFILE"] = "C:\\Users\\Fallback";
    env_.set("MIRABEX_FAKE_REPLY",
             "\r\nHKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\r\n"
             "    {374DE290-123F-4565-9164-39C4925E467B}    REG_SZ    " + folder + "\r\n\r\n");
    auto found = downloads_dir(context_);
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(path_to_utf8(*found), folder);
    EXPECT_EQ(record(), call({"query", "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "/v",
                              "{374DE290-123F-4565-9164-39C4925E467B}"}));

    env_.set("MIRABEX_FAKE_EXIT", "1");
    EXPECT_EQ(path_to_utf8(*downloads_dir(context_)), "C:\\Users\\Fallback\\Downloads");
    environment_.variables.erase("USERPROFILE");
    EXPECT_EQ(downloads_dir(context_).error(), IoError::not_found("dossier Téléchargements introuvable"));
}

TEST_F(FakeTools, OpeningAFileStartsExplorerWithThePathAndDoesNotWait) {
    const std::string path = "C:\\Users\\Jean Dupont\\Downloads\\sante-1740837909.html";
    ASSERT_TRUE(open_in_explorer(path, context_).ok());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (record().find("--- end\n") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(record(), call({path}));

    testing::TempDir empty;
    context_.program_folders = {empty.path()};
    auto missing = open_in_explorer(path, context_);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code, ERROR_FILE_NOT_FOUND);
}

// ---- the prefix's own reg.exe -----------------------------------------------------------

Result<hal::ProgramOutput, hal::ProgramError> real_reg(const std::vector<std::string>& arguments) {
    return hal::run_program_captured("reg.exe", arguments, {});
}

TEST(RealReg, RunValueOnOffAndOffAgain) {
    const testing_programs::RunValueLock lock;
    const PlatformContext context;
    ASSERT_TRUE(set_run_key(kExe, false, context).ok());
    EXPECT_FALSE(run_key_present(context));

    ASSERT_TRUE(set_run_key(kExe, true, context).ok());
    EXPECT_TRUE(run_key_present(context));
    auto query = real_reg({"query", kRunKeyText, "/v", "Mirabex"});
    ASSERT_TRUE(query.ok() && query->exit_code == 0);
    const auto value = find_registry_string(query->standard_output, "Mirabex");
    ASSERT_TRUE(value.has_value()) << query->standard_output;
    EXPECT_FALSE(value->expandable);
    EXPECT_EQ(value->data, "\"C:\\Program Files\\Mirabex Test\\mirabex-ui.exe\" --background");

    ASSERT_TRUE(set_run_key(kExe, false, context).ok());
    EXPECT_FALSE(run_key_present(context));
    EXPECT_TRUE(set_run_key(kExe, false, context).ok()) << "off again";
}

TEST(RealReg, DownloadsValueWithASpaceAndExpandable) {
    const std::string key = std::string(kShellFoldersKey);
    const std::string name = std::string(kDownloadsValueName);
    auto original = real_reg({"query", key, "/v", name});
    ASSERT_TRUE(original.ok());
    const auto saved = original->exit_code == 0 ? find_registry_string(original->standard_output, name) : std::nullopt;

    testing::TempDir root;
    std::filesystem::create_directories(root.fs_path() / "Jean Dupont" / "Mes Downloads");
    const std::string folder = path_to_utf8(root.fs_path() / "Jean Dupont" / "Mes Downloads");
    FakeEnvironment environment;
    environment.variables["MIRABEX_TEST_ROOT"] = path_to_utf8(root.fs_path());
    environment.variables["USERPROFILE"] = "C:\\Users\\Fallback";
    const PlatformContext context{&environment, {}};

    ASSERT_EQ(real_reg({"add", key, "/v", name, "/t", "REG_SZ", "/d", folder, "/f"})->exit_code, 0u);
    auto plain = downloads_dir(context);
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(path_to_utf8(*plain), folder);

    ASSERT_EQ(real_reg({"add", key, "/v", name, "/t", "REG_EXPAND_SZ", "/d", "%MIRABEX_TEST_ROOT%\\Jean Dupont\\Mes Downloads",
                        "/f"})
                  ->exit_code,
              0u);
    auto expanded = downloads_dir(context);
    ASSERT_TRUE(expanded.ok());
    EXPECT_EQ(path_to_utf8(*expanded), folder);

    // A value naming no folder gives the profile's Downloads.
    ASSERT_EQ(real_reg({"add", key, "/v", name, "/t", "REG_SZ", "/d", folder + "\\gone", "/f"})->exit_code, 0u);
    EXPECT_EQ(path_to_utf8(*downloads_dir(context)), "C:\\Users\\Fallback\\Downloads");

    // The prefix's own value back for the tests that follow.
    auto restored = saved ? real_reg({"add", key, "/v", name, "/t", saved->expandable ? "REG_EXPAND_SZ" : "REG_SZ", "/d",
                                      saved->data, "/f"})
                          : real_reg({"delete", key, "/v", name, "/f"});
    EXPECT_TRUE(restored.ok() && restored->exit_code == 0);
}

}  // namespace
}  // namespace mirabex::ui
