// powercfg.exe command lines and outcomes, against the tests' own powercfg.exe.
#include <gtest/gtest.h>

#include "mirabex/hal/power_plan.h"
#include "support/file_text.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace mirabex::hal {
namespace {

// One scenario's setup: the variables tell the tests' powercfg.exe where to record its call, what
// to print and which status to exit with. Each instance has its own folder, so record() cannot
// pick up an earlier scenario's lines.
struct FakePowercfg {
    testing::TempDir dir;
    testing::ScopedEnv env;
    std::string record() const { return testing::read_whole_file(dir.fs_path() / "record.txt"); }
    FakePowercfg(const char* reply, const char* exit_code) {
        env.set("MIRABEX_FAKE_RECORD", (dir.fs_path() / "record.txt").string())
            .set("MIRABEX_FAKE_REPLY", reply)
            .set("MIRABEX_FAKE_EXIT", exit_code);
    }
};

const ProgramOptions kOptions{.folders = testing::test_programs_lookup()};

TEST(PowercfgPlan, ReadsTheActivePlan) {
    FakePowercfg fake("Power Scheme GUID: 381b4222-f694-41f0-9685-ff5bb260df2e  (Balanced)\r\n", "0");
    auto plan = active_power_plan(kOptions);
    ASSERT_TRUE(plan.ok()) << plan.error().message;
    EXPECT_EQ(*plan, "381b4222-f694-41f0-9685-ff5bb260df2e");
    // One argument per line, then a marker; comparing the whole text also rules out extra
    // arguments.
    EXPECT_EQ(fake.record(), "/getactivescheme\n--- script\n");
}

TEST(PowercfgPlan, ReadFailures) {
    {
        // Success without a GUID is an invalid answer, not a refusal.
        FakePowercfg fake("", "0");
        EXPECT_EQ(active_power_plan(kOptions).error(), HalError::invalid("GUID du plan actif introuvable"));
    }
    {
        // The reply holds a usable GUID, but the failed status wins over it.
        FakePowercfg fake("Power Scheme GUID: 381b4222-f694-41f0-9685-ff5bb260df2e", "1");
        EXPECT_EQ(active_power_plan(kOptions).error(), HalError::denied("powercfg a refusé la lecture du plan"));
    }
    // An empty folder as the only place to look makes the program impossible to find.
    testing::TempDir empty;
    auto missing = active_power_plan(ProgramOptions{.folders = {empty.path()}});
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().kind, HalErrorKind::Unavailable);
    EXPECT_EQ(missing.error().message.rfind("powercfg indisponible : ", 0), 0u) << missing.error().message;
    EXPECT_NE(missing.error().message.find("(os error 2)"), std::string::npos) << missing.error().message;
}

TEST(PowercfgPlan, SwitchesAndReportsTheExitStatus) {
    {
        FakePowercfg fake("", "0");
        EXPECT_TRUE(set_active_power_plan("a1841308-3541-4fab-bc81-f71556f20b4a", kOptions).ok());
        EXPECT_EQ(fake.record(), "/setactive\na1841308-3541-4fab-bc81-f71556f20b4a\n--- script\n");
    }
    {
        FakePowercfg fake("", "1");
        // "x" is no GUID, yet the error comes from the exit status: the plan is handed over
        // unchecked.
        EXPECT_EQ(set_active_power_plan("x", kOptions).error(), HalError::denied("powercfg a refusé le plan (exit code: 1)"));
    }
    {
        // Taken as unsigned 32 bits, 4294967296 - 1073741819 = 3221225477, shown in hexadecimal,
        // while status 1 stays decimal.
        FakePowercfg fake("", "-1073741819");  // 0xC0000005
        EXPECT_EQ(set_active_power_plan("x", kOptions).error(),
                  HalError::denied("powercfg a refusé le plan (exit code: 0xc0000005)"));
    }
}

}  // namespace
}  // namespace mirabex::hal
