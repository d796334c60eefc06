// power-profiles-daemon profiles as plan identifiers, against the tests' own powerprofilesctl.
#include <gtest/gtest.h>

#include <future>
#include <string>

#include "mirabex/hal/power_plan.h"
#include "mirabex/hal/text.h"
#include "support/file_text.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace mirabex::hal {
namespace {

struct FakeProfiles {
    testing::TempDir dir;
    testing::ScopedEnv env;
    std::string record() const { return testing::read_whole_file(dir.fs_path() / "record.txt"); }
    FakeProfiles(const char* reply, const char* exit_code, const char* standard_error = "") {
        env.set("MIRABEX_FAKE_RECORD", (dir.fs_path() / "record.txt").string())
            .set("MIRABEX_FAKE_REPLY", reply)
            .set("MIRABEX_FAKE_EXIT", exit_code)
            .set("MIRABEX_FAKE_STDERR", standard_error);
    }
};

const ProgramOptions kOptions{.folders = testing::test_programs_lookup()};

TEST(PowerProfilesPlan, ProfilesMapToThePlanIdentifiers) {
    const std::pair<const char*, std::string_view> cases[] = {
        {"balanced\n", kBalancedPlan}, {"performance\n", kHighPerformancePlan}, {"power-saver\n", kPowerSaverPlan}};
    for (const auto& [profile, plan] : cases) {
        FakeProfiles fake(profile, "0");
        auto read = active_power_plan(kOptions);
        ASSERT_TRUE(read.ok()) << read.error().message;
        EXPECT_EQ(*read, plan);
        EXPECT_EQ(fake.record(), "get\n--- script\n");
    }
    for (const auto& [profile, plan] : cases) {
        FakeProfiles fake("", "0");
        // Identifiers compare without regard to case, as powercfg prints them either way.
        const std::string upper = text::ascii_uppercase(plan);
        ASSERT_TRUE(set_active_power_plan(upper, kOptions).ok());
        EXPECT_EQ(fake.record(), "set\n" + std::string(profile).substr(0, std::string(profile).size() - 1) + "\n--- script\n");
    }
}

TEST(PowerProfilesPlan, Failures) {
    {
        FakeProfiles fake("", "1", "GDBus.Error:org.freedesktop.DBus.Error.ServiceUnknown: The name is not activatable");
        EXPECT_EQ(active_power_plan(kOptions).error(), HalError::unavailable("power-profiles-daemon absent ou arrêté"));
        EXPECT_EQ(set_active_power_plan(kBalancedPlan, kOptions).error(),
                  HalError::unavailable("power-profiles-daemon absent ou arrêté"));
    }
    {
        FakeProfiles fake("", "2", "refused");
        EXPECT_EQ(active_power_plan(kOptions).error(), HalError::denied("powerprofilesctl a refusé la lecture du plan"));
        EXPECT_EQ(set_active_power_plan(kBalancedPlan, kOptions).error(),
                  HalError::denied("powerprofilesctl a refusé le plan (exit code: 2)"));
    }
    {
        FakeProfiles fake("turbo\n", "0");
        // An identifier of no profile runs nothing.
        EXPECT_EQ(set_active_power_plan("11111111-2222-3333-4444-555555555555", kOptions).error(),
                  HalError::invalid("plan d'alimentation sans profil correspondant : 11111111-2222-3333-4444-555555555555"));
        EXPECT_EQ(fake.record(), "");
        EXPECT_EQ(active_power_plan(kOptions).error(), HalError::invalid("profil d'alimentation inconnu : turbo"));
    }
    // The message holds the output's first line alone, trimmed.
    for (const char* reply : {"turbo \r\nsecond line\n", "\n  turbo\t\nthird\nline", "turbo\r"}) {
        FakeProfiles fake(reply, "0");
        EXPECT_EQ(active_power_plan(kOptions).error(), HalError::invalid("profil d'alimentation inconnu : turbo")) << reply;
    }
    testing::TempDir empty;
    auto missing = active_power_plan(ProgramOptions{.folders = {empty.path()}});
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().kind, HalErrorKind::Unavailable);
    EXPECT_EQ(missing.error().message.rfind("powerprofilesctl indisponible : ", 0), 0u) << missing.error().message;
}

// The tool has a bound of its own, shorter than any a caller gives: a daemon that never answers
// holds the caller up for that long at most, never for the caller's whole bound. The tool here
// answers after its own bound, well within the caller's.
TEST(PowerProfilesPlan, TheToolIsStoppedAtItsOwnBoundWhateverTheCallersBound) {
    FakeProfiles fake("balanced\n", "0");
    fake.env.set("MIRABEX_FAKE_DELAY", std::to_string(kPowerPlanToolTimeout.count() + 10));
    ProgramOptions patient = kOptions;
    patient.timeout = kPowerPlanToolTimeout * 4;
    const HalError stopped = HalError::unavailable("powerprofilesctl sans réponse après " +
                                                   std::to_string(kPowerPlanToolTimeout.count()) + " s, arrêté");
    // Both at once: each waits out the bound.
    auto read = std::async(std::launch::async, [&] { return active_power_plan(patient); });
    auto set = std::async(std::launch::async, [&] { return set_active_power_plan(kPowerSaverPlan, patient); });
    const auto read_result = read.get();
    const auto set_result = set.get();
    ASSERT_FALSE(read_result.ok()) << "read " << *read_result;
    EXPECT_EQ(read_result.error(), stopped);
    ASSERT_FALSE(set_result.ok());
    EXPECT_EQ(set_result.error(), stopped);
}

}  // namespace
}  // namespace mirabex::hal
