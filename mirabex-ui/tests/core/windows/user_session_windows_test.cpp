// Start with Windows, the Downloads folder and opening a file: the exact argument lists of
// reg.exe and explorer.exe against the tests' own, then the prefix's real reg.exe and registry.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <thread>

#include "core/config/downloads.h"
#include "core/config/opener.h"
#include "core/config/start_at_login.h"
#include "mirabex/hal/process.h"
#include "mirabex/hal/utf8_path.h"
#include "support/fake_environment.h"
#include "support/file_text.h"
#include "support/run_value_lock.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "windows/system_tools_windows.h"

namespace mirabex::ui {
namespace {

using fakes::FakeEnvironment;

// The folder name holds spaces, so the Run value only works with the path in quotes; the tests
// below expect those quotes inside the stored data, with --background after them.
constexpr const char* kExe = "C:\\Program Files\\Mirabex Test\\mirabex-ui.exe";
const std::string kRunKeyText = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Text the record gains from one start of a fake tool: call({"query", "/v"}) gives "--- call",
// "query", "/v" and "--- end", one to a line. An argument split at a space would take two lines,
// and joined blocks compare the number and order of the starts as well as their arguments.
std::string call(std::initializer_list<std::string> arguments) {
    std::string text = "--- call\n";
    for (const auto& argument : arguments) text += argument + "\n";
    return text + "--- end\n";
}

class FakeTools : public ::testing::Test {
protected:
    // Points the context at the test programs in place of the system's tools and gives them a
    // record in this test's own folder. Exit codes, reply and error text start as std::nullopt, so
    // a test names just the ones it relies on.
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
    // Reads the whole record, which grows with each start; a test removes the file between steps
    // when it wants to see the next step alone.
    std::string record() const { return testing::read_whole_file(record_path()); }

    testing::TempDir dir_;
    testing::ScopedEnv env_;
    // Declared before context_, which keeps a pointer to it, so it is still alive for as long as
    // the context is.
    FakeEnvironment environment_;
    PlatformContext context_;
};

TEST_F(FakeTools, RunValueCommandLines) {
    const std::string query = call({"query", kRunKeyText, "/v", "Mirabex"});

    // The exit code of the query decides alone: 0 reads as present, 1 as absent.
    env_.set("MIRABEX_FAKE_EXIT_QUERY", "0");
    EXPECT_TRUE(run_key_present(context_));
    env_.set("MIRABEX_FAKE_EXIT_QUERY", "1");
    EXPECT_FALSE(run_key_present(context_));
    EXPECT_EQ(record(), query + query);

    std::filesystem::remove(record_path());
    ASSERT_TRUE(set_run_key(kExe, true, context_).ok());
    // The quotes belong to the data and must reach reg.exe as part of a single argument. No query
    // comes before the add, since /f overwrites an existing value without asking.
    EXPECT_EQ(record(), call({"add", kRunKeyText, "/v", "Mirabex", "/t", "REG_SZ", "/d",
                              "\"C:\\Program Files\\Mirabex Test\\mirabex-ui.exe\" --background", "/f"}));

    // Removing: the query first, the delete only for a value that is there.
    std::filesystem::remove(record_path());
    env_.set("MIRABEX_FAKE_EXIT_QUERY", "0");
    ASSERT_TRUE(set_run_key(kExe, false, context_).ok());
    EXPECT_EQ(record(), query + call({"delete", kRunKeyText, "/v", "Mirabex", "/f"}));
    std::filesystem::remove(record_path());
    // With nothing to remove, switching off succeeds after the query alone; a delete here would
    // fail for want of a value.
    env_.set("MIRABEX_FAKE_EXIT_QUERY", "1");
    ASSERT_TRUE(set_run_key(kExe, false, context_).ok());
    EXPECT_EQ(record(), query);
}

TEST_F(FakeTools, RunValueFailures) {
    // The blanks in front and the line ending are there to be trimmed: the expected message ends
    // at the full stop.
    env_.set("MIRABEX_FAKE_EXIT_ADD", "1").set("MIRABEX_FAKE_STDERR", "  ERREUR : accès refusé.\r\n");
    auto added = set_run_key(kExe, true, context_);
    ASSERT_FALSE(added.ok());
    EXPECT_EQ(added.error(), IoError::program("impossible d'activer le démarrage Windows : ERREUR : accès refusé."));

    // The query has to answer 0, or the delete would not be reached. The error text set above is
    // still in force, so both failures quote the same words.
    env_.set("MIRABEX_FAKE_EXIT_QUERY", "0").set("MIRABEX_FAKE_EXIT_DELETE", "5");
    auto removed = set_run_key(kExe, false, context_);
    ASSERT_FALSE(removed.ok());
    EXPECT_EQ(removed.error(), IoError::program("impossible de désactiver le démarrage Windows : ERREUR : accès refusé."));

    // No reg.exe where it is looked for: the system's error, and not present.
    testing::TempDir empty;
    // A tool that cannot start is told apart from one that answers no: run_key_present folds it
    // into false, but set_run_key reports it even when switching off, where an absent value would
    // have meant success.
    context_.program_folders = {empty.path()};
    EXPECT_FALSE(run_key_present(context_));
    for (const bool on : {true, false}) {
        auto missing = set_run_key(kExe, on, context_);
        ASSERT_FALSE(missing.ok());
        EXPECT_EQ(missing.error().kind, IoError::Kind::System);
        EXPECT_EQ(missing.error().code, ERROR_FILE_NOT_FOUND);
    }
}

TEST_F(FakeTools, OpeningAFileStartsExplorerWithThePathAndDoesNotWait) {
    const std::string path = "C:\\Users\\Jean Dupont\\Downloads\\sante-1740837909.html";
    ASSERT_TRUE(open_in_explorer(path, context_).ok());
    // The call returns before the started program has written its record, so the test polls for
    // the closing marker, the last line of a block; a half-written record is then not compared.
    // After 20 seconds the loop gives up and the comparison fails with whatever was recorded.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (record().find("--- end\n") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(record(), call({path}));

    testing::TempDir empty;
    context_.program_folders = {empty.path()};
    // Not waiting for the program does not hide a failed start, which still comes back as an
    // error.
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
    // Clears whatever an earlier run left, so the absence checked next does not depend on the
    // starting state.
    ASSERT_TRUE(set_run_key(kExe, false, context).ok());
    EXPECT_FALSE(run_key_present(context));

    ASSERT_TRUE(set_run_key(kExe, true, context).ok());
    EXPECT_TRUE(run_key_present(context));
    auto query = real_reg({"query", kRunKeyText, "/v", "Mirabex"});
    ASSERT_TRUE(query.ok() && query->exit_code == 0);
    const auto value = find_registry_string(query->standard_output, "Mirabex");
    ASSERT_TRUE(value.has_value()) << query->standard_output;
    EXPECT_FALSE(value->expandable);
    // The quotes have to survive two passes, the building of the command line and its parsing by
    // reg.exe.
    EXPECT_EQ(value->data, "\"C:\\Program Files\\Mirabex Test\\mirabex-ui.exe\" --background");

    ASSERT_TRUE(set_run_key(kExe, false, context).ok());
    EXPECT_FALSE(run_key_present(context));
    EXPECT_TRUE(set_run_key(kExe, false, context).ok()) << "off again";
}

// The prefix's own Downloads value for the length of a test: set through the registry API, as
// the Explorer keeps it, and put back as it was on every way out of the test. Tests that change
// the prefix's values take turns.
class DownloadsValue {
public:
    // Members are initialised in the order of their declaration, so the read happens with the lock
    // already held. The destructor's body runs before the members are destroyed, so the value is
    // put back under the same lock.
    DownloadsValue() : saved_(read()) {}
    ~DownloadsValue() {
        if (saved_) {
            set(saved_->type, saved_->data);
        } else {
            remove();
        }
    }
    // A copy would put the saved value back a second time, possibly over a later test's own.
    DownloadsValue(const DownloadsValue&) = delete;
    DownloadsValue& operator=(const DownloadsValue&) = delete;

    static bool set(DWORD type, const std::wstring& data) {
        // The registry counts bytes and wants the terminator included: four characters make (4 +
        // 1) * 2 = 10 bytes.
        return RegSetKeyValueW(HKEY_CURRENT_USER, key().c_str(), name().c_str(), type, data.c_str(),
                               static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    }
    static void remove() { RegDeleteKeyValueW(HKEY_CURRENT_USER, key().c_str(), name().c_str()); }

private:
    // The type is kept beside the text so that an expandable value goes back as expandable.
    struct Stored {
        DWORD type = REG_SZ;
        std::wstring data;
    };
    static std::wstring key() {
        return windows_port::widen(kShellFoldersKey);
    }
    static std::wstring name() { return windows_port::widen(kDownloadsValueName); }
    static std::optional<Stored> read() {
        Stored stored;
        DWORD size = 0;
        // Without RRF_NOEXPAND a stored %USERPROFILE% would be read as a finished path, and the
        // restored value would have lost its variable.
        const DWORD flags = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
        // The first call passes no buffer and only learns the size in bytes; the second fills a
        // buffer of that size.
        if (RegGetValueW(HKEY_CURRENT_USER, key().c_str(), name().c_str(), flags, &stored.type, nullptr, &size) !=
            ERROR_SUCCESS) {
            return std::nullopt;
        }
        stored.data.assign(size / sizeof(wchar_t), L'\0');
        if (RegGetValueW(HKEY_CURRENT_USER, key().c_str(), name().c_str(), flags, &stored.type, stored.data.data(),
                         &size) != ERROR_SUCCESS) {
            return std::nullopt;
        }
        // The size counts the terminator, which is dropped here because set() adds one again.
        stored.data.resize(size / sizeof(wchar_t));
        while (!stored.data.empty() && stored.data.back() == L'\0') stored.data.pop_back();
        return stored;
    }

    testing_programs::RunValueLock lock_;  // taken first, released last
    std::optional<Stored> saved_;
};

TEST(RealRegistry, DownloadsValueWithAnAccentAndASpaceExpandableOrNot) {
    // Declared first, so the value is put back last, after the folder and the variable of this
    // test are gone.
    const DownloadsValue restore;
    testing::TempDir root;
    const std::filesystem::path folder = root.fs_path() / L"Jean Dupont" / L"Mes Téléchargements";
    std::filesystem::create_directories(folder);
    testing::ScopedEnv env;
    // Set in the process itself and not in the fake environment, which is given only USERPROFILE.
    env.set("MIRABEX_TEST_ROOT", root.path());
    FakeEnvironment environment;
    environment.variables["USERPROFILE"] = "C:\\Users\\Fallback";
    const PlatformContext context{&environment, {}};
    // Turns a path or an error into one text, so the same comparison serves for both outcomes.
    const auto found = [&] {
        auto folder = downloads_dir(context);
        return folder ? path_to_utf8(*folder) : folder.error().text;
    };

    ASSERT_TRUE(DownloadsValue::set(REG_SZ, folder.wstring()));
    EXPECT_EQ(found(), path_to_utf8(folder)) << "plain";
    ASSERT_TRUE(DownloadsValue::set(REG_EXPAND_SZ, L"%MIRABEX_TEST_ROOT%\\Jean Dupont\\Mes Téléchargements"));
    EXPECT_EQ(found(), path_to_utf8(folder)) << "expandable";

    // A value naming no folder, or no value at all: the profile's Downloads, else not found.
    ASSERT_TRUE(DownloadsValue::set(REG_SZ, (folder / L"disparu").wstring()));
    // The test never creates this folder, so the fallback is returned without a check that it
    // exists.
    EXPECT_EQ(found(), "C:\\Users\\Fallback\\Downloads");
    DownloadsValue::remove();
    EXPECT_EQ(found(), "C:\\Users\\Fallback\\Downloads");
    environment.variables.erase("USERPROFILE");
    EXPECT_EQ(found(), "dossier Téléchargements introuvable");
}

}  // namespace
}  // namespace mirabex::ui
