// Profile files whose names Windows would take for a device (NUL.toml, COM1.toml: a reserved
// name with any extension). Such a file can be in a folder (made through a \\?\ path, by
// another system, unpacked from an archive); it is the file that is read, and no device, which
// may act on being opened (a serial line raises its control lines), is ever opened for it.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "mirabex/hal/profile_loader.h"
#include "support/temp_dir.h"
#include "mirabex/hal/wide.h"

namespace mirabex::hal {
namespace {

// A file made under exactly `name`, which a plain path would not allow, and removed the same
// way on every path: the standard library's folder removal never ends on such a name.
class LiteralFile {
public:
    LiteralFile(const std::filesystem::path& folder, const std::wstring& name, std::string_view content)
        : path_(L"\\\\?\\" + std::filesystem::absolute(folder).wstring() + L"\\" + name) {
        HANDLE file = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return;
        DWORD written = 0;
        made_ = WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
                written == content.size();
        CloseHandle(file);
    }
    ~LiteralFile() { DeleteFileW(path_.c_str()); }
    LiteralFile(const LiteralFile&) = delete;
    LiteralFile& operator=(const LiteralFile&) = delete;

    bool made() const { return made_; }

private:
    std::wstring path_;
    bool made_ = false;
};

TEST(LoadMachineProfilesWindows, DeviceNamesAreReadAsTheFilesTheyAre) {
    // NUL alone: the test must not open a real device should the name be taken for one.
    for (const wchar_t* name : {L"NUL.toml", L"nul.old.toml", L"NUL .toml"}) {
        const std::string shown = windows_backend::narrow(name);
        testing::TempDir dir;
        const LiteralFile file(dir.fs_path(), name,
                               "schema_version = 1\nid = \"" + shown +
                                   "\"\ndisplay_name = \"\"\nscope = \"model\"\nmatches = { mtm = [\"20AB\"] }\n");
        ASSERT_TRUE(file.made()) << shown;
        auto loaded = load_machine_profiles(dir.path());
        ASSERT_TRUE(loaded) << shown << ": " << loaded.error().message;
        ASSERT_EQ(loaded->size(), 1u) << shown;
        EXPECT_EQ(loaded->front().id, shown);
    }
}

}  // namespace
}  // namespace mirabex::hal
