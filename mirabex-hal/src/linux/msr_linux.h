// MSR reads through the kernel's msr driver (/dev/cpu/N/msr).
#pragma once

#include <cstdint>

#include "linux/roots_linux.h"
#include "mirabex/hal/error.h"

namespace mirabex::hal::linux_backend {

HalResult<std::uint64_t> read_msr_device(const LinuxRoots& roots, std::uint32_t core, std::uint32_t register_number);

}  // namespace mirabex::hal::linux_backend
