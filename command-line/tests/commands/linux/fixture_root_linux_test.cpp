// The fixture tree a privileged run refuses, as root's terminal is told of it: the tree's name is
// anyone's who could set the environment, shown so that no two names read alike.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "mirabex/hal/os_error.h"
#include "mirabex/hal/text.h"
#include "support/linux/program_run.h"
#include "support/temp_dir.h"

namespace mirabex::cli {
namespace {

// Trees that are not there, named with a line break, with a backslash and "n" in its place, and
// with a right-to-left override that would show the rest of the line reversed. Each warning
// names its own tree, and none holds the override's bytes.
TEST(FixtureRootLinux, TheWarningsOfTwoTreesNamedAlikeDiffer) {
    if (::geteuid() != 0) GTEST_SKIP() << "an unprivileged run takes any tree, and says nothing";
    testing::TempDir base, profiles;
    const std::string shown_base = text::escape_controls(base.path());
    struct Case {
        const char* name;
        std::string tree;   // under base
        std::string shown;  // of it, in the warning
    };
    const Case cases[] = {
        {"a line break", "arbre\nlocal", R"(/arbre\nlocal)"},
        {"a backslash and n", "arbre\\nlocal", R"(/arbre\\nlocal)"},
        {"a right-to-left override", "arbre\u202Elacol", R"(/arbre\u202elacol)"},
    };
    std::string said_before;
    for (const Case& c : cases) {
        const testing::ProgramRun run =
            testing::run_program_as(std::nullopt, MIRABEX_PROGRAM, {"profiles", "--profiles", profiles.path()},
                                    {{"MIRABEX_LINUX_ROOT", base.path() + "/" + c.tree}});
        EXPECT_EQ(run.exit_code, 0) << c.name << ": " << run.standard_error;
        EXPECT_EQ(run.standard_error, "attention : MIRABEX_LINUX_ROOT ignoré : " + shown_base + c.shown + " : " +
                                          hal::os_error_text(ENOENT) + "\n")
            << c.name;
        EXPECT_EQ(run.standard_error.find("\xe2\x80\xae"), std::string::npos) << c.name;
        EXPECT_NE(run.standard_error, said_before) << c.name << ": said as for the tree before";
        said_before = run.standard_error;
    }
}

}  // namespace
}  // namespace mirabex::cli
