// FirmwareTableSource: where the raw SMBIOS structure table comes from.
#pragma once

#include <cstdint>
#include <vector>

#include "mirabex/hal/error.h"

namespace mirabex::hal {

class FirmwareTableSource {
public:
    virtual ~FirmwareTableSource() = default;
    // The structure table without the 8-byte header; possibly empty.
    virtual HalResult<std::vector<std::uint8_t>> read_smbios_table() = 0;
};

}  // namespace mirabex::hal
