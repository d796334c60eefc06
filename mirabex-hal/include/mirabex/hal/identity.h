// The machine identity: maker, MTM, commercial name and BIOS, with where each came from.
#pragma once

#include <optional>
#include <string>

#include "mirabex/hal/firmware.h"
#include "mirabex/hal/smbios.h"

namespace mirabex::hal {

// Fixed labels naming the SMBIOS field behind each identity value.
struct IdentitySources {
    // The struct owns no text: copying it copies pointers only, so each one set must point to
    // storage that outlives every copy, as the literals in identity_labels do.
    const char* manufacturer = nullptr;
    const char* mtm = nullptr;
    const char* display_name = nullptr;
    const char* bios_vendor = nullptr;
    const char* bios_version = nullptr;
    const char* bios_release_date = nullptr;

    // Not defaulted, because a defaulted comparison of const char* members would compare
    // addresses, not the characters behind them.
    friend bool operator==(const IdentitySources& a, const IdentitySources& b);
};

struct MachineIdentity {
    SmbiosRecord smbios;
    std::optional<std::string> manufacturer;
    std::optional<std::string> mtm;
    std::optional<std::string> display_name;
    IdentitySources sources;

    // Defaulted, so it relies on the operator== of IdentitySources for the labels.
    friend bool operator==(const MachineIdentity&, const MachineIdentity&) = default;
};

HalResult<MachineIdentity> read_machine_identity(FirmwareTableSource& source);
// Returns a plain value, not a HalResult, so a value that cannot be determined can only show as an
// empty optional.
MachineIdentity build_machine_identity(SmbiosRecord record);
std::optional<std::string> clean_smbios_string(const std::optional<std::string>& text);
// The result owns its characters and stays valid after the text behind the view is gone.
std::optional<std::string> extract_mtm(std::string_view text);

namespace identity_labels {
// These literals have static storage duration, so pointers to them never dangle.
inline constexpr const char* manufacturer = "SMBIOS type 1 (System) : Manufacturer";
inline constexpr const char* product_name = "SMBIOS type 1 (System) : Product Name";
inline constexpr const char* version = "SMBIOS type 1 (System) : Version";
inline constexpr const char* family = "SMBIOS type 1 (System) : Family";
inline constexpr const char* baseboard_product = "SMBIOS type 2 (Baseboard) : Product";
inline constexpr const char* bios_vendor = "SMBIOS type 0 (BIOS) : Vendor";
inline constexpr const char* bios_version = "SMBIOS type 0 (BIOS) : Version";
inline constexpr const char* bios_release_date = "SMBIOS type 0 (BIOS) : Release Date";
}  // namespace identity_labels

}  // namespace mirabex::hal
