/*
 * Checks how the probe builds the path of clip.exe and decides that it is there. Each test gets a
 * fresh temporary folder that plays the Windows folder, so the result does not depend on the
 * machine. The probe is asked directly with that folder, and also through an environment whose
 * SystemRoot names it.
 */
#include "windows/clipboard_probe_windows.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>

#include "core/system/clipboard_probe.h"
#include "support/fake_environment.h"

using namespace mirabex::ui;
namespace fs = std::filesystem;

namespace {

class WindowsClipboardProbe : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time apart; remove_all clears
        // what an earlier process with the same id left.
        root_ = fs::temp_directory_path() / ("mirabex-clip-" + std::to_string(GetCurrentProcessId()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "System32");
    }
    void TearDown() override { fs::remove_all(root_); }
    std::string root() const { return root_.string(); }

    fs::path root_;
};

TEST_F(WindowsClipboardProbe, LooksForClipExeUnderSystemRoot) {
    EXPECT_EQ(windows_port::clip_exe_path(std::nullopt), "C:\\Windows\\System32\\clip.exe");
    EXPECT_EQ(windows_port::clip_exe_path("D:\\WinNT"), "D:\\WinNT\\System32\\clip.exe");

    EXPECT_FALSE(windows_port::clip_exe_present(root()));
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // probe looks.
    std::ofstream(root_ / "System32" / "clip.exe") << "MZ";
    EXPECT_TRUE(windows_port::clip_exe_present(root()));
}

TEST_F(WindowsClipboardProbe, AFolderNamedClipExeDoesNotCount) {
    fs::create_directories(root_ / "System32" / "clip.exe");
    EXPECT_FALSE(windows_port::clip_exe_present(root()));
}

TEST_F(WindowsClipboardProbe, SystemRootComesFromTheEnvironment) {
    std::ofstream(root_ / "System32" / "clip.exe") << "MZ";
    fakes::FakeEnvironment environment;
    environment.variables["SystemRoot"] = root();
    EXPECT_TRUE(clipboard_copy_available(environment));
    environment.variables["SystemRoot"] = (root_ / "elsewhere").string();
    EXPECT_FALSE(clipboard_copy_available(environment));
}

}  // namespace
