// Finding the active plan's identifier in the power plan tool's output.
#include <gtest/gtest.h>

#include "mirabex/hal/power_plan.h"

namespace mirabex::hal {
namespace {

TEST(PowerPlanGuid, FirstQualifyingWordOfTheOutput) {
    struct Case {
        const char* output;
        std::optional<std::string> guid;
    };
    const Case cases[] = {
        {"Power Scheme GUID: 381b4222-f694-41f0-9685-ff5bb260df2e  (Balanced)\r\n",
         "381b4222-f694-41f0-9685-ff5bb260df2e"},
        {"GUID du mode de gestion de l\xe2\x80\x99""alimentation : 8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c  "
         "(Performances \xc3\xa9lev\xc3\xa9""es)",
         "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c"},
        {"GUID: A1841308-3541-4FAB-BC81-F71556F20B4A (Economiseur)", "A1841308-3541-4FAB-BC81-F71556F20B4A"},
        // The hyphens' positions are not examined; braces make it 38 characters.
        {"x 0123456789ab-01234567---0123456789ab y", "0123456789ab-01234567---0123456789ab"},
        {"{381b4222-f694-41f0-9685-ff5bb260df2e}", std::nullopt},
        // A non-breaking space ends the word like any white space.
        {"GUID:\xc2\xa0""381b4222-f694-41f0-9685-ff5bb260df2e\xc2\xa0(Balanced)", "381b4222-f694-41f0-9685-ff5bb260df2e"},
        {"381b4222-f694-41f0-9685-ff5bb260df2g", std::nullopt},
        {"381b4222-f694-41f0-9685-ff5bb260df2ee", std::nullopt},
        {"381b4222f694-41f0-9685-ff5bb260df2e0", std::nullopt},
        {"", std::nullopt},
        {"first 11111111-2222-3333-4444-555555555555 then 381b4222-f694-41f0-9685-ff5bb260df2e",
         "11111111-2222-3333-4444-555555555555"},
        // Invalid bytes are replaced, never taken as part of an identifier.
        {"\xff""381b4222-f694-41f0-9685-ff5bb260df2e", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(find_power_plan_guid(c.output), c.guid) << c.output;
}

}  // namespace
}  // namespace mirabex::hal
