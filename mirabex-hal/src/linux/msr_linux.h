// MSR reads through the kernel's msr driver (/dev/cpu/N/msr).
#pragma once

#include <cstdint>
#include <string>

#include "mirabex/hal/roots.h"
#include "mirabex/hal/error.h"

namespace mirabex::hal::linux_backend {

// The first vendor_id of <proc>/cpuinfo ("GenuineIntel", "AuthenticAMD"), empty when there is none.
std::string processor_vendor(const LinuxRoots& roots);

HalResult<std::uint64_t> read_msr_device(const LinuxRoots& roots, std::uint32_t core, std::uint32_t register_number);

}  // namespace mirabex::hal::linux_backend
