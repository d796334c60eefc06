// The SMBIOS structure table from GetSystemFirmwareTable('RSMB').
#include <windows.h>

#include "mirabex/hal/native.h"
#include "mirabex/hal/smbios.h"

namespace mirabex::hal {

// Asks Windows for the table size, reads the table into a buffer of that size, and passes only the
// bytes delivered to extract_rsmb_table.
HalResult<std::vector<std::uint8_t>> read_rsmb_table() {
    constexpr DWORD rsmb = 0x52534D42;
    const UINT size = GetSystemFirmwareTable(rsmb, 0, nullptr, 0);
    if (size == 0) return unavailable("table RSMB absente");
    std::vector<std::uint8_t> buffer(size, 0);
    const UINT read = GetSystemFirmwareTable(rsmb, 0, buffer.data(), size);
    // A result above size means the table grew between the two calls and the buffer was not
    // filled.
    if (read == 0 || read > size) return denied("lecture de la table RSMB refusée");
    return extract_rsmb_table(std::span<const std::uint8_t>(buffer.data(), read));
}

HalResult<std::vector<std::uint8_t>> WindowsFirmwareTableSource::read_smbios_table() { return read_rsmb_table(); }

}  // namespace mirabex::hal
