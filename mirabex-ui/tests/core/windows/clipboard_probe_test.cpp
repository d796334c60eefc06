#include "windows/clipboard_probe_windows.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>

using namespace mirabex::ui;
namespace fs = std::filesystem;

namespace {

class WindowsClipboardProbe : public ::testing::Test {
protected:
    void SetUp() override {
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
    std::ofstream(root_ / "System32" / "clip.exe") << "MZ";
    EXPECT_TRUE(windows_port::clip_exe_present(root()));
}

TEST_F(WindowsClipboardProbe, AFolderNamedClipExeDoesNotCount) {
    fs::create_directories(root_ / "System32" / "clip.exe");
    EXPECT_FALSE(windows_port::clip_exe_present(root()));
}

TEST_F(WindowsClipboardProbe, SystemRootComesFromTheEnvironment) {
    wchar_t saved[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"SystemRoot", saved, MAX_PATH);

    SetEnvironmentVariableW(L"SystemRoot", root_.wstring().c_str());
    EXPECT_EQ(windows_port::system_root_variable(), root());
    SetEnvironmentVariableW(L"SystemRoot", nullptr);
    EXPECT_EQ(windows_port::system_root_variable(), std::nullopt);

    if (length > 0 && length < MAX_PATH) SetEnvironmentVariableW(L"SystemRoot", saved);
}

}  // namespace
