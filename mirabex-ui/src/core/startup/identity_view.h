// The System page's identity card as start-up builds it once: thirteen texts, the summary
// handed to the exports, and the serial number of the health report.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mirabex/hal/error.h"
#include "mirabex/hal/firmware.h"
#include "mirabex/hal/identity.h"
#include "mirabex/hal/profile.h"
#include "readings/machine_summary.h"
#include "texts/ui_texts.h"

namespace mirabex::ui {

struct IdentityView {
    // In the order of kIdentityProperties.
    std::array<std::string, 13> texts;
    MachineSummary summary;
    std::optional<std::string> serial_number;

    enum Field : std::size_t {
        manufacturer, mtm, product_name, bios, bios_date,
        manufacturer_source, mtm_source, product_name_source, bios_source, bios_date_source,
        machine_profile, data_source, note,
    };
    std::string& operator[](Field field) { return texts[field]; }
    const std::string& operator[](Field field) const { return texts[field]; }
};

// The window properties of the thirteen texts.
inline constexpr std::array<std::string_view, 13> kIdentityProperties = {
    "manufacturer_value", "mtm_value", "product_name_value", "bios_version_value", "bios_date_value",
    "manufacturer_source", "mtm_source", "product_name_source", "bios_version_source", "bios_date_source",
    "machine_profile_value", "data_source_value", "system_extra_text",
};

using ProfilesLoader = std::function<hal::HalResult<std::vector<hal::MachineProfile>>(const std::filesystem::path&)>;

// Every text at its value before anything was read; a summary without identity (no words).
IdentityView initial_identity_view(const UiTexts& texts);

// The identity texts, the serial number and the summary's identity values, from a reading.
void fill_identity(IdentityView& view, const UiTexts& texts, const hal::MachineIdentity& identity,
                   std::string_view platform);

// Reads the identity from `firmware` and, when it was read, matches it against the profiles
// of `profiles_dir`. A failure of either becomes the card's texts; nothing here fails.
IdentityView read_identity_view(const UiTexts& texts, hal::FirmwareTableSource& firmware,
                                const ProfilesLoader& load_profiles, const std::filesystem::path& profiles_dir,
                                std::string_view platform);

// The platform word of the exports: "windows" or "linux", the backend this build reads.
std::string_view platform_word() noexcept;

}  // namespace mirabex::ui
