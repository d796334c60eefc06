// `mirabex profiles` as root on a folder where someone put what is not a profile file: a link to
// an endless device, a fifo no one writes, a file far too large. It ends at once with a message
// naming the file, neither running out of memory nor waiting.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "mirabex/hal/process.h"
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

}  // namespace
}  // namespace mirabex::cli
