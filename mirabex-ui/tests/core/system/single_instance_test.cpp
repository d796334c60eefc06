// The single-instance guard: two guards of one name, and a later process handing over to the
// running one.
#include <gtest/gtest.h>

#include "core/system/single_instance.h"
#include "support/instance_holder.h"
#include "support/temp_dir.h"

namespace mirabex::ui {
namespace {

using Answer = SingleInstanceGuard::Answer;

// One try and no pause keep a test from waiting when the name is already taken. The runtime folder
// is the test's own temporary one, so nothing is shared with an installed program.
InstanceSettings quick_settings(const std::filesystem::path& folder, std::string name) {
    InstanceSettings settings;
    settings.name = std::move(name);
    settings.runtime_folder = folder;
    settings.tries = 1;
    settings.pause = std::chrono::milliseconds(0);
    return settings;
}

// The inner block sets the guards' lifetime: its closing brace destroys them, and only then may
// the same name be acquired again.
TEST(SingleInstance, TheSecondGuardOfANameIsAnotherInstanceUntilTheFirstEnds) {
    testing::TempDir folder;
    const InstanceSettings settings = quick_settings(folder.fs_path(), testing_programs::unique_instance_name());
    {
        SingleInstanceGuard first = SingleInstanceGuard::acquire(settings);
        EXPECT_EQ(first.answer(), Answer::FirstInstance);
        EXPECT_TRUE(first.guarded());

        // Kept alive beside the first guard, so the refusal is seen while the lock is really held.
        const SingleInstanceGuard second = SingleInstanceGuard::acquire(settings);
        EXPECT_EQ(second.answer(), Answer::AnotherInstance);
        EXPECT_FALSE(second.guarded());

        // Another name is another program.
        const SingleInstanceGuard other =
            SingleInstanceGuard::acquire(quick_settings(folder.fs_path(), settings.name + ".other"));
        EXPECT_EQ(other.answer(), Answer::FirstInstance);

        // Moving the guard keeps the lock.
        SingleInstanceGuard moved = std::move(first);
        EXPECT_TRUE(moved.guarded());
        // This temporary guard ends with the statement. Its refusal also shows that the move did
        // not release the lock.
        EXPECT_EQ(SingleInstanceGuard::acquire(settings).answer(), Answer::AnotherInstance);
    }
    // Succeeds only if the end of the block gave the lock back, although by then it belonged to
    // the moved guard.
    const SingleInstanceGuard again = SingleInstanceGuard::acquire(settings);
    EXPECT_EQ(again.answer(), Answer::FirstInstance);
    EXPECT_TRUE(again.guarded());
}

// The holder must be ready before the later start is asked for, and finish() comes last because it
// collects the result of the first process.
TEST(SingleInstance, ALaterStartActivatesTheRunningProcessAndEnds) {
    testing::TempDir folder;
    testing_programs::InstanceHolder holder(folder.fs_path(), testing_programs::unique_instance_name());
    ASSERT_TRUE(holder.ready());

    // Filled by ask() and only printed; no limit is checked, so a slow machine does not fail the
    // test.
    std::chrono::milliseconds took{};
    auto later = holder.ask(&took);
    ASSERT_TRUE(later.ok()) << later.error().text;
    EXPECT_EQ(later->exit_code, 0u);
    // "another" has 7 characters, so only the start of the output is compared.
    EXPECT_EQ(later->standard_output.substr(0, 7), "another");
    std::printf("a later start handed over and ended in %lld ms\n", static_cast<long long>(took.count()));

    // The result is checked in layers, whether there is one, whether the run succeeded, then its
    // exit code and output. The ASSERT lines stop the test before an empty layer is dereferenced.
    const auto& first = holder.finish();
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(first->ok()) << first->error().text;
    EXPECT_EQ((*first)->exit_code, 0u) << "the running instance was never activated";
    EXPECT_NE((*first)->standard_output.find("first"), std::string::npos);
    EXPECT_NE((*first)->standard_output.find("activated"), std::string::npos);
}

}  // namespace
}  // namespace mirabex::ui
