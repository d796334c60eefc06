// Feeds arbitrary bytes to the SMBIOS walk, the header check and the identity builder.
#include <cstddef>
#include <cstdint>
#include <span>

#include "mirabex/hal/identity.h"
#include "mirabex/hal/smbios.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    if (auto record = mirabex::hal::parse_smbios(bytes); record.ok()) {
        (void)mirabex::hal::build_machine_identity(std::move(record).value());
    }
    if (auto table = mirabex::hal::extract_rsmb_table(bytes); table.ok()) {
        (void)mirabex::hal::parse_smbios(*table);
    }
    return 0;
}
