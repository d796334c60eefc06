// The login uid range of login.defs, and the accounts the Linux service serves with it.
#include <gtest/gtest.h>

#include "service/login_range.h"

namespace mirabex::cli {
namespace {

// Parses small login.defs texts into a first and last uid, then asks which uids that range serves.
// Each bound is read on its own, so a missing or malformed line leaves that bound at 1000 or 60000
// without touching the other. The second test builds ranges directly, needing no text, and ends
// with the French wording shown for the default range.
TEST(LoginRange, ReadsUidMinAndUidMaxAsTheShadowToolsDo) {
    const struct {
        const char* name;
        const char* text;
        LoginUidRange expected;
    } cases[] = {
        {"empty", "", {1000, 60000}},
        {"Debian's", "MAIL_DIR        /var/mail\n#\nUID_MIN\t\t\t 1000\nUID_MAX\t\t\t60000\n#SYS_UID_MIN\t\t  100\n", {1000, 60000}},
        {"own range", "UID_MIN 2000\nUID_MAX 2999\n", {2000, 2999}},
        {"zero is a number, not an empty octal", "UID_MIN 0\nUID_MAX 00\n", {0, 0}},
        {"hexadecimal and octal", "UID_MIN 0x7d0\nUID_MAX 05670\n", {2000, 3000}},
        {"quoted", "UID_MIN \"1500\"\n", {1500, 60000}},
        {"indented, spaces after", "   UID_MIN 1200   \r\n", {1200, 60000}},
        {"commented out", "# UID_MIN 5\n#UID_MAX 6\n", {1000, 60000}},
        {"the last one counts", "UID_MIN 1100\nUID_MIN 1200\n", {1200, 60000}},
        {"not a number", "UID_MIN 12abc\nUID_MAX -1\n", {1000, 60000}},
        {"beyond 32 bits", "UID_MAX 4294967296\n", {1000, 60000}},
        {"octal with an 8", "UID_MIN 0800\n", {1000, 60000}},
        {"other names alike", "UID_MINIMUM 5\nSUB_UID_MIN 100000\nUID_MIN\n", {1000, 60000}},
        {"no final line feed", "UID_MAX 3000", {1000, 3000}},
    };
    for (const auto& c : cases) EXPECT_EQ(login_uid_range(c.text), c.expected) << c.name;
}

TEST(LoginRange, ServesRootAndTheRangeButNeverNobody) {
    // Takes its bounds from the type's default initialisers, which must stay 1000 and 60000 for
    // the expectations below.
    const LoginUidRange usual;
    // Contains 65534, so the refusal expected for that uid comes from its own exclusion and not
    // from the bounds.
    const LoginUidRange wide{1000, 4294967295u};
    // With first above last no uid fits, 65000 included, yet uid 0 is still served because root
    // does not depend on the range.
    const LoginUidRange upside_down{70000, 60000};
    const struct {
        std::uint32_t uid;
        const LoginUidRange& range;
        bool served;
    } cases[] = {
        {0, usual, true},          {999, usual, false},      {1000, usual, true},     {60000, usual, true},
        {60001, usual, false},     {65534, usual, false},    {65534, wide, false},    {100000, wide, true},
        {0, upside_down, true},    {65000, upside_down, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_served_account(c.uid, c.range), c.served) << c.uid << " in " << c.range.first << "-" << c.range.last;
    }
    EXPECT_EQ(served_accounts_text(usual), "root et aux comptes de connexion (uid 1000 à 60000)");
}

}  // namespace
}  // namespace mirabex::cli
