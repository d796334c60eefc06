// PawnIO MSR reads: one complete exchange with the driver per register (open, load the MSR
// module, pin the thread, execute "ioctl_read_msr", restore the affinity, close). The Windows
// calls go through a port so that the request bytes and the affinity can be checked.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "mirabex/hal/error.h"

namespace mirabex::hal::records {

inline constexpr std::uint32_t pawnio_load_module_ioctl = 0xA1B22084;
inline constexpr std::uint32_t pawnio_execute_ioctl = 0xA1B22104;
inline constexpr std::size_t pawnio_execute_input_size = 40;

struct PawnIoError {
    struct DriverUnavailable { std::uint32_t code; };
    struct AccessDenied { std::uint32_t code; };
    struct ModuleMissing { std::string path; };
    struct ModuleUnreadable { std::string path, error; };
    struct ModuleUnprotected { std::string path, reason; };
    struct ModuleLoadRefused { std::uint32_t code; };
    struct FunctionRefused { std::string function; std::uint32_t code; };
    struct AffinityRefused { std::uint32_t core; };
    std::variant<DriverUnavailable, AccessDenied, ModuleMissing, ModuleUnreadable, ModuleUnprotected, ModuleLoadRefused,
                 FunctionRefused, AffinityRefused>
        variant;

    std::string text() const;
    HalError to_hal_error() const;  // AccessDenied and ModuleUnprotected are Denied, the rest Unavailable
};

// The driver and the few process facts a read needs. There is deliberately no write request.
class PawnIoPort {
public:
    virtual ~PawnIoPort() = default;
    // Opens the device; the failure is the Windows error code.
    virtual Result<std::uintptr_t, std::uint32_t> open_device() = 0;
    virtual void close_device(std::uintptr_t device) = 0;
    // One buffered device I/O control request; the failure is the Windows error code.
    virtual Result<Unit, std::uint32_t> device_io_control(std::uintptr_t device, std::uint32_t code,
                                                          std::span<const std::uint8_t> input,
                                                          std::span<std::uint8_t> output) = 0;
    // MIRABEX_PAWNIO_MODULE, absent when unset.
    virtual std::optional<std::string> module_variable() = 0;
    // The running executable's directory joined with `file_name`, absent when unknown.
    virtual std::optional<std::string> beside_executable(std::string_view file_name) = 0;
    // The size of a regular file, absent when `path` is no existing regular file.
    virtual std::optional<std::uint64_t> regular_file_size(const std::string& path) = 0;
    virtual Result<std::vector<std::uint8_t>, std::string> read_file(const std::string& path) = 0;
    // Whether this process runs elevated (an administrator, LocalSystem): the driver then runs
    // a module with those rights, so only one from a place no one else can change is loaded.
    virtual bool privileged() = 0;
    // program_place_fault of the module file: nullopt when only the system and the
    // administrators can change it, else the reason.
    virtual std::optional<std::string> place_fault(const std::string& path) = 0;
    // SetThreadAffinityMask on the calling thread: the previous mask, 0 on failure.
    virtual std::uintptr_t set_thread_affinity(std::uintptr_t mask) = 0;
};

std::array<std::uint8_t, pawnio_execute_input_size> msr_read_request(std::uint32_t register_number);

Result<std::uint64_t, PawnIoError> pawnio_read_msr(PawnIoPort& port, std::uint32_t core, std::uint32_t register_number);

// A register write request on the driver's path: refused before anything is contacted. The
// port offers no write request to send in any case.
HalResult<std::uint64_t> write_msr(PawnIoPort& port, std::uint32_t core, std::uint32_t register_number,
                                   std::uint64_t value);

// The temperature reading on a given processor vendor (the 12 CPUID bytes) and MSR reader.
template <class ReadMsr>
HalResult<double> read_package_temperature(std::string_view vendor, ReadMsr&& read_msr);

}  // namespace mirabex::hal::records

#include "mirabex/hal/msr.h"

namespace mirabex::hal::records {

template <class ReadMsr>
HalResult<double> read_package_temperature(std::string_view vendor, ReadMsr&& read_msr) {
    if (vendor != "GenuineIntel") return fail(non_intel_processor(vendor));
    HalResult<std::uint64_t> target = read_msr(0u, 0x1A2u);
    if (!target) return fail(std::move(target).error());
    HalResult<std::uint64_t> status = read_msr(0u, 0x19Cu);
    if (!status) return fail(std::move(status).error());
    return decode_package_temperature(*target, *status);
}

}  // namespace mirabex::hal::records
