// The diagnostics copy through clip.exe: the bytes it is fed, how it is started, and what
// its failures read as. A stand-in clip.exe of the tests' own records what it was given.
#include "windows/clipboard_windows.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/file_text.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace mirabex::ui {
namespace {

namespace fs = std::filesystem;

class ClipExe : public ::testing::Test {
protected:
    ClipExe() { env.set("MIRABEX_TEST_CLIP_OUT", (folder.fs_path() / "clip").string()).set("MIRABEX_TEST_CLIP_STATUS", std::nullopt); }
    std::string recorded(const char* extension) const { return testing::read_whole_file(folder.fs_path() / (std::string("clip") + extension)); }

    // Declared before env, so it is destroyed after it: the folder exists as long as the variables
    // name it.
    mirabex::testing::TempDir folder;
    mirabex::testing::ScopedEnv env;
    // make_preferred turns slashes into backslashes, which the exact comparison of the command
    // line needs.
    const std::wstring programs = mirabex::testing::test_path(MIRABEX_TEST_PROGRAMS).make_preferred().wstring();
};

TEST(ClipInput, ByteOrderMarkThenUtf16LittleEndian) {
    // The length is given because the expected bytes may contain zeros, which would end a plain C
    // string. Empty text still gives the 2-byte mark.
    EXPECT_EQ(windows_port::clip_input_bytes(""), std::string("\xFF\xFE", 2));
    // 2 bytes of mark and 3 characters of 2 bytes make 8; the line break passes unchanged.
    EXPECT_EQ(windows_port::clip_input_bytes("é\r\n"), std::string("\xFF\xFE\xE9\x00\r\x00\n\x00", 8));
    // Outside the Basic Multilingual Plane: one surrogate pair.
    EXPECT_EQ(windows_port::clip_input_bytes("\xF0\x9F\x94\x8B"), std::string("\xFF\xFE\x3D\xD8\x0B\xDD", 6));
}

TEST_F(ClipExe, FedTheTextAsUtf16WithItsAccentsAndStartedByFullPathWithoutConsole) {
    const std::string text = "Température CPU : 45 °C (MSR)\r\nÉtat batterie : usée à 12 %";
    ASSERT_TRUE(windows_port::copy_with_clip_exe(text, programs));
    // What clip.exe got, read back as Windows itself reads UTF-16: every accent intact.
    const std::string bytes = recorded(".bytes");
    // Stops here on a shorter file, since bytes.size() - 2 below is unsigned and would wrap
    // around.
    ASSERT_GE(bytes.size(), 2U);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    const std::wstring received(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / sizeof(wchar_t));
    // The first call, without a buffer, returns the size needed and the second fills it.
    // WC_ERR_INVALID_CHARS makes a broken surrogate an error instead of a silent replacement
    // character.
    const int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, received.data(), static_cast<int>(received.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string back(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, received.data(), static_cast<int>(received.size()), back.data(), n,
                        nullptr, nullptr);
    EXPECT_EQ(back, text);
    EXPECT_EQ(received.substr(0, 4), L"Temp");
    // The accented letter follows the four letters of "Temp" as one UTF-16 unit; text decoded with
    // a wrong code page would show two here.
    EXPECT_EQ(received[4], L'\u00E9');

    const std::string command = recorded(".cmdline");
    const std::wstring command_line(reinterpret_cast<const wchar_t*>(command.data()), command.size() / sizeof(wchar_t));
    // The quotes keep a folder with spaces in one piece.
    EXPECT_EQ(command_line, L"\"" + programs + L"\\clip.exe\"");
    EXPECT_EQ(recorded(".console"), "none");
}

TEST_F(ClipExe, ANonZeroStatusIsTheCopysError) {
    env.set("MIRABEX_TEST_CLIP_STATUS", "1");
    const auto copied = windows_port::copy_with_clip_exe("x", programs);
    ASSERT_FALSE(copied);
    EXPECT_EQ(copied.error(), "clip.exe a renvoyé exit code: 1");
}

TEST_F(ClipExe, AMissingProgramIsTheSystemsError) {
    // The temporary folder holds no clip.exe, and error 2 is Windows' "file not found".
    const auto copied = windows_port::copy_with_clip_exe("x", folder.fs_path().wstring());
    ASSERT_FALSE(copied);
    EXPECT_NE(copied.error().find("(os error 2)"), std::string::npos) << copied.error();
}

}  // namespace
}  // namespace mirabex::ui
