// `mirabex profiles` as root on a folder where someone put what is not a profile file: a link to
// an endless device, a fifo no one writes, a file far too large. It ends at once with a message
// naming the file, neither running out of memory nor waiting. Nor does it write its report into,
// or read a profile from, a second name another user gave a file of root's alone.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mirabex/hal/process.h"
#include "support/file_text.h"
#include "support/linux/host_setting.h"
#include "support/linux/program_run.h"
#include "support/temp_dir.h"

namespace mirabex::cli {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(ProfilesLinux, HostileProfileFilesEndTheCommandWithAMessage) {
    struct Case {
        const char* name;
        void (*make)(const fs::path&);
        const char* fault;
    };
    const Case cases[] = {
        {"link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         "pas un fichier ordinaire, non lu"},
        {"fifo", [](const fs::path& p) { ::mkfifo(p.c_str(), 0666); }, "pas un fichier ordinaire, non lu"},
        {"sparse file of 1 GiB", [](const fs::path& p) { std::ofstream(p) << ""; fs::resize_file(p, 1u << 30); },
         "fichier de plus de 1 Mio, non lu"},
    };
    const fs::path program = fs::absolute(MIRABEX_PROGRAM);
    for (const Case& c : cases) {
        testing::TempDir profiles;
        const fs::path file = profiles.fs_path() / "a.toml";
        c.make(file);
        // Bounded, so that a hang shows as a failure instead of stopping the suite.
        auto run = hal::run_program_captured(program.filename().string(), {"profiles", "--profiles", profiles.path()},
                                             {.timeout = 30s, .folders = {program.parent_path().string()}});
        ASSERT_TRUE(run.ok()) << c.name << ": " << static_cast<int>(run.error().kind);
        EXPECT_EQ(run->exit_code, 1u) << c.name;
        EXPECT_EQ(run->standard_output, "") << c.name;
        EXPECT_EQ(run->standard_error,
                  "erreur : profils (" + profiles.path() + ") : " + file.string() + " : " + c.fault + "\n")
            << c.name;
    }
}

// Root lists a profiles folder only where those who could have chosen the way to it could read
// it: not a folder of root's alone that nobody's link leads to, nor one in a folder all may write
// (anyone could have moved another there). Both folders are empty, so that listing them at all
// would end well.
TEST(ProfilesLinux, RootListsNoFolderReachedWhereOthersChoseTheWay) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs folders of root and nobody's link to one";
    testing::TempDir base;
    const fs::path b = base.fs_path();
    ASSERT_EQ(::chmod(b.c_str(), 0755), 0);
    for (const char* folder : {"root", "root/private", "nobody", "open", "open/private"})
        fs::create_directory(b / folder);
    ASSERT_EQ(::chmod((b / "root" / "private").c_str(), 0700), 0);
    ASSERT_EQ(::chmod((b / "open").c_str(), 0777), 0);
    ASSERT_EQ(::chmod((b / "open" / "private").c_str(), 0700), 0);
    ASSERT_EQ(::chown((b / "nobody").c_str(), 65534, 65534), 0);
    fs::create_symlink(b / "root" / "private", b / "nobody" / "profiles");
    ASSERT_EQ(::lchown((b / "nobody" / "profiles").c_str(), 65534, 65534), 0);

    struct Case {
        fs::path folder;
        const char* refusal;
    };
    const Case cases[] = {
        {b / "nobody" / "profiles", " mène où l'utilisateur 65534 ne peut écrire : non suivi"},
        {b / "open" / "private", " mène où tous ne peuvent lire : non suivi"},
    };
    for (const Case& c : cases) {
        const std::string folder = c.folder.string();
        const testing::ProgramRun run =
            testing::run_program_as(std::nullopt, MIRABEX_PROGRAM, {"profiles", "--profiles", folder});
        EXPECT_EQ(run.exit_code, 1) << folder;
        EXPECT_EQ(run.standard_output, "") << folder;
        EXPECT_EQ(run.standard_error, "erreur : profils (" + folder + ") : " + folder + c.refusal + "\n") << folder;
    }
}

// Where the kernel lets anyone give a second name to a file they cannot open (fs.protected_hardlinks
// off, for the test): base/root/, which nobody may pass through, not list, nor open anything
// in, and base/shared/, like /tmp.
class ProfilesSysctlLinux : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs files of root and nobody's second names of them";
        unprotected_.emplace("fs/protected_hardlinks", "0");
        ASSERT_TRUE(unprotected_->active()) << unprotected_->failure();
        ASSERT_EQ(::chmod(b.c_str(), 0755), 0);
        for (const char* folder : {"root", "shared"}) fs::create_directory(b / folder);
        ASSERT_EQ(::chmod((b / "root").c_str(), 0711), 0);
        ASSERT_EQ(::chmod((b / "shared").c_str(), 01777), 0);
    }

    // nobody's second names (below base) of files in root's folder, each as {file, name}: the
    // names nobody could not make.
    std::optional<std::string> link_as_nobody(const std::vector<std::pair<std::string, std::string>>& names) const {
        return testing::run_as(65534, [&] {
            std::string out;
            for (const auto& [file, name] : names) {
                if (::link((b / "root" / file).c_str(), (b / name).c_str()) != 0) out += name + " ";
            }
            return out;
        });
    }

    std::optional<testing::HostSettingOverride> unprotected_;
    testing::TempDir base_, empty;
    const fs::path b = base_.fs_path();
};

// nobody names root's private fifo and device in the shared folder, as the report, and root's
// private file in a folder of its own, as a profile. Root writes no report into the first two
// and shows nothing of the third: each is refused as a way nobody could have chosen.
TEST_F(ProfilesSysctlLinux, RootTakesNoSecondNameNobodyGaveAFileOfItsOwn) {
    fs::create_directory(b / "nobody");
    ASSERT_EQ(::chown((b / "nobody").c_str(), 65534, 65534), 0);
    ASSERT_EQ(::mkfifo((b / "root" / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mknod((b / "root" / "device").c_str(), S_IFCHR | 0600, ::makedev(1, 3)), 0);
    testing::write_whole_file(b / "root" / "secret", "ROOT-ONLY secret=42\n");
    ASSERT_EQ(::chmod((b / "root" / "secret").c_str(), 0600), 0);
    const auto linked =
        link_as_nobody({{"fifo", "shared/fifo.json"}, {"device", "shared/device.json"}, {"secret", "nobody/x.toml"}});
    ASSERT_EQ(linked, "") << "nobody could not make these second names";
    // Whatever reaches the fifo shows here.
    const int reader = ::open((b / "root" / "fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);

    const std::string refused_to_all = " mène où tous ne peuvent écrire : non suivi";
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    const std::string fifo = (b / "shared" / "fifo.json").string(), device = (b / "shared" / "device.json").string();
    const std::string folder = (b / "nobody").string();
    const Case cases[] = {
        {{"profiles", "--profiles", empty.path(), "--out", fifo}, "écriture de " + fifo + " : " + fifo + refused_to_all},
        {{"profiles", "--profiles", empty.path(), "--out", device},
         "écriture de " + device + " : " + device + refused_to_all},
        {{"profiles", "--profiles", folder},
         "profils (" + folder + ") : " + folder + "/x.toml mène où l'utilisateur 65534 ne peut lire : non suivi"},
    };
    for (const Case& c : cases) {
        const testing::ProgramRun run = testing::run_program_as(std::nullopt, MIRABEX_PROGRAM, c.arguments);
        EXPECT_EQ(run.exit_code, 1) << c.arguments.back();
        EXPECT_EQ(run.standard_output, "") << c.arguments.back();
        EXPECT_EQ(run.standard_error, "erreur : " + c.error + "\n") << c.arguments.back();
    }
    char got[4096];
    EXPECT_LE(::read(reader, got, sizeof got), 0) << "the report reached the fifo's reader";
    ::close(reader);
}

// A second name outlives the first. nobody names root's private file in a shared folder, then
// root replaces the file by renaming a new one over its own name, as the password tools do on
// every change; nobody names root's private fifo there, then root removes its own name. What
// nobody kept is then a file, and a fifo, of one name and root's own: root reads no profile from
// the first, whose old first line would show in the reading error, and writes no report into
// the second, whose reader nobody may be.
TEST_F(ProfilesSysctlLinux, RootTakesNoNameNobodyKeptOfAFileRootReplacedOrUnlinked) {
    const std::string secret = "ROOT-ONLY secret=42";
    testing::write_whole_file(b / "root" / "shadow", secret + "\n");
    ASSERT_EQ(::chmod((b / "root" / "shadow").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((b / "root" / "fifo").c_str(), 0600), 0);
    // Whatever reaches the fifo shows here, once root's name is gone too.
    const int reader = ::open((b / "root" / "fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(link_as_nobody({{"shadow", "shared/x.toml"}, {"fifo", "shared/report.json"}}), "")
        << "nobody could not make these second names";
    testing::write_whole_file(b / "root" / "shadow.new", "ROOT-ONLY secret=43\n");
    ASSERT_EQ(::chmod((b / "root" / "shadow.new").c_str(), 0600), 0);
    fs::rename(b / "root" / "shadow.new", b / "root" / "shadow");
    fs::remove(b / "root" / "fifo");
    for (const char* name : {"shared/x.toml", "shared/report.json"}) {
        struct stat info {};
        ASSERT_EQ(::lstat((b / name).c_str(), &info), 0) << name;
        ASSERT_EQ(info.st_nlink, 1u) << name;
        ASSERT_EQ(info.st_uid, 0u) << name;
    }

    const fs::path program = fs::absolute(MIRABEX_PROGRAM);
    const std::string shared = (b / "shared").string(), report = (b / "shared" / "report.json").string();
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    const Case cases[] = {
        {{"profiles", "--profiles", shared},
         "profils (" + shared + ") : " + shared + "/x.toml mène où tous ne peuvent lire : non suivi"},
        {{"profiles", "--profiles", empty.path(), "--out", report},
         "écriture de " + report + " : " + report + " mène où tous ne peuvent écrire : non suivi"},
    };
    for (const Case& c : cases) {
        auto run = hal::run_program_captured(program.filename().string(), c.arguments,
                                             {.timeout = 30s, .folders = {program.parent_path().string()}});
        ASSERT_TRUE(run.ok()) << c.arguments.back() << ": " << static_cast<int>(run.error().kind);
        EXPECT_EQ(run->exit_code, 1u) << c.arguments.back();
        EXPECT_EQ(run->standard_output, "") << c.arguments.back();
        EXPECT_EQ(run->standard_error, "erreur : " + c.error + "\n") << c.arguments.back();
        EXPECT_EQ((run->standard_output + run->standard_error).find("secret="), std::string::npos)
            << c.arguments.back();
    }
    char got[4096];
    EXPECT_LE(::read(reader, got, sizeof got), 0) << "the report reached the fifo's reader";
    ::close(reader);
}

// Root's report in the shared folder, written again: the name is root's own report of a moment
// before, of one name, which anyone could have kept a second name of where the kernel lets them.
// The report is a new file renamed over that name, so each run writes nothing through it.
TEST_F(ProfilesSysctlLinux, RootReplacesItsOwnReportInASharedFolder) {
    const fs::path report = b / "shared" / "r.json";
    std::vector<ino_t> written;
    std::vector<std::string> reports;
    for (int run_number = 1; run_number <= 2; ++run_number) {
        const testing::ProgramRun run = testing::run_program_as(
            std::nullopt, MIRABEX_PROGRAM, {"profiles", "--profiles", empty.path(), "--out", report.string()});
        EXPECT_EQ(run.exit_code, 0) << "run " << run_number << ": " << run.standard_error;
        EXPECT_EQ(run.standard_error, "") << "run " << run_number;
        struct stat info {};
        ASSERT_EQ(::lstat(report.c_str(), &info), 0) << "run " << run_number;
        EXPECT_TRUE(S_ISREG(info.st_mode) && info.st_uid == 0 && info.st_nlink == 1) << "run " << run_number;
        written.push_back(info.st_ino);
        reports.push_back(testing::read_whole_file(report));
    }
    EXPECT_NE(written[0], written[1]) << "the second report was not a new file";
    EXPECT_NE(reports[0].find("\"profiles\""), std::string::npos) << reports[0];
    EXPECT_EQ(reports[1], reports[0]);
}

}  // namespace
}  // namespace mirabex::cli
