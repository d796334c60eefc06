// CPU package temperature from Intel's thermal MSRs, and the voltage-offset command word.
#include <fmt/format.h>

#include <cstdlib>
#include <string>

#include "mirabex/hal/msr.h"
#include "records/pawnio.h"
#include "records/processor_vendor.h"

namespace mirabex::hal {

namespace {

// Stands in for the driver where a write request would go: reaching any of it is a bug.
class NoDriver final : public records::PawnIoPort {
public:
    Result<std::uintptr_t, std::uint32_t> open_device() override { std::abort(); }
    void close_device(std::uintptr_t) override { std::abort(); }
    Result<Unit, std::uint32_t> device_io_control(std::uintptr_t, std::uint32_t, std::span<const std::uint8_t>,
                                                  std::span<std::uint8_t>) override {
        std::abort();
    }
    std::optional<std::string> module_variable() override { std::abort(); }
    std::optional<std::string> beside_executable(std::string_view) override { std::abort(); }
    std::optional<std::uint64_t> regular_file_size(const std::string&) override { std::abort(); }
    Result<std::vector<std::uint8_t>, std::string> read_file(const std::string&) override { std::abort(); }
    bool privileged() override { std::abort(); }
    std::optional<std::string> place_fault(const std::string&) override { std::abort(); }
    std::uintptr_t set_thread_affinity(std::uintptr_t) override { std::abort(); }
};

}  // namespace

// The register access goes in as a callback, which leaves the choice of core and registers to
// read_package_temperature.
HalResult<double> read_cpu_package_temperature() {
    return records::read_package_temperature(records::processor_vendor(), [](std::uint32_t core, std::uint32_t reg) {
        return pawnio_read_msr(core, reg);
    });
}

// The sensor reports degrees below TjMax, so the temperature is TjMax minus the readout. A target
// of 0x00640000 holds 100 in bits 16 to 23, a status of 0x88230000 holds 35 in bits 16 to 22, and
// the result is 65.0.
HalResult<double> decode_package_temperature(std::uint64_t target, std::uint64_t status) {
    const auto target_low = static_cast<std::uint32_t>(target);
    const auto status_low = static_cast<std::uint32_t>(status);
    if ((status_low & 0x80000000u) == 0) return unavailable("statut thermique MSR 0x19C invalide (bit 31 à zéro)");
    const std::uint32_t tjmax = (target_low >> 16) & 0xFF;
    // Both bounds are accepted; a target register that reads as zero is refused here.
    if (tjmax < 60 || tjmax > 120) return invalid(fmt::format("TjMax hors plage plausible : {} °C", tjmax));
    const std::uint32_t readout = (status_low >> 16) & 0x7F;
    // Both values are unsigned, so a larger readout would wrap to a huge temperature.
    if (readout > tjmax)
        return invalid(fmt::format("distance à TjMax incohérente : {} °C pour un maximum de {} °C", readout, tjmax));
    return static_cast<double>(tjmax - readout);
}

// Accepts planes 0 to 4 and offsets from -100 to 0 mV, so the word can lower a voltage but not
// raise it.
HalResult<std::uint64_t> encode_voltage_offset(std::uint8_t plane, std::int32_t offset_mv) {
    constexpr std::int32_t lowest = -100;
    if (offset_mv < lowest || offset_mv > 0)
        return invalid(fmt::format("décalage {} mV hors des bornes [{}, 0]", offset_mv, lowest));
    if (plane > 4) return invalid(fmt::format("plan de tension {} inconnu", plane));
    // mV x 1.024, rounded to the nearest unit, in integers.
    const std::int32_t magnitude = (std::abs(offset_mv) * 1024 + 496) / 1000;
    // The sign returns only after rounding: -50 mV gives (51200 + 496) / 1000 = 51, then -51.
    const std::int32_t units = offset_mv < 0 ? -magnitude : magnitude;
    // The offset sits in two's complement from bit 21 up, and the mask drops the sign bits above
    // bit 31 that would disturb the plane. For -51 this is 0xF9A00000, and with plane 2 the word
    // is 0x80000211F9A00000.
    const std::uint64_t offset_bits = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(units)) << 21) & 0xFFFFFFFFu;
    return 0x8000001100000000ull + (static_cast<std::uint64_t>(plane) << 40) + offset_bits;
}

// The port aborts on any call, so records::write_msr must return without using it.
HalResult<std::uint64_t> write_msr(std::uint32_t core, std::uint32_t register_number, std::uint64_t value) {
    NoDriver none;
    return records::write_msr(none, core, register_number, value);
}

}  // namespace mirabex::hal
