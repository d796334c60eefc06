// Model-specific registers: the package temperature read through PawnIO, the voltage-offset
// command word, and the register write request that is always refused.
#pragma once

#include <cstdint>
#include <string_view>

#include "mirabex/hal/error.h"

namespace mirabex::hal {

// One 64-bit MSR on one logical processor (Windows: the PawnIO driver; Linux: /dev/cpu/N/msr).
HalResult<std::uint64_t> pawnio_read_msr(std::uint32_t core, std::uint32_t register_number);

// TjMax (0x1A2) minus the digital readout (0x19C), read on logical processor 0; Intel only.
HalResult<double> read_cpu_package_temperature();

// Why the temperature is not read on a processor of another maker (`vendor`, its 12 CPUID
// bytes): the interface tells this refusal from the other failures.
HalError non_intel_processor(std::string_view vendor);

// From the values of IA32_TEMPERATURE_TARGET (0x1A2) and IA32_THERM_STATUS (0x19C).
HalResult<double> decode_package_temperature(std::uint64_t target, std::uint64_t status);

// The 0x150 command word for an offset of -100 to 0 mV on plane 0 to 4.
HalResult<std::uint64_t> encode_voltage_offset(std::uint8_t plane, std::int32_t offset_mv);

// The driver's module only reads: every write is refused without contacting anything.
HalResult<std::uint64_t> write_msr(std::uint32_t core, std::uint32_t register_number, std::uint64_t value);

}  // namespace mirabex::hal
