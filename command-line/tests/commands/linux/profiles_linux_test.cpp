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

// Where the kernel lets anyone give a second name to a file they cannot open (fs.protected_hardlinks
// off), nobody names root's private fifo and device in a shared folder, as the report, and root's
// private file in a folder of its own, as a profile. Root writes no report into the first two
// and shows nothing of the third: each is refused as a way nobody could have chosen.
TEST(ProfilesSysctlLinux, RootTakesNoSecondNameNobodyGaveAFileOfItsOwn) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs files of root and nobody's second names of them";
    const testing::HostSettingOverride unprotected("fs/protected_hardlinks", "0");
    ASSERT_TRUE(unprotected.active()) << unprotected.failure();
    testing::TempDir base, empty;
    const fs::path& b = base.fs_path();
    ASSERT_EQ(::chmod(b.c_str(), 0755), 0);
    for (const char* folder : {"root", "shared", "nobody"}) fs::create_directory(b / folder);
    // nobody may pass through root's folder, not list it, nor open anything in it.
    ASSERT_EQ(::chmod((b / "root").c_str(), 0711), 0);
    ASSERT_EQ(::chmod((b / "shared").c_str(), 01777), 0);
    ASSERT_EQ(::chown((b / "nobody").c_str(), 65534, 65534), 0);
    ASSERT_EQ(::mkfifo((b / "root" / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mknod((b / "root" / "device").c_str(), S_IFCHR | 0600, ::makedev(1, 3)), 0);
    testing::write_whole_file(b / "root" / "secret", "ROOT-ONLY secret=42\n");
    ASSERT_EQ(::chmod((b / "root" / "secret").c_str(), 0600), 0);
    const auto linked = testing::run_as(65534, [&] {
        std::string out;
        for (const auto& [file, name] : {std::pair{"fifo", "shared/fifo.json"}, {"device", "shared/device.json"},
                                         {"secret", "nobody/x.toml"}}) {
            if (::link((b / "root" / file).c_str(), (b / name).c_str()) != 0) out += std::string(name) + " ";
        }
        return out;
    });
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
         "profils (" + folder + ") : " + folder + "/x.toml mène où l'utilisateur 65534 ne peut écrire : non suivi"},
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

}  // namespace
}  // namespace mirabex::cli
