// SMBIOS structure table: the nine identity strings and the walk that extracts them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "mirabex/hal/error.h"

namespace mirabex::hal {

struct SmbiosRecord {
    std::optional<std::string> bios_vendor;
    std::optional<std::string> bios_version;
    std::optional<std::string> bios_release_date;
    std::optional<std::string> system_manufacturer;
    std::optional<std::string> system_product_name;
    std::optional<std::string> system_version;
    std::optional<std::string> system_family;
    std::optional<std::string> system_serial_number;
    std::optional<std::string> baseboard_product;

    friend bool operator==(const SmbiosRecord&, const SmbiosRecord&) = default;
};

// Walks the structure table (without the firmware's 8-byte header).
HalResult<SmbiosRecord> parse_smbios(std::span<const std::uint8_t> table);

// Splits one string set (its final NUL pair excluded) at every NUL, decoding lossily.
std::vector<std::string> split_string_set(std::span<const std::uint8_t> bytes);

// Checks the firmware's 8-byte header of a raw 'RSMB' buffer of `count` bytes and returns
// the structure table it announces. Both backends go through it.
HalResult<std::vector<std::uint8_t>> extract_rsmb_table(std::span<const std::uint8_t> raw);

}  // namespace mirabex::hal
