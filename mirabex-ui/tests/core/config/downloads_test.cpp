// Reading a string value out of reg.exe's output, and the Downloads folder out of user-dirs.dirs.
#include <gtest/gtest.h>

#include "core/config/downloads.h"

namespace mirabex::ui {
namespace {

// The braces belong to the value's name. The rows below spell the name out again so that they can
// vary its case, its last digit or its length.
constexpr std::string_view kName = "{374DE290-123F-4565-9164-39C4925E467B}";

// Puts the value's line where reg.exe prints it: after a blank line and the key's own line, with
// CRLF line ends and a blank line behind.
std::string reg_output(std::string_view line) {
    return "\r\nHKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\r\n" +
           std::string(line) + "\r\n\r\n";
}

TEST(RegistryOutput, TheWholeDataOfTheValue) {
    struct Case {
        const char* what;
        std::string output;
        std::optional<RegistryString> expected;
    };
    // A value's line holds the name, the type and the data, separated by spaces or tabs. The data
    // runs to the end of the line: the two spaces inside "Mes  Téléchargements" stay and those at
    // the end go. %USERPROFILE% comes back unexpanded with the flag set, so expanding is left to
    // the caller. A lone \xe9 byte is not valid UTF-8 and becomes U+FFFD, the three bytes ef bf
    // bd.
    const Case cases[] = {
        {"as reg.exe prints it", reg_output("    {374DE290-123F-4565-9164-39C4925E467B}    REG_SZ    C:\\Users\\jean\\Downloads"),
         RegistryString{false, "C:\\Users\\jean\\Downloads"}},
        {"a folder with spaces is taken whole",
         reg_output("    {374DE290-123F-4565-9164-39C4925E467B}    REG_SZ    C:\\Users\\Jean Dupont\\Mes  Téléchargements  "),
         RegistryString{false, "C:\\Users\\Jean Dupont\\Mes  Téléchargements"}},
        {"an expandable value", reg_output("    {374DE290-123F-4565-9164-39C4925E467B}    REG_EXPAND_SZ    %USERPROFILE%\\Downloads"),
         RegistryString{true, "%USERPROFILE%\\Downloads"}},
        {"tabs and another case of the name", reg_output("\t{374de290-123f-4565-9164-39c4925e467b}\tREG_SZ\tD:\\dl"),
         RegistryString{false, "D:\\dl"}},
        {"empty data", reg_output("    {374DE290-123F-4565-9164-39C4925E467B}    REG_SZ    "), RegistryString{false, ""}},
        {"not a string", reg_output("    {374DE290-123F-4565-9164-39C4925E467B}    REG_DWORD    0x1"), std::nullopt},
        {"another value", reg_output("    {374DE290-123F-4565-9164-39C4925E467C}    REG_SZ    C:\\x"), std::nullopt},
        {"a longer name", reg_output("    {374DE290-123F-4565-9164-39C4925E467B}x    REG_SZ    C:\\x"), std::nullopt},
        // The key's own line may hold three words and more; only the value's line counts.
        {"a key with spaces first",
         "\nHKEY_CURRENT_USER\\Some Key With Spaces\n    {374DE290-123F-4565-9164-39C4925E467B}    REG_SZ    E:\\d\n",
         RegistryString{false, "E:\\d"}},
        {"nothing", "", std::nullopt},
        {"invalid UTF-8 is replaced", reg_output("    {374DE290-123F-4565-9164-39C4925E467B}    REG_SZ    C:\\Dupr\xe9"),
         RegistryString{false, "C:\\Dupr\xef\xbf\xbd"}},
    };
    for (const Case& c : cases) {
        const auto found = find_registry_string(c.output, kName);
        // Stops the test if only one side has a value; after the check for an empty result below,
        // both optionals can be dereferenced.
        ASSERT_EQ(found.has_value(), c.expected.has_value()) << c.what;
        if (!found) continue;
        EXPECT_EQ(found->expandable, c.expected->expandable) << c.what;
        EXPECT_EQ(found->data, c.expected->data) << c.what;
    }
}

TEST(UserDirs, TheDownloadFolder) {
    const std::string home = "/home/jean";
    struct Case {
        const char* what;
        std::string_view file;
        std::optional<std::string> expected;
    };
    // A value counts only if it is quoted and, once $HOME is replaced, absolute. $HOME is replaced
    // only at the start and as a whole word, so $HOMEX is refused, and an escaped \$c stays a
    // literal $c. A bad assignment is skipped without cancelling an earlier one, and the last good
    // one wins: /first, then "relative" ignored, then /last.
    const Case cases[] = {
        {"as xdg-user-dirs writes it",
         "# This file is written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Bureau\"\n"
         "XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n",
         "/home/jean/Téléchargements"},
        {"an absolute folder", "XDG_DOWNLOAD_DIR=\"/data/dl\"\n", "/data/dl"},
        {"$HOME alone", "XDG_DOWNLOAD_DIR=\"$HOME\"", "/home/jean"},
        {"escaped characters", "XDG_DOWNLOAD_DIR=\"$HOME/a \\\"b\\\" \\$c\\\\d\"\n", "/home/jean/a \"b\" $c\\d"},
        {"spaces before the key", "  XDG_DOWNLOAD_DIR=\"/x\"\n", "/x"},
        {"the last valid assignment", "XDG_DOWNLOAD_DIR=\"/first\"\nXDG_DOWNLOAD_DIR=\"relative\"\nXDG_DOWNLOAD_DIR=\"/last\"\n",
         "/last"},
        {"a relative folder", "XDG_DOWNLOAD_DIR=\"Downloads\"\n", std::nullopt},
        {"$HOMEX is no $HOME", "XDG_DOWNLOAD_DIR=\"$HOMEX/d\"\n", std::nullopt},
        {"not quoted", "XDG_DOWNLOAD_DIR=/x\n", std::nullopt},
        {"no closing quote", "XDG_DOWNLOAD_DIR=\"/x\n", std::nullopt},
        {"a comment", "# XDG_DOWNLOAD_DIR=\"/x\"\n", std::nullopt},
        {"another key", "XDG_DOCUMENTS_DIR=\"/x\"\n", std::nullopt},
        {"Windows line ends", "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\r\n", "/home/jean/Downloads"},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(user_dirs_download(c.file, home), c.expected) << c.what;
    // Without a home folder, a value that starts with $HOME cannot be resolved and gives nothing.
    // An absolute one does not need it and still works.
    EXPECT_EQ(user_dirs_download("XDG_DOWNLOAD_DIR=\"$HOME/d\"\n", std::nullopt), std::nullopt) << "no HOME";
    EXPECT_EQ(user_dirs_download("XDG_DOWNLOAD_DIR=\"/d\"\n", std::nullopt), "/d");
}

}  // namespace
}  // namespace mirabex::ui
