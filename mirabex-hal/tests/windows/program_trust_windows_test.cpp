// Program places on Windows. Wine makes every file its one user's own, so the rule is shown on
// recorded descriptors of real Windows folders, and the real check only refuses here.
#include <windows.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include "backlight/transport.h"
#include "mirabex/hal/process.h"
#include "mirabex/hal/program_trust.h"
#include "windows/program_trust_windows.h"
#include "mirabex/hal/wide.h"

namespace mirabex::hal {
namespace {

using windows_backend::PlaceRole;
using windows_backend::untrusted_writer;

#define TI "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"

std::optional<std::string> writer_of(const wchar_t* sddl, PlaceRole role) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    EXPECT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr))
        << GetLastError();
    if (descriptor == nullptr) return "unreadable";
    auto writer = untrusted_writer(descriptor, role);
    LocalFree(descriptor);
    return writer;
}

TEST(ProgramPlaceRule, OnlySystemAdministratorsAndTheInstallerMayChangeIt) {
    struct Case {
        const char* name;
        const wchar_t* sddl;
        std::optional<std::string> as_holder, as_ancestor;
    };
    const Case cases[] = {
        {"Program Files",
         L"O:" TI "G:" TI "D:PAI(A;;FA;;;" TI ")(A;CIIO;GA;;;" TI ")(A;;0x1301bf;;;SY)(A;OICIIO;GA;;;SY)"
         L"(A;;0x1301bf;;;BA)(A;OICIIO;GA;;;BA)(A;;0x1200a9;;;BU)(A;OICIIO;GXGR;;;BU)(A;OICIIO;GA;;;CO)"
         L"(A;;0x1200a9;;;AC)(A;OICIIO;GXGR;;;AC)(A;;0x1200a9;;;S-1-15-2-2)(A;OICIIO;GXGR;;;S-1-15-2-2)",
         std::nullopt, std::nullopt},
        {"a folder an administrator made in Program Files",
         L"O:BAD:AI(A;OICIID;FA;;;SY)(A;OICIID;FA;;;BA)(A;OICIID;0x1200a9;;;BU)(A;OICIIOID;GA;;;CO)", std::nullopt,
         std::nullopt},
        // Users may add folders at the root of the drive: harmless above, not where programs lie.
        {"the root of C:",
         L"O:" TI "D:PAI(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)(A;OICIIO;SDGXGWGR;;;AU)(A;;LC;;;AU)",
         "S-1-5-11", std::nullopt},
        {"a folder a user made at the root",
         L"O:S-1-5-21-1-2-3-1001D:AI(A;ID;FA;;;BA)(A;ID;FA;;;SY)(A;OICIID;0x1200a9;;;BU)(A;ID;0x1301bf;;;AU)",
         "S-1-5-21-1-2-3-1001", "S-1-5-21-1-2-3-1001"},
        {"the same, given to the administrators",
         L"O:BAD:AI(A;ID;FA;;;BA)(A;ID;FA;;;SY)(A;OICIID;0x1200a9;;;BU)(A;ID;0x1301bf;;;AU)(A;OICIIOID;SDGXGWGR;;;AU)",
         "S-1-5-11", "S-1-5-11"},
        {"no DACL at all", L"O:BA", "S-1-1-0", "S-1-1-0"},
        {"a denial takes rights away", L"O:SYD:(D;;FA;;;WD)(A;;FA;;;SY)", std::nullopt, std::nullopt},
        {"creator owner on the object itself", L"O:BAD:(A;;FA;;;CO)(A;;FA;;;SY)", std::nullopt, std::nullopt},
        {"users may add files", L"O:BAD:(A;;FA;;;SY)(A;;0x1200ab;;;BU)", "S-1-5-32-545", std::nullopt},
        {"users may remove what it holds", L"O:BAD:(A;;FA;;;SY)(A;;0x1200e9;;;BU)", "S-1-5-32-545", "S-1-5-32-545"},
        {"users may change its DACL", L"O:BAD:(A;;0x1600a9;;;BU)", "S-1-5-32-545", "S-1-5-32-545"},
        {"users may write it", L"O:BAD:(A;;GW;;;BU)", "S-1-5-32-545", std::nullopt},
        {"users may do anything", L"O:BAD:(A;;GA;;;BU)", "S-1-5-32-545", "S-1-5-32-545"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(writer_of(c.sddl, PlaceRole::Holder), c.as_holder) << c.name;
        EXPECT_EQ(writer_of(c.sddl, PlaceRole::Ancestor), c.as_ancestor) << c.name;
    }
}

// A program's own folder in an ordinary run: its owner is trusted too, no one else.
TEST(ProgramPlaceRule, TheOwnersOwnFolderWhenTheOwnerIsTrustedToo) {
    constexpr const wchar_t* kUser = L"S-1-5-21-1-2-3-1001";
    PSID user = nullptr;
    ASSERT_TRUE(ConvertStringSidToSidW(kUser, &user));
    struct Case {
        const char* name;
        const wchar_t* sddl;
        std::optional<std::string> as_holder;
    };
    const Case cases[] = {
        {"a folder in the user's profile",
         L"O:S-1-5-21-1-2-3-1001D:AI(A;OICIID;FA;;;SY)(A;OICIID;FA;;;BA)(A;OICIID;FA;;;S-1-5-21-1-2-3-1001)",
         std::nullopt},
        {"the user's folder at the root, open to every signed-in user",
         L"O:S-1-5-21-1-2-3-1001D:AI(A;ID;FA;;;BA)(A;ID;FA;;;SY)(A;OICIID;0x1200a9;;;BU)(A;ID;0x1301bf;;;AU)",
         "S-1-5-11"},
        {"the user's folder where users may add files",
         L"O:S-1-5-21-1-2-3-1001D:(A;;FA;;;S-1-5-21-1-2-3-1001)(A;;0x1200ab;;;BU)", "S-1-5-32-545"},
        {"an owner other than the one trusted", L"O:S-1-5-21-1-2-3-1002D:(A;;FA;;;S-1-5-21-1-2-3-1002)", "S-1-5-21-1-2-3-1002"},
    };
    for (const Case& c : cases) {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(c.sddl, SDDL_REVISION_1, &descriptor, nullptr))
            << c.name;
        EXPECT_EQ(untrusted_writer(descriptor, PlaceRole::Holder, user), c.as_holder) << c.name;
        LocalFree(descriptor);
    }
    // Without the owner trusted, the user's own folder is the user's to change.
    EXPECT_EQ(writer_of(cases[0].sddl, PlaceRole::Holder), "S-1-5-21-1-2-3-1001");
    LocalFree(user);
}

// A null DACL lets everyone do everything (built by hand: wine reads "D:NO_ACCESS_CONTROL" as an
// empty DACL, which lets no one in).
TEST(ProgramPlaceRule, ANullDaclIsEveryones) {
    SECURITY_DESCRIPTOR descriptor{};
    ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
    BYTE administrators[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof administrators;
    ASSERT_TRUE(CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size));
    ASSERT_TRUE(SetSecurityDescriptorOwner(&descriptor, administrators, FALSE));
    ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE));
    EXPECT_EQ(untrusted_writer(&descriptor, PlaceRole::Ancestor), "S-1-1-0");
}

std::string own_path() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return windows_backend::narrow(path);
}

// Under wine the test program and its folders belong to the one user, who is not the system or
// an administrator: refused, and a privileged run gets no framework folder from there; nor does
// an ordinary one, since wine's drive of the build is a reparse point on the way.
TEST(ProgramPlaceRule, WineFilesBelongToTheUser) {
    const auto fault = program_place_fault(own_path(), ProgramPlace::File);
    ASSERT_TRUE(fault.has_value());
    EXPECT_EQ(fault->rfind(own_path() + " est modifiable par ", 0), 0u) << *fault;
    EXPECT_EQ(backlight_detail::framework_folder_beside(own_path(), true), "");
    EXPECT_EQ(backlight_detail::framework_folder_beside(own_path(), false), "");
    EXPECT_TRUE(running_privileged()) << "wine's user is an elevated administrator";
}

TEST(ProgramPlaceRule, OddPathsAreRefused) {
    EXPECT_EQ(program_place_fault("relative\\mirabex.exe", ProgramPlace::File),
              "chemin non absolu : relative\\mirabex.exe");
    EXPECT_EQ(program_place_fault("C:\\Program Files\\..\\Users\\mirabex.exe", ProgramPlace::File),
              "chemin non canonique : C:\\Program Files\\..\\Users\\mirabex.exe");
    EXPECT_EQ(program_place_fault("\\\\?\\C:\\mirabex.exe", ProgramPlace::File),
              "chemin non pris en charge : \\\\?\\C:\\mirabex.exe");
    EXPECT_NE(program_place_fault("C:\\windows\\no-such-program.exe", ProgramPlace::File), std::nullopt);
}

}  // namespace
}  // namespace mirabex::hal
