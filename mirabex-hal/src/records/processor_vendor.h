// The processor's vendor name (the 12 bytes of CPUID leaf 0, "GenuineIntel" for Intel), as each
// backend learns it: CPUID on Windows, the kernel's /proc/cpuinfo on Linux.
#pragma once

#include <string>

namespace mirabex::hal::records {

std::string processor_vendor();

}  // namespace mirabex::hal::records
