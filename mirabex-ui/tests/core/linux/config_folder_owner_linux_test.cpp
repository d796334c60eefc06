// The configuration folder as root sees it with a login user's HOME (as sudo keeps it on some
// systems), and as that user: root writes nothing into another user's folder, and nobody's
// file is written or read through a link.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/config/config_files.h"
#include "core/config/downloads.h"
#include "core/config/journal.h"
#include "core/config/start_at_login.h"
#include "core/system/own_folder.h"
#include "support/fake_environment.h"
#include "support/file_text.h"
#include "support/linux/unprivileged.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace mirabex::ui {
namespace {

namespace fs = std::filesystem;
using fakes::FakeEnvironment;

constexpr uid_t kUser = 1001;

void own(const fs::path& path, uid_t uid) { ASSERT_EQ(::lchown(path.c_str(), uid, uid), 0) << path; }

// Every writer of the configuration folder, as this process runs them: one line each, "ok"
// or the error's text.
std::string write_everything(const Environment& environment) {
    auto line = [](const char* what, const auto& result) {
        return std::string(what) + ": " + (result.ok() ? std::string("ok") : result.error().text) + "\n";
    };
    std::string out;
    out += line("journal", Journal(environment).append({JournalOutcome::ok(), "niveau 1", journal_action::kBacklight, 0, false}));
    out += line("notice", accept_notice(environment));
    out += line("preferences", Preferences{}.save(environment));
    out += line("export", write_config_export("profil", "json", "{}", environment));
    return out;
}

std::string every_line(const std::string& text) {
    return "journal: " + text + "\nnotice: " + text + "\npreferences: " + text + "\nexport: " + text + "\n";
}

class ConfigFolderOwner : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root and a login user's folder";
        fs::create_directories(config_);
        for (const fs::path& p : {home_, config_}) {
            ::chmod(p.c_str(), 0755);
            own(p, kUser);
        }
        std::ofstream(secret_) << "secret\n";
        ::chmod(secret_.c_str(), 0600);
        environment_.variables["HOME"] = home_.string();
    }

    // What under the user's home belongs to root.
    std::vector<std::string> roots_files() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(home_)) {
            struct stat info {};
            if (::lstat(entry.path().c_str(), &info) == 0 && info.st_uid == 0) found.push_back(entry.path().string());
        }
        return found;
    }

    testing::TempDir base_;
    fs::path home_ = base_.fs_path() / "home";
    fs::path config_ = home_ / ".config";
    fs::path folder_ = config_ / "Mirabex";
    fs::path secret_ = base_.fs_path() / "secret";  // root's alone
    FakeEnvironment environment_;
};

TEST_F(ConfigFolderOwner, RootNeitherWritesThroughTheUsersLinksNorLeavesFilesThere) {
    fs::create_directory(folder_);
    own(folder_, kUser);
    for (const char* name : {"journal.log", "preferences", "notice-accepted"}) {
        fs::create_symlink(secret_, folder_ / name);
        own(folder_ / name, kUser);
    }
    EXPECT_EQ(write_everything(environment_), every_line("dossier d'un autre utilisateur (uid 1001) : " + folder_.string()));
    EXPECT_EQ(testing::read_whole_file(secret_), "secret\n");
    EXPECT_EQ(roots_files(), std::vector<std::string>{});
    // Nor does it take the user's files for its own.
    std::ofstream(secret_) << "1";
    EXPECT_FALSE(notice_accepted(environment_));
}

TEST_F(ConfigFolderOwner, RootDoesNotMakeTheFolderInsideTheUsers) {
    EXPECT_EQ(write_everything(environment_), every_line("dossier d'un autre utilisateur (uid 1001) : " + config_.string()));
    EXPECT_FALSE(fs::exists(folder_));
    EXPECT_EQ(roots_files(), std::vector<std::string>{});
}

TEST_F(ConfigFolderOwner, TheUsersOwnRunWritesItsFolderButNoLinkInIt) {
    const auto as_user = [&](const std::function<std::string()>& step) {
        return testing::run_as(kUser, step).value_or("(the user's run failed)");
    };
    EXPECT_EQ(as_user([&] { return write_everything(environment_); }), every_line("ok"));
    for (const auto& entry : fs::recursive_directory_iterator(folder_)) {
        struct stat info {};
        ASSERT_EQ(::lstat(entry.path().c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, kUser) << entry.path();
    }
    EXPECT_EQ(as_user([&] { return notice_accepted(environment_) ? "accepted" : "not accepted"; }), "accepted");

    // The user's own files behind links: neither written nor taken as the marker.
    const fs::path elsewhere = home_ / "elsewhere";
    std::ofstream(elsewhere) << "1";
    own(elsewhere, kUser);
    for (const char* name : {"journal.log", "notice-accepted"}) {
        fs::remove(folder_ / name);
        fs::create_symlink(elsewhere, folder_ / name);
        own(folder_ / name, kUser);
    }
    EXPECT_EQ(as_user([&] {
                  const std::string marker = notice_accepted(environment_) ? "accepted" : "not accepted";
                  auto appended = Journal(environment_).append({JournalOutcome::ok(), "", journal_action::kBacklight, 0, false});
                  return marker + "\n" + (appended.ok() ? "ok" : appended.error().text);
              }),
              "not accepted\nlien symbolique non suivi : " + (folder_ / "journal.log").string());
    EXPECT_EQ(testing::read_whole_file(elsewhere), "1");

    // The folder itself the user's link to another of the user's folders (as a dotfile manager
    // makes it): used, and its files are still not reached through links.
    const fs::path real = home_ / "real";
    fs::rename(folder_, real);
    fs::create_directory_symlink(real, folder_);
    own(folder_, kUser);
    fs::remove(real / "journal.log");
    EXPECT_EQ(as_user([&] { return write_everything(environment_); }), every_line("ok"));
    EXPECT_TRUE(fs::is_regular_file(real / "journal.log"));
    // A relative link, as stow makes them, is read from the folder that holds it, for a read
    // (which makes nothing) as for a write.
    fs::remove(folder_);
    fs::create_directory_symlink(fs::relative(real, folder_.parent_path()), folder_);
    own(folder_, kUser);
    fs::remove(real / "journal.log");
    EXPECT_EQ(as_user([&] { return write_everything(environment_); }), every_line("ok"));
    EXPECT_TRUE(fs::is_regular_file(real / "journal.log"));
    EXPECT_EQ(as_user([&] { return std::string(notice_accepted(environment_) ? "accepted" : "not accepted"); }),
              "accepted");

    // Root, with the user's link in the folder's place, follows it no more than the folder.
    EXPECT_EQ(write_everything(environment_), every_line("lien symbolique non suivi : " + folder_.string()));

    // The user's link to a folder that is not the user's: not used.
    fs::remove(folder_);
    fs::create_directory_symlink(base_.fs_path(), folder_);
    own(folder_, kUser);
    EXPECT_EQ(as_user([&] { return write_everything(environment_); }),
              every_line("dossier d'un autre utilisateur (uid 0) : " + folder_.string()));
}

// A link in the middle of the path (`.config` linked elsewhere, as a dotfile manager does it)
// is followed as the user's own link in the user's run, and never by root: the user's link
// could lead root into a folder of root's own, where it would make and write the files.
TEST_F(ConfigFolderOwner, RootFollowsNoLinkInTheMiddleOfThePath) {
    const fs::path roots_own = base_.fs_path() / "roots-config";  // root's, as /root/.config is
    fs::create_directory(roots_own);
    fs::remove_all(config_);
    fs::create_directory_symlink(roots_own, config_);
    own(config_, kUser);
    for (const bool made_before : {false, true}) {
        if (made_before) fs::create_directory(roots_own / "Mirabex");
        EXPECT_EQ(write_everything(environment_), every_line("lien symbolique non suivi : " + config_.string()))
            << (made_before ? "the folder there already" : "no folder there yet");
        std::ofstream(roots_own / "notice-accepted") << "1";
        EXPECT_FALSE(notice_accepted(environment_));
        fs::remove(roots_own / "notice-accepted");
        EXPECT_EQ(fs::exists(roots_own / "Mirabex"), made_before);
        if (made_before) {
            EXPECT_TRUE(fs::is_empty(roots_own / "Mirabex"));
        }
    }

    // The user's own run takes the user's own link to the user's own folder.
    const fs::path users_own = home_ / "dotfiles";
    fs::create_directory(users_own);
    own(users_own, kUser);
    fs::remove(config_);
    fs::create_directory_symlink(users_own, config_);
    own(config_, kUser);
    EXPECT_EQ(testing::run_as(kUser, [&] { return write_everything(environment_); }), every_line("ok"));
    EXPECT_TRUE(fs::is_regular_file(users_own / "Mirabex" / "notice-accepted"));
}

// What the window makes for its files is the user's alone, the missing folders above its own
// folder too.
TEST_F(ConfigFolderOwner, FoldersItMakesAreClosedToOthers) {
    fs::remove_all(config_);
    const auto made = testing::run_as(kUser, [&] {
        ::umask(022);
        auto accepted = accept_notice(environment_);
        return accepted ? std::string("ok") : accepted.error().text;
    });
    EXPECT_EQ(made, "ok");
    for (const fs::path& folder : {config_, folder_}) {
        struct stat info {};
        ASSERT_EQ(::lstat(folder.c_str(), &info), 0) << folder;
        EXPECT_TRUE(S_ISDIR(info.st_mode)) << folder;
        EXPECT_EQ(info.st_mode & 07777, 0700u) << folder;
        EXPECT_EQ(info.st_uid, kUser) << folder;
    }
}

// The health report's Downloads folder as the configuration folder: root with the user's HOME
// makes and writes nothing there, nor where the user's user-dirs.dirs points; the user's own run
// writes it.
TEST_F(ConfigFolderOwner, RootWritesNoHealthReportIntoTheUsersHome) {
    const fs::path roots_own = base_.fs_path() / "roots-downloads";
    fs::create_directory(roots_own);
    PlatformContext context;
    context.environment = &environment_;
    const std::string refusal = "dossier d'un autre utilisateur (uid 1001) : " + home_.string();
    for (const bool pointed_elsewhere : {false, true}) {
        if (pointed_elsewhere) {
            std::ofstream(config_ / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"" << roots_own.string() << "\"\n";
            own(config_ / "user-dirs.dirs", kUser);
        }
        auto written = write_health_report_file("<html></html>", context);
        ASSERT_FALSE(written.ok()) << *written;
        EXPECT_EQ(written.error().text, refusal);
        EXPECT_EQ(roots_files(), std::vector<std::string>{});
        EXPECT_TRUE(fs::is_empty(roots_own));
    }
    fs::remove(config_ / "user-dirs.dirs");
    environment_.at_unix_seconds(1740837909);
    EXPECT_EQ(testing::run_as(kUser,
                              [&] {
                                  auto written = write_health_report_file("<html></html>", context);
                                  return written.ok() ? written->string() : written.error().text;
                              }),
              (home_ / "Downloads" / "sante-1740837909.html").string());
    struct stat info {};
    ASSERT_EQ(::lstat((home_ / "Downloads").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kUser);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
}

// user-dirs.dirs is taken only from a folder of the effective user's own, as the configuration
// folder is: root with a HOME of its own but the user's XDG_CONFIG_HOME (as `sudo -E -H` leaves
// them) writes into its own Downloads, not into the folder of root's that the user's file names.
// The user's own run follows its file, a link of its own to it included.
TEST_F(ConfigFolderOwner, RootTakesNoDownloadsFolderFromTheUsersUserDirs) {
    const fs::path roots_home = base_.fs_path() / "roots-home";
    const fs::path roots_own = base_.fs_path() / "roots-downloads";
    const fs::path users_own = home_ / "Téléchargements";
    for (const fs::path& p : {roots_home, roots_own, users_own}) fs::create_directory(p);
    own(users_own, kUser);
    FakeEnvironment roots_environment;
    roots_environment.variables["HOME"] = roots_home.string();
    roots_environment.variables["XDG_CONFIG_HOME"] = config_.string();
    roots_environment.at_unix_seconds(1740837909);
    environment_.at_unix_seconds(1740837909);
    const auto report_of = [](FakeEnvironment& environment) {
        PlatformContext context;
        context.environment = &environment;
        auto written = write_health_report_file("<html></html>", context);
        return written.ok() ? written->string() : written.error().text;
    };
    const std::string roots_report = (roots_home / "Downloads" / "sante-1740837909.html").string();
    const std::string users_report = (users_own / "sante-1740837909.html").string();

    const fs::path dotfiles = home_ / "dotfiles";
    fs::create_directory(dotfiles);
    own(dotfiles, kUser);
    for (const bool through_link : {false, true}) {
        const fs::path file = (through_link ? dotfiles : config_) / "user-dirs.dirs";
        std::ofstream(file) << "XDG_DOWNLOAD_DIR=\"" << roots_own.string() << "\"\n";
        own(file, kUser);
        if (through_link) {
            fs::remove(config_ / "user-dirs.dirs");
            fs::create_symlink("../dotfiles/user-dirs.dirs", config_ / "user-dirs.dirs");
            own(config_ / "user-dirs.dirs", kUser);
        }
        const char* how = through_link ? "through the user's link" : "the user's file";
        EXPECT_EQ(report_of(roots_environment), roots_report) << how;
        EXPECT_TRUE(fs::is_empty(roots_own)) << how;
        fs::remove(roots_report);

        std::ofstream(file) << "XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n";
        EXPECT_EQ(testing::run_as(kUser, [&] { return report_of(environment_); }), users_report) << how;
        EXPECT_TRUE(fs::is_regular_file(users_report)) << how;
        fs::remove(users_report);
    }
}

// Nor from another user's file in a folder of root's: one of the shared temporary kind, where
// anyone may leave a file (an XDG_CONFIG_HOME set to it), or root's own, where the file was
// handed over; nor from a second name of a file of root's alone, which anyone may give it in the
// shared folder. Root writes into its own Downloads, not where that file says. A second name of
// root's file that all may read shows no one what they could not read: root takes it.
TEST_F(ConfigFolderOwner, RootTakesNoDownloadsFolderFromAnotherUsersFileInItsFolder) {
    const fs::path roots_home = base_.fs_path() / "roots-home";
    const fs::path roots_own = base_.fs_path() / "roots-downloads";
    const fs::path shared = base_.fs_path() / "shared";
    const fs::path roots_config = roots_home / ".config";
    for (const fs::path& p : {roots_home, roots_own, shared, roots_config}) fs::create_directory(p);
    ::chmod(shared.c_str(), 01777);
    FakeEnvironment roots_environment;
    roots_environment.variables["HOME"] = roots_home.string();
    roots_environment.at_unix_seconds(1740837909);
    PlatformContext context;
    context.environment = &roots_environment;
    const fs::path roots_private = base_.fs_path() / "roots-user-dirs";
    const fs::path roots_public = base_.fs_path() / "roots-public-user-dirs";
    for (const auto& [file, mode] : {std::pair{roots_private, 0600}, {roots_public, 0644}}) {
        std::ofstream(file) << "XDG_DOWNLOAD_DIR=\"" << roots_own.string() << "\"\n";
        ASSERT_EQ(::chmod(file.c_str(), static_cast<mode_t>(mode)), 0);
    }
    const fs::path roots_downloads = roots_home / "Downloads";
    struct Case {
        const char* name;
        fs::path config;
        fs::path second_name_of;  // empty: another user's file
        fs::path report_folder;
    };
    const Case cases[] = {
        {"another user's file in the shared folder", shared, {}, roots_downloads},
        {"another user's file in root's folder", roots_config, {}, roots_downloads},
        {"a second name of root's private file in the shared folder", shared, roots_private, roots_downloads},
        {"a second name of root's file all may read in the shared folder", shared, roots_public, roots_own},
    };
    for (const Case& c : cases) {
        if (c.config == shared) {
            roots_environment.variables["XDG_CONFIG_HOME"] = shared.string();
        } else {
            roots_environment.variables.erase("XDG_CONFIG_HOME");
        }
        if (!c.second_name_of.empty()) {
            fs::create_hard_link(c.second_name_of, c.config / "user-dirs.dirs");
        } else {
            std::ofstream(c.config / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"" << roots_own.string() << "\"\n";
            own(c.config / "user-dirs.dirs", kUser);
        }
        const fs::path report = c.report_folder / "sante-1740837909.html";
        auto written = write_health_report_file("<html></html>", context);
        EXPECT_EQ(written.ok() ? written->string() : written.error().text, report.string()) << c.name;
        EXPECT_EQ(fs::is_empty(roots_own), c.report_folder != roots_own) << c.name;
        fs::remove(report);
        fs::remove(c.config / "user-dirs.dirs");
    }
}

// The autostart entry as the configuration folder: root with the user's HOME makes, writes and
// removes nothing there, nor through the user's link in its own configuration folder to a folder
// of root's (the system's autostart folder, say); the user's own run does, through a link of
// its own too.
TEST_F(ConfigFolderOwner, RootMakesNoAutostartEntryInTheUsersFolders) {
    const auto entry = config_ / "autostart" / "mirabex.desktop";
    const auto switched = [](bool on, const FakeEnvironment& environment) {
        PlatformContext context;
        context.environment = &environment;
        auto done = set_run_key("/usr/bin/mirabex-ui", on, context);
        return done.ok() ? std::string("ok") : done.error().text;
    };
    const std::string refusal = "dossier d'un autre utilisateur (uid 1001) : " + config_.string();
    EXPECT_EQ(switched(true, environment_), refusal);
    EXPECT_FALSE(fs::exists(config_ / "autostart"));
    fs::create_directory(config_ / "autostart");
    own(config_ / "autostart", kUser);
    std::ofstream(entry) << "the user's own\n";
    own(entry, kUser);
    EXPECT_EQ(switched(true, environment_), refusal);
    EXPECT_EQ(switched(false, environment_), refusal);
    EXPECT_EQ(testing::read_whole_file(entry), "the user's own\n");
    EXPECT_EQ(roots_files(), std::vector<std::string>{});

    // Root's own configuration folder, with the user's link in the autostart folder's place.
    const fs::path roots_home = base_.fs_path() / "roots-home";
    const fs::path roots_autostart = base_.fs_path() / "roots-autostart";
    fs::create_directories(roots_home / ".config");
    fs::create_directory(roots_autostart);
    std::ofstream(roots_autostart / "mirabex.desktop") << "root's own\n";
    fs::create_directory_symlink(roots_autostart, roots_home / ".config" / "autostart");
    own(roots_home / ".config" / "autostart", kUser);
    FakeEnvironment roots_environment;
    roots_environment.variables["HOME"] = roots_home.string();
    const std::string link_refusal = "lien symbolique non suivi : " + (roots_home / ".config" / "autostart").string();
    EXPECT_EQ(switched(true, roots_environment), link_refusal);
    EXPECT_EQ(switched(false, roots_environment), link_refusal);
    EXPECT_EQ(testing::read_whole_file(roots_autostart / "mirabex.desktop"), "root's own\n");

    // The user's own run, its autostart folder its own link to its own folder.
    const fs::path dotfiles = home_ / "dotfiles";
    fs::create_directory(dotfiles);
    own(dotfiles, kUser);
    fs::remove_all(config_ / "autostart");
    fs::create_directory_symlink(dotfiles, config_ / "autostart");
    own(config_ / "autostart", kUser);
    EXPECT_EQ(testing::run_as(kUser, [&] { return switched(true, environment_); }), "ok");
    EXPECT_EQ(testing::read_whole_file(dotfiles / "mirabex.desktop"), autostart_entry_text("/usr/bin/mirabex-ui"));
    EXPECT_EQ(testing::run_as(kUser, [&] { return switched(false, environment_); }), "ok");
    EXPECT_FALSE(fs::exists(dotfiles / "mirabex.desktop"));
}

// Another user's file lends nothing, but what it kept from others stays kept.
TEST(ReplacedFileMode, KeptOnlyFromTheUsersOwnFileAndNeverItsSetIdBits) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs a file of another user";
    struct Case {
        const char* name;
        uid_t owner;
        mode_t mode;
        mode_t expected;
    };
    const mode_t fresh = 0666 & ~[] {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return mask;
    }();
    const Case cases[] = {
        {"the user's private file", 0, 0600, 0600},
        {"the user's file with set-id bits", 0, 06755, 0755},
        {"another user's file", kUser, 0640, fresh & 0640},
    };
    for (const Case& c : cases) {
        testing::TempDir root;
        const fs::path file = root.fs_path() / "preferences";
        std::ofstream(file) << "old";
        ASSERT_EQ(::chown(file.c_str(), c.owner, c.owner), 0);
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        auto folder = OwnFolder::open(root.fs_path(), false);
        ASSERT_TRUE(folder.ok()) << folder.error().text;
        ASSERT_TRUE(folder->replace("preferences", "new").ok()) << c.name;
        struct stat info {};
        ASSERT_EQ(::lstat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.expected) << c.name;
        EXPECT_EQ(info.st_uid, 0u) << c.name;
        EXPECT_EQ(testing::read_whole_file(file), "new") << c.name;
    }
}

}  // namespace
}  // namespace mirabex::ui
