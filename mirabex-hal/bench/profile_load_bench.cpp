// Loading a profiles folder of 500 files, as both programs do at every start.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <cstdlib>
#include <fstream>

#include "mirabex/hal/profile_loader.h"
#include "support/temp_dir.h"

namespace {

// A model profile shaped like the shipped ones: six capabilities of every access method.
std::string generated_profile(int n) {
    // Placeholder 0 is used several times, so one number names the whole profile. The two machine
    // types never meet across files: n = 0 gives 2000 and 8000, n = 499 gives 21F3 and 81F3.
    std::string text = fmt::format(
        "# Profil généré {0}\nschema_version = 1\nid = \"generated-{0}\"\ndisplay_name = \"ThinkPad Generated {0}\"\n"
        "scope = \"model\"\n\n[matches]\nmtm = [\"{1:04X}\", \"{2:04X}\"]\nversion_contains = [\"Generated {0}\"]\n",
        n, 0x2000 + n, 0x8000 + n);
    // Each string is a TOML inline table. The ACPI path is escaped twice: four backslashes here
    // are two in the file, which TOML reads as one.
    const char* accesses[] = {
        "{ method = \"msr\", address = 0x1B1 }",
        "{ method = \"ec\", offset = 0x2F }",
        "{ method = \"wmi\", class = \"MSAcpi_ThermalZoneTemperature\", property = \"CurrentTemperature\" }",
        "{ method = \"acpi\", path = \"\\\\_SB.PCI0.LPCB.EC.HKEY.MLCS\" }",
        "{ method = \"platform_profile\" }",
        "{ method = \"wmi\", class = \"Lenovo_BiosSetting\", property = \"CurrentSetting\" }",
    };
    int i = 0;
    for (const char* access : accesses) {
        // ++i is evaluated once per call, so every {0} in a block shows the same number, 1 to 6.
        // Doubled braces print as single ones.
        text += fmt::format(
            "\n[[capabilities]]\nid = \"capability_{0}\"\nlabel = \"Capacité {0}\"\naccess = {1}\n"
            "confidence = \"validated\"\nvalidated_on = \"2024-05-0{0} sur la machine {2}\"\n"
            "sources = [\"Documentation publique, section {0}\", \"Essai sur la machine {2}\"]\n"
            "bounds = {{ min = 0, max = {0} }}\nnotes = \"Note de la capacité {0}.\"\n",
            ++i, access, n);
    }
    return text;
}

class ProfileFolder {
public:
    explicit ProfileFolder(int count) {
        for (int n = 0; n < count; ++n) {
            // The temporary stream closes at the end of the statement, so each file is complete
            // before loading starts.
            std::ofstream(dir_.fs_path() / fmt::format("profile-{:03}.toml", n), std::ios::binary) << generated_profile(n);
        }
    }
    std::string path() const { return dir_.path(); }

private:
    mirabex::testing::TempDir dir_;
};

void BM_LoadFiveHundredProfiles(benchmark::State& state) {
    const ProfileFolder folder(500);
    for (auto _ : state) {
        auto loaded = mirabex::hal::load_machine_profiles(folder.path());
        // Checked in every pass, so a failed or partial load can't pass for a fast one.
        // SkipWithError doesn't leave the loop by itself, hence the break.
        if (!loaded || loaded->size() != 500) {
            state.SkipWithError(loaded ? "wrong count" : loaded.error().message.c_str());
            break;
        }
        benchmark::DoNotOptimize(loaded);
    }
}
BENCHMARK(BM_LoadFiveHundredProfiles)->Unit(benchmark::kMillisecond);

}  // namespace
