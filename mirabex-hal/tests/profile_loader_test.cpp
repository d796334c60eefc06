/*
 * Exercises load_machine_profiles on real folders. A typical test fills a fresh temporary folder,
 * loads it, then checks either the ids in the order they came back or the kind and text of the one
 * error returned. Loading is all or nothing: profiles come back only when no kept file fails, and
 * otherwise the first fault in name order is reported. The last two tests leave that pattern: one
 * checks how paths are joined, the other loads the repository's own profiles and resolves sample
 * machines against them.
 */
#include "mirabex/hal/profile_loader.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <filesystem>

#include "mirabex/hal/identity.h"
#include "mirabex/hal/profile_resolution.h"
#include "profiles/profile_files.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace mirabex::hal {
namespace {

std::string model_profile(std::string_view id, std::string_view mtm) {
    return "schema_version = 1\nid = \"" + std::string(id) + "\"\ndisplay_name = \"\"\nscope = \"model\"\n" +
           "matches = { mtm = [\"" + std::string(mtm) + "\"] }\n";
}

// Keeps the order of the profiles, so comparing the result also checks the loading order.
std::vector<std::string> ids(const std::vector<MachineProfile>& profiles) {
    std::vector<std::string> out;
    for (const auto& p : profiles) out.push_back(p.id);
    return out;
}

TEST(LoadMachineProfiles, KeepsExactlyTomlFilesInByteOrderOfTheirNames) {
    testing::TempDir dir;
    // Names differ by more than case so that the test holds on case-insensitive file systems.
    testing::write_whole_file(dir.fs_path() / "c.toml", model_profile("c", "20B0"));
    // Files are created in the order c, B, a, ab, which differs from the expected result, so
    // creation order cannot pass for sorting.
    testing::write_whole_file(dir.fs_path() / "B.toml", model_profile("B", "20B1"));
    testing::write_whole_file(dir.fs_path() / "a.toml", model_profile("a", "20A0"));
    testing::write_whole_file(dir.fs_path() / "ab.toml", model_profile("ab", "20A1"));
    // Not profiles: wrong case, no extension before the dot, other extensions.
    testing::write_whole_file(dir.fs_path() / "D.TOML", "garbage");
    testing::write_whole_file(dir.fs_path() / "e.Toml", "garbage");
    testing::write_whole_file(dir.fs_path() / ".toml", "garbage");
    testing::write_whole_file(dir.fs_path() / "notes.txt", "garbage");
    testing::write_whole_file(dir.fs_path() / "d.toml.bak", "garbage");

    auto loaded = load_machine_profiles(dir.path());
    ASSERT_TRUE(loaded) << loaded.error().message;
    // Bytes decide: B (0x42) comes before a (0x61), where a case-blind sort would put it third.
    // Extensions take part as well: a.toml comes before ab.toml because the dot (0x2E) is below b
    // (0x62).
    EXPECT_EQ(ids(*loaded), (std::vector<std::string>{"B", "a", "ab", "c"}));
}

TEST(LoadMachineProfiles, EmptyFolderGivesNoProfiles) {
    testing::TempDir dir;
    auto loaded = load_machine_profiles(dir.path());
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->empty());
}

TEST(LoadMachineProfiles, MissingFolderIsTheSystemError) {
    testing::TempDir dir;
    // A name inside a new temporary folder is certain not to exist.
    auto loaded = load_machine_profiles((dir.fs_path() / "absent").string());
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().kind, HalErrorKind::Unavailable);
    EXPECT_NE(loaded.error().message.find("(os error"), std::string::npos) << loaded.error().message;
}

TEST(LoadMachineProfiles, StopsAtTheFirstBadFileAndNamesIt) {
    testing::TempDir dir;
    testing::write_whole_file(dir.fs_path() / "a.toml", model_profile("a", "20A0"));
    // This file is valid TOML and fails only on its three-character MTM. Its id differs from the
    // file name, so the message below proves that both are reported.
    testing::write_whole_file(dir.fs_path() / "b.toml", model_profile("t14", "20X"));
    // Never read: the loading has already failed on b.toml.
    testing::write_whole_file(dir.fs_path() / "c.toml", "this is not TOML");

    auto loaded = load_machine_profiles(dir.path());
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().kind, HalErrorKind::Invalid);
    EXPECT_EQ(loaded.error().message,
              profile_files::join_path(dir.path(), "b.toml") + " : profil « t14 » : MTM mal formé : « 20X »");
}

// With the reader's message and the line, unless the file was read for a privileged run (root
// on Linux), whose faults show nothing of the file.
TEST(LoadMachineProfiles, ReadingFaultsNameTheFileAndThePosition) {
    testing::TempDir dir;
    const std::string path = profile_files::join_path(dir.path(), "x.toml");
    testing::write_whole_file(path, model_profile("x", "20X0") + "notes = \"\"\n");
    auto loaded = load_machine_profiles(dir.path());
    ASSERT_FALSE(loaded);
    const std::string& message = loaded.error().message;
#ifndef _WIN32
    if (::geteuid() == 0) {
        // Equality, not a search: with root privileges the message must stop after the position,
        // with no field name or quoted line following it.
        EXPECT_EQ(message, path + " : TOML invalide : ligne 6, colonne 1");
        return;
    }
#endif
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(message.rfind(path + " : TOML invalide : ligne 6, colonne 1 : ", 0), 0u) << message;
    EXPECT_NE(message.find("unknown field `notes`"), std::string::npos) << message;
    EXPECT_NE(message.find("6 | notes = \"\""), std::string::npos) << message;
}

TEST(LoadMachineProfiles, FileThatIsNotUtf8IsInvalidDataWithoutItsName) {
    testing::TempDir dir;
    // The byte 0xFF never occurs in UTF-8, so the file fails as text, whatever its TOML would say.
    testing::write_whole_file(dir.fs_path() / "bad.toml", "id = \"\xff\"\n");
    auto loaded = load_machine_profiles(dir.path());
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().kind, HalErrorKind::Invalid);
    EXPECT_EQ(loaded.error().message.find("bad.toml"), std::string::npos) << loaded.error().message;
}

TEST(LoadMachineProfiles, FolderNamedLikeAProfileFailsOnReading) {
    testing::TempDir dir;
    testing::write_whole_file(dir.fs_path() / "a.toml", model_profile("a", "20A0"));
    // The folder's name passes the .toml filter, so it is opened like a profile. It sorts after
    // the good a.toml, yet its failure still fails the whole load.
    std::filesystem::create_directory(dir.fs_path() / "x.toml");
    auto loaded = load_machine_profiles(dir.path());
    ASSERT_FALSE(loaded);
    EXPECT_NE(loaded.error().message.find("(os error"), std::string::npos) << loaded.error().message;
}

// A profile is a few kilobytes: one past 1 MiB is refused, by name, before it is read whole.
TEST(LoadMachineProfiles, AFileOverOneMebibyteIsRefusedByName) {
    testing::TempDir dir;
    const std::string profile = model_profile("a", "20A0");
    const std::size_t limit = std::size_t{1} << 20;
    // The comment mark and the final newline account for the 2 subtracted, so the total is exactly
    // 1048576 bytes. Padding inside a TOML comment leaves the profile itself unchanged.
    const std::string padded = profile + "#" + std::string(limit - profile.size() - 2, 'x') + "\n";
    ASSERT_EQ(padded.size(), limit);
    testing::write_whole_file(dir.fs_path() / "a.toml", padded);
    auto at_limit = load_machine_profiles(dir.path());
    ASSERT_TRUE(at_limit) << at_limit.error().message;
    EXPECT_EQ(ids(*at_limit), std::vector<std::string>{"a"});

    // One more newline makes 1048577 bytes. The content would still be a valid profile, so size
    // alone causes the refusal.
    testing::write_whole_file(dir.fs_path() / "a.toml", padded + "\n");
    auto over = load_machine_profiles(dir.path());
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().kind, HalErrorKind::Invalid);
    EXPECT_EQ(over.error().message, profile_files::join_path(dir.path(), "a.toml") + " : fichier de plus de 1 Mio, non lu");
}

TEST(ProfileFiles, JoinsWithTheSystemSeparatorUnlessOneIsThere) {
    // Joining two empty parts leaves the separator first, which gives the platform's own character
    // without naming it here.
    const std::string sep = profile_files::join_path("", "").substr(0, 1);
    EXPECT_EQ(profile_files::join_path("profiles", "t14.toml"), "profiles" + sep + "t14.toml");
    EXPECT_EQ(profile_files::join_path("profiles" + sep, "t14.toml"), "profiles" + sep + "t14.toml");
}

// The profiles shipped with the programs must load and recognise the machines they describe.
TEST(ShippedProfiles, LoadAndResolveTheirMachines) {
    auto loaded = load_machine_profiles(MIRABEX_SOURCE_ROOT "/profiles");
    ASSERT_TRUE(loaded) << loaded.error().message;
    ASSERT_EQ(loaded->size(), 3u);

    // An exact result needs a profile that covers the machine type, and the lower-case 20uq must
    // find the same one as 20UN. No shipped profile covers 21CB, so it falls back to the family
    // profile.
    struct Case {
        const char* mtm;
        const char* name;
        ProfileResolution resolution;
        const char* profile;
    } cases[] = {
        {"20F6", "ThinkPad X260", ProfileResolution::exact, "thinkpad-x260"},
        {"20UN", "ThinkPad X1 Nano Gen 1", ProfileResolution::exact, "thinkpad-x1-nano-gen1"},
        {"20uq", "ThinkPad X1 Nano Gen 1", ProfileResolution::exact, "thinkpad-x1-nano-gen1"},
        {"21CB", "ThinkPad X1 Carbon Gen 10", ProfileResolution::family, "thinkpad"},
    };
    for (const auto& c : cases) {
        MachineIdentity identity;
        identity.manufacturer = "LENOVO";
        identity.mtm = c.mtm;
        identity.display_name = c.name;
        const ProfileMatch match = resolve_machine_profile(identity, *loaded);
        EXPECT_EQ(match.resolution, c.resolution) << c.mtm;
        // Ends the test before the next line would dereference a null profile.
        ASSERT_NE(match.profile, nullptr) << c.mtm;
        EXPECT_EQ(match.profile->id, c.profile);
    }
}

}  // namespace
}  // namespace mirabex::hal
