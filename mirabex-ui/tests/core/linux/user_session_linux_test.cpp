// Start at login, the Downloads folder and opening a file, on a temporary home folder and
// against the tests' own xdg-open.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "core/config/downloads.h"
#include "core/config/opener.h"
#include "core/config/start_at_login.h"
#include "support/fake_environment.h"
#include "support/file_text.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace mirabex::ui {
namespace {

using fakes::FakeEnvironment;

class UserSession : public ::testing::Test {
protected:
    UserSession() {
        environment_.variables["HOME"] = home_.path();
        context_.environment = &environment_;
    }
    std::filesystem::path home() const { return home_.fs_path(); }
    std::filesystem::path entry() const { return home() / ".config" / "autostart" / "mirabex.desktop"; }

    testing::TempDir home_;
    FakeEnvironment environment_;
    PlatformContext context_;
};

TEST_F(UserSession, AutostartEntryCreatedReadBackAndRemoved) {
    EXPECT_FALSE(run_key_present(context_));
    // Under a umask that leaves folders open to all, what it makes for the entry is still the
    // user's alone: the autostart folder and the .config that was missing above it.
    const mode_t umask_before = ::umask(022);
    const bool set = set_run_key("/opt/Mirabex Test/mirabex-ui", true, context_).ok();
    ::umask(umask_before);
    ASSERT_TRUE(set);
    for (const std::filesystem::path& folder : {home() / ".config", entry().parent_path()}) {
        struct stat info {};
        ASSERT_EQ(::lstat(folder.c_str(), &info), 0) << folder;
        EXPECT_EQ(info.st_mode & 07777, 0700u) << folder;
    }
    EXPECT_TRUE(run_key_present(context_));
    EXPECT_EQ(testing::read_whole_file(entry()), autostart_entry_text("/opt/Mirabex Test/mirabex-ui"));
    // Switching on again rewrites the entry for the executable of now.
    ASSERT_TRUE(set_run_key("/usr/bin/mirabex-ui", true, context_).ok());
    EXPECT_EQ(testing::read_whole_file(entry()), autostart_entry_text("/usr/bin/mirabex-ui"));

    ASSERT_TRUE(set_run_key("/usr/bin/mirabex-ui", false, context_).ok());
    EXPECT_FALSE(run_key_present(context_));
    EXPECT_FALSE(std::filesystem::exists(entry()));
    EXPECT_TRUE(set_run_key("/usr/bin/mirabex-ui", false, context_).ok()) << "removing what is not there";
    // Only the entry went: the autostart folder stays for the other programs' entries.
    EXPECT_TRUE(std::filesystem::is_directory(entry().parent_path()));
}

TEST_F(UserSession, AutostartFollowsTheXdgConfigHomeAndItsHiddenKey) {
    testing::TempDir config;
    environment_.variables["XDG_CONFIG_HOME"] = config.path();
    ASSERT_TRUE(set_run_key("/usr/bin/mirabex-ui", true, context_).ok());
    EXPECT_TRUE(std::filesystem::exists(config.fs_path() / "autostart" / "mirabex.desktop"));
    EXPECT_FALSE(std::filesystem::exists(entry()));

    // A desktop's settings may switch an entry off by hiding it rather than removing it.
    std::ofstream(config.fs_path() / "autostart" / "mirabex.desktop", std::ios::app) << "Hidden=true\n";
    EXPECT_FALSE(run_key_present(context_));

    // A relative XDG_CONFIG_HOME is ignored.
    environment_.variables["XDG_CONFIG_HOME"] = "config";
    EXPECT_FALSE(run_key_present(context_));
    ASSERT_TRUE(set_run_key("/usr/bin/mirabex-ui", true, context_).ok());
    EXPECT_TRUE(std::filesystem::exists(entry()));

    FakeEnvironment nowhere;
    const PlatformContext homeless{&nowhere, {}};
    EXPECT_FALSE(run_key_present(homeless));
    EXPECT_EQ(set_run_key("/usr/bin/mirabex-ui", true, homeless).error(),
              IoError::not_found("dossier de configuration introuvable"));
}

TEST_F(UserSession, DownloadsFromUserDirsElseHome) {
    auto downloads = [&] {
        auto folder = downloads_dir(context_);
        EXPECT_TRUE(folder.ok());
        return folder.ok() ? *folder : std::filesystem::path();
    };
    // No user-dirs.dirs: HOME's Downloads, whether it exists or not.
    EXPECT_EQ(downloads(), home() / "Downloads");

    std::filesystem::create_directories(home() / ".config");
    std::filesystem::create_directories(home() / "Mes Téléchargements");
    std::ofstream(home() / ".config" / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/Mes Téléchargements\"\n";
    EXPECT_EQ(downloads(), home() / "Mes Téléchargements");

    testing::TempDir elsewhere;
    std::ofstream(home() / ".config" / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"" << elsewhere.path() << "\"\n";
    EXPECT_EQ(downloads(), elsewhere.fs_path());

    // A folder that is not there is not used.
    std::ofstream(home() / ".config" / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/Gone\"\n";
    EXPECT_EQ(downloads(), home() / "Downloads");

    FakeEnvironment nowhere;
    EXPECT_EQ(downloads_dir(PlatformContext{&nowhere, {}}).error(), IoError::not_found("dossier Téléchargements introuvable"));
}

TEST_F(UserSession, TheHealthReportGoesIntoDownloads) {
    environment_.at_unix_seconds(1740837909);
    auto written = write_health_report_file("<html></html>", context_);
    ASSERT_TRUE(written.ok()) << written.error().text;
    EXPECT_EQ(*written, home() / "Downloads" / "sante-1740837909.html");
    EXPECT_EQ(testing::read_whole_file(*written), "<html></html>");
}

std::string wait_for_record(const std::filesystem::path& record) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        std::string text = testing::read_whole_file(record);
        if (text.find("--- end\n") != std::string::npos || std::chrono::steady_clock::now() > deadline) return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

TEST_F(UserSession, OpeningAFileStartsXdgOpenWithThePathAsItsOneArgument) {
    testing::ScopedEnv env;
    const auto record = home() / "record.txt";
    env.set("MIRABEX_FAKE_RECORD", record.string());
    context_.program_folders = testing::test_programs_lookup();
    const std::string path = home().string() + "/Downloads/sante 1 \"$HOME\" `x`; rm -rf ~.html";
    ASSERT_TRUE(open_in_explorer(path, context_).ok());
    EXPECT_EQ(wait_for_record(record), "--- call\n" + path + "\n--- end\n");

    testing::TempDir empty;
    context_.program_folders = {empty.path()};
    auto missing = open_in_explorer(path, context_);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code, ENOENT);
}

TEST_F(UserSession, AProgramThatCannotRunIsReportedNotHidden) {
    // Found, but not something the system can start.
    testing::TempDir folder;
    const auto fake = folder.fs_path() / "xdg-open";
    std::ofstream(fake) << "\x7f" "ELF garbage";
    ::chmod(fake.c_str(), 0755);
    context_.program_folders = {folder.path()};
    auto run = open_in_explorer("/tmp/x.html", context_);
    ASSERT_FALSE(run.ok());
    EXPECT_EQ(run.error().code, ENOEXEC) << run.error().text;
}

}  // namespace
}  // namespace mirabex::ui
