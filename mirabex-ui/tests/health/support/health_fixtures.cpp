/*
 * Loads fixture files and builds the machine descriptions shared by the tests. Bytes go from the
 * file to a parser, and a step that fails records a test failure and returns an empty value, so
 * the calling test carries on. Only the full machine depends on a file, for its capabilities; the
 * other two summaries are built in memory.
 */
#include "support/health_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "mirabex/hal/text.h"
#include "mirabex/hal/utf8_path.h"
#include "support/test_paths.h"

namespace mirabex::ui::fixtures {

std::string read_file(std::string_view name) {
    const std::filesystem::path path = mirabex::testing::test_path(MIRABEX_UI_TEST_FIXTURES) / name;
    // Binary mode keeps the bytes as stored; text mode on Windows would turn CRLF into LF.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // A fatal assertion cannot be used here, since it needs a function returning void.
        ADD_FAILURE() << "missing fixture " << path_to_utf8(path);
        return {};
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

hal::SystemReport report(std::string_view name) {
    auto parsed = hal::SystemReport::from_json(text::decode_utf8_lossy(read_file(name)));
    if (!parsed) {
        ADD_FAILURE() << name << ": " << parsed.error();
        return {};
    }
    return std::move(parsed).value();
}

hal::MachineProfile full_profile() {
    auto parsed = hal::parse_machine_profile(read_file("profile_full.toml"));
    if (!parsed) {
        ADD_FAILURE() << parsed.error().text();
        return {};
    }
    return std::move(parsed).value();
}

MachineSummary full_machine() {
    MachineSummary m;
    m.capabilities = full_profile().capabilities;
    m.manufacturer = "LENOVO";
    m.mtm = "20UN";
    m.model = "ThinkPad X1 Nano Gen 1";
    m.bios_vendor = "LENOVO";
    m.bios_version = "N2TET77W (1.55 )";
    m.bios_release_date = "02/15/2023";
    m.profile_id = "thinkpad-x1-nano-gen1";
    m.profile_name = "ThinkPad X1 Nano Gen 1";
    m.resolution = "exact";
    m.backend = "windows";
    m.scope = "model";
    return m;
}

MachineSummary absent_machine() { return MachineSummary{}; }

MachineSummary hostile_machine() {
    MachineSummary m;
    // Fields not assigned here, such as the profile's id and name, keep their defaults.
    m.manufacturer = "ACME & Sons <b>";
    m.mtm = "\"20UN\"";
    m.model = "Evil</title><script>alert('x')</script>";
    m.bios_vendor = "<vendor>";
    m.bios_version = "1.0 & 'beta'";
    m.bios_release_date = "</td></tr></table>";
    m.resolution = "probe";
    m.backend = "windows";
    return m;
}

}  // namespace mirabex::ui::fixtures
