// Static checks of the embedded backlight scripts.
#include <gtest/gtest.h>

#include <regex>

#include "support/file_text.h"
#include "support/test_paths.h"

namespace mirabex::embedded {
std::string_view keyboard_backlight_ps1();
std::string_view keyboard_backlight_sh();
}  // namespace mirabex::embedded

namespace mirabex {
namespace {

// Line feed and tab are the only control bytes let through, so a carriage return added by an
// editor or a checkout fails. 0x7F passes and an empty text counts as plain.
bool plain_ascii_with_line_feeds(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 || c == '\r' || (byte < 0x20 && c != '\n' && c != '\t')) return false;
    }
    return true;
}

TEST(BacklightScripts, AreEmbeddedByteForByteAsPlainAscii) {
    const std::pair<std::string_view, const char*> scripts[] = {
        {embedded::keyboard_backlight_ps1(), "keyboard_backlight.ps1"},
        {embedded::keyboard_backlight_sh(), "keyboard_backlight.sh"},
    };
    const auto folder = testing::test_path(MIRABEX_SOURCE_ROOT) / "mirabex-hal" / "scripts";
    for (const auto& [text, name] : scripts) {
        EXPECT_TRUE(plain_ascii_with_line_feeds(text)) << name;
        // The whole file is compared byte for byte, so editing a script without regenerating its
        // embedded copy fails here.
        EXPECT_EQ(text, testing::read_whole_file(folder / name)) << name;
        EXPECT_EQ(text.back(), '\n') << name;
    }
}

TEST(BacklightScripts, PowerShellParametersAndProbeOrder) {
    const std::string text(embedded::keyboard_backlight_ps1());
    const std::regex parameters(
        R"(param\(\s*\[ValidateSet\('read', 'write'\)\]\s*\[string\]\$Mode = 'read',\s*\[int\]\$Level = 0,\s*)"
        R"(\[string\]\$FrameworkDir = ''\s*\))");
    EXPECT_TRUE(std::regex_search(text, parameters));
    // With this preference PowerShell turns ordinary cmdlet errors into terminating ones, which
    // try/catch can then handle.
    EXPECT_NE(text.find("$ErrorActionPreference = 'Stop'"), std::string::npos);

    // Framework tools, ThinkPad driver, HID, Lenovo WMI, then the no-interface reply.
    const char* probes[] = {"if ($FrameworkDir -ne '')", "$state = [TpKbBacklight]::Read()",
                            "$device = [HidKbBacklight]::Find()", "Get-CimClass -Namespace 'root/WMI'",
                            "'aucune interface de retroeclairage clavier detectee'"};
    // Each search starts at the beginning of the script, so it is the first occurrence of each
    // probe text that must come after the previous one. Quoting one of these texts earlier in the
    // script, even in a comment, breaks the order check.
    std::size_t previous = 0;
    for (const char* probe : probes) {
        const auto at = text.find(probe);
        // This has to stop the test: npos is the largest size_t, so a missing probe would pass the
        // comparison below and then fail every later one.
        ASSERT_NE(at, std::string::npos) << probe;
        EXPECT_GT(at, previous) << probe;
        previous = at;
    }
    // Probes fill their own copy: nothing but the final reason is ever written to the shared record.
    const std::regex shared_write(R"(\$Result\.(available|known|level|max_level|source|applied|verified)\s*=)");
    EXPECT_FALSE(std::regex_search(text, shared_write));
    const std::regex shared_error(R"(Add-Error \$Result )");
    // The distance between a regex iterator and a default-constructed one, which marks the end, is
    // the number of matches.
    auto errors = std::distance(std::sregex_iterator(text.begin(), text.end(), shared_error), std::sregex_iterator());
    EXPECT_EQ(errors, 1);  // the Framework probe's error goes to reason, not the error list
}

TEST(BacklightScripts, ShellScriptTakesTheSameArguments) {
    const std::string text(embedded::keyboard_backlight_sh());
    // Searching backwards from position 0 can only match at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(text.rfind("#!/bin/sh\n", 0), 0u);
    for (const char* option : {"-Mode|-Level|-FrameworkDir", "/sys/class/leds", "tpacpi::kbd_backlight"}) {
        // The first option is plain text with its bars included, not a pattern.
        EXPECT_NE(text.find(option), std::string::npos) << option;
    }
}

}  // namespace
}  // namespace mirabex
