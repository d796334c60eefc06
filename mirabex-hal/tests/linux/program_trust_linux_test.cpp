// Program places on the real file system, as root with files of root and of a login user.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "backlight/transport.h"
#include "mirabex/hal/program_trust.h"
#include "support/temp_dir.h"

namespace mirabex::hal {
namespace {

namespace fs = std::filesystem;

// A tree below a fresh root folder of the test's own: top/middle/program and top/middle/tools/.
class ProgramPlaces : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs files of root and of another user";
        fs::create_directories(tools_);
        std::ofstream(program_) << "#!/bin/sh\n";
        for (const fs::path& p : {top_, middle_, tools_}) ::chmod(p.c_str(), 0755);
        ::chmod(program_.c_str(), 0755);
    }
    std::optional<std::string> file() const { return program_place_fault(program_.string(), ProgramPlace::File); }
    std::optional<std::string> folder() const { return program_place_fault(tools_.string(), ProgramPlace::Folder); }

    testing::TempDir base_;
    fs::path top_ = base_.fs_path() / "top";
    fs::path middle_ = top_ / "middle";
    fs::path program_ = middle_ / "program";
    fs::path tools_ = middle_ / "tools";
};

TEST_F(ProgramPlaces, OnlyRootMayChangeWhatIsOnThePath) {
    // The temporary folder above is sticky and writable by all: no one can rename root's entries.
    EXPECT_EQ(file(), std::nullopt);
    EXPECT_EQ(folder(), std::nullopt);

    struct Case {
        const char* name;
        fs::path part;
        mode_t mode;
        uid_t owner;
        std::optional<std::string> file_fault, folder_fault;
    };
    const std::string middle = middle_.string(), top = top_.string();
    const Case cases[] = {
        {"program writable by all", program_, 0757, 0, program_.string() + " est modifiable par tous", std::nullopt},
        {"program of a login user", program_, 0755, 1000, program_.string() + " appartient à l'utilisateur 1000",
         std::nullopt},
        {"its folder writable by the group", middle_, 0775, 0, middle + " est modifiable par le groupe 0",
         middle + " est modifiable par le groupe 0"},
        {"its folder sticky and writable by all", middle_, 01777, 0, middle + " est modifiable par tous",
         std::nullopt},  // above the tools folder, sticky is enough
        {"a folder above writable by all", top_, 0777, 0, top + " est modifiable par tous", top + " est modifiable par tous"},
        {"a folder above sticky", top_, 01777, 0, std::nullopt, std::nullopt},
        {"a folder above of a login user", top_, 0755, 1000, top + " appartient à l'utilisateur 1000",
         top + " appartient à l'utilisateur 1000"},
        {"tools folder writable by all", tools_, 0777, 0, std::nullopt, tools_.string() + " est modifiable par tous"},
        {"tools folder sticky", tools_, 01777, 0, std::nullopt, tools_.string() + " est modifiable par tous"},
    };
    for (const Case& c : cases) {
        struct stat before {};
        ASSERT_EQ(::lstat(c.part.c_str(), &before), 0);
        ASSERT_EQ(::chown(c.part.c_str(), c.owner, 0), 0);
        ASSERT_EQ(::chmod(c.part.c_str(), c.mode), 0);
        EXPECT_EQ(file(), c.file_fault) << c.name;
        EXPECT_EQ(folder(), c.folder_fault) << c.name;
        ::chown(c.part.c_str(), 0, 0);
        ::chmod(c.part.c_str(), before.st_mode & 07777);
    }
}

TEST_F(ProgramPlaces, LinksWrongKindsAndOddPathsAreRefused) {
    fs::create_symlink(program_, middle_ / "link");
    fs::create_directory_symlink(middle_, top_ / "middle-link");
    EXPECT_EQ(program_place_fault((middle_ / "link").string(), ProgramPlace::File),
              (middle_ / "link").string() + " est un lien symbolique");
    EXPECT_EQ(program_place_fault((top_ / "middle-link" / "program").string(), ProgramPlace::File),
              (top_ / "middle-link").string() + " est un lien symbolique");
    EXPECT_EQ(program_place_fault(tools_.string(), ProgramPlace::File), tools_.string() + " n'est pas un fichier ordinaire");
    EXPECT_EQ(program_place_fault(program_.string(), ProgramPlace::Folder), program_.string() + " n'est pas un dossier");
    EXPECT_NE(program_place_fault((middle_ / "absent").string(), ProgramPlace::File), std::nullopt);
    EXPECT_EQ(program_place_fault("relative/program", ProgramPlace::File), "chemin non absolu : relative/program");
    // Each of these names a place that passes every check, but not by the names it shows.
    const struct {
        fs::path path;
        ProgramPlace place;
    } dotted[] = {
        {tools_ / ".." / "program", ProgramPlace::File},
        {middle_ / "." / "program", ProgramPlace::File},
        {top_ / "." / "middle" / "tools", ProgramPlace::Folder},
        {tools_ / ".", ProgramPlace::Folder},
        {tools_ / "..", ProgramPlace::Folder},
    };
    for (const auto& d : dotted) {
        EXPECT_EQ(program_place_fault(d.path.string(), d.place), "chemin non canonique : " + d.path.string()) << d.path;
    }
}

// The backlight script is handed the framework folder beside the program only when it exists and
// no one else could have put tools there: only root for a privileged caller, also the folder's
// owner for an ordinary one.
TEST_F(ProgramPlaces, FrameworkFolderBesideTheProgram) {
    const fs::path framework = middle_ / "framework";
    const std::optional<std::string> program = program_.string();
    EXPECT_EQ(backlight_detail::framework_folder_beside(program, true), "") << "no such folder";
    EXPECT_EQ(backlight_detail::framework_folder_beside(program, false), "") << "no such folder";
    fs::create_directory(framework);
    ::chmod(framework.c_str(), 0755);
    EXPECT_EQ(backlight_detail::framework_folder_beside(program, true), framework.string());
    EXPECT_EQ(backlight_detail::framework_folder_beside(program, false), framework.string());
    ::chmod(framework.c_str(), 0777);
    EXPECT_EQ(backlight_detail::framework_folder_beside(program, true), "");
    EXPECT_EQ(backlight_detail::framework_folder_beside(program, false), "");
    // A login user's own folder: theirs to fill, never a privileged caller's to take tools from.
    ::chmod(framework.c_str(), 0755);
    ASSERT_EQ(::chown(framework.c_str(), 1001, 1001), 0);
    EXPECT_EQ(backlight_detail::framework_folder_beside(program, true), "");
    EXPECT_EQ(backlight_detail::framework_folder_beside(program, false), framework.string());
    EXPECT_EQ(backlight_detail::framework_folder_beside(std::nullopt, false), "");
}

}  // namespace
}  // namespace mirabex::hal
