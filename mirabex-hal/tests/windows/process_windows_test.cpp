// The command line we build, taken apart by the system's own parser.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include "mirabex/hal/process.h"
#include "mirabex/hal/text.h"

namespace mirabex::hal {
namespace {

TEST(CommandLineQuoting, RoundTripsThroughCommandLineToArgvW) {
    const std::vector<std::string> arguments = {
        "plain", "", " ", "two words", "tab\there", "say \"hi\"", "\"", "\\", "\\\\", "C:\\my dir\\",
        "C:\\dir\\", "a\\\"b", "a\\\\\"b c", "trailing\\\\", "multi\nline\n  script { $x = \"y\" }",
        "été à 5 €"};
    const std::string line = build_command_line("powershell.exe", arguments);
    const std::u16string wide = text::utf8_to_utf16(line);
    int count = 0;
    LPWSTR* parsed = CommandLineToArgvW(reinterpret_cast<const wchar_t*>(wide.c_str()), &count);
    ASSERT_NE(parsed, nullptr);
    ASSERT_EQ(count, static_cast<int>(arguments.size()) + 1);
    EXPECT_EQ(text::utf16_to_utf8(reinterpret_cast<const char16_t*>(parsed[0])), "powershell.exe");
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        EXPECT_EQ(text::utf16_to_utf8(reinterpret_cast<const char16_t*>(parsed[i + 1])), arguments[i]) << i;
    }
    LocalFree(parsed);
}

}  // namespace
}  // namespace mirabex::hal
