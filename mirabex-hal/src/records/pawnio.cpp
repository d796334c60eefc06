// PawnIO MSR reads, the package temperature and the refused register writes.
#include "records/pawnio.h"

#include <fmt/format.h>

#include <limits>

#include "mirabex/hal/text.h"
#include "records/little_endian.h"

namespace mirabex::hal::records {

namespace {

// Merges several lambdas into one visitor for std::visit. An alternative without a matching lambda
// fails to compile, so a new error kind cannot go without a text.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Restores the thread's previous affinity however the execute request ends.
class AffinityRestore {
public:
    AffinityRestore(PawnIoPort& port, std::uintptr_t previous) : port_(port), previous_(previous) {}
    ~AffinityRestore() { port_.set_thread_affinity(previous_); }
    AffinityRestore(const AffinityRestore&) = delete;
    AffinityRestore& operator=(const AffinityRestore&) = delete;

private:
    PawnIoPort& port_;
    std::uintptr_t previous_;
};

// Closes the device on each return after opening. In pawnio_read_msr it is declared before
// AffinityRestore, so the affinity is restored first and the device closed last.
class DeviceClose {
public:
    DeviceClose(PawnIoPort& port, std::uintptr_t device) : port_(port), device_(device) {}
    ~DeviceClose() { port_.close_device(device_); }
    DeviceClose(const DeviceClose&) = delete;
    DeviceClose& operator=(const DeviceClose&) = delete;

private:
    PawnIoPort& port_;
    std::uintptr_t device_;
};

constexpr std::string_view read_function = "ioctl_read_msr";
constexpr std::string_view module_file = "IntelMSR.bin";

}  // namespace

std::string PawnIoError::text() const {
    return std::visit(
        Overloaded{
            [](const DriverUnavailable& e) {
                return fmt::format("PawnIO absent ou arrêté (erreur {}) : installez PawnIO puis démarrez son service", e.code);
            },
            [](const AccessDenied& e) { return fmt::format("PawnIO exige des droits administrateur (erreur {})", e.code); },
            [](const ModuleMissing& e) {
                return fmt::format(
                    "module MSR introuvable ({}) : placez IntelMSR.bin à côté de l'exécutable ou définissez "
                    "MIRABEX_PAWNIO_MODULE",
                    e.path);
            },
            [](const ModuleUnreadable& e) { return fmt::format("module MSR illisible ({}) : {}", e.path, e.error); },
            [](const ModuleUnprotected& e) {
                return fmt::format(
                    "module MSR non protégé ({}) : {} ; placez-le dans un dossier que seuls le système et les "
                    "administrateurs peuvent modifier",
                    e.path, e.reason);
            },
            [](const ModuleLoadRefused& e) { return fmt::format("chargement du module MSR refusé (erreur {})", e.code); },
            [](const FunctionRefused& e) { return fmt::format("fonction {} refusée par PawnIO (erreur {})", e.function, e.code); },
            [](const AffinityRefused& e) {
                return fmt::format("impossible de cibler le cœur {} : affinité de thread refusée", e.core);
            },
        },
        variant);
}

HalError PawnIoError::to_hal_error() const {
    // These two kinds concern rights, over the device or over the module file; the caller sees
    // them as a refusal instead of a missing feature.
    const bool denied = std::holds_alternative<AccessDenied>(variant) || std::holds_alternative<ModuleUnprotected>(variant);
    return denied ? HalError::denied(text()) : HalError::unavailable(text());
}

// The function name fills the start of a 32-byte zero-padded field, and the register follows as a
// 64-bit argument. For 0x1A2, the 14 characters are followed by zeros up to byte 31, then bytes 32
// and 33 hold A2 and 01.
std::array<std::uint8_t, pawnio_execute_input_size> msr_read_request(std::uint32_t register_number) {
    std::array<std::uint8_t, pawnio_execute_input_size> input{};
    std::copy(read_function.begin(), read_function.end(), input.begin());
    store_le(std::span(input), 32, static_cast<std::uint64_t>(register_number));
    return input;
}

// Each call repeats the whole exchange and keeps nothing open, so reading two registers loads the
// module twice. The order matters: the module must be loaded on the same device handle that
// executes the request, and the thread pinned before executing.
Result<std::uint64_t, PawnIoError> pawnio_read_msr(PawnIoPort& port, std::uint32_t core, std::uint32_t register_number) {
    using E = PawnIoError;
    auto device = port.open_device();
    if (!device) {
        const std::uint32_t code = device.error();
        // 5 is the Windows code for access denied, kept apart because it calls for administrator
        // rights rather than an installation.
        if (code == 5) return fail(E{E::AccessDenied{code}});
        return fail(E{E::DriverUnavailable{code}});
    }
    const DeviceClose close(port, *device);

    std::string path;
    // A non-empty variable takes full precedence: if its file is missing, the read fails without
    // trying the copy beside the executable. An empty variable counts as unset.
    if (auto variable = port.module_variable(); variable && !variable->empty()) {
        path = *variable;
        if (!port.regular_file_size(path)) return fail(E{E::ModuleMissing{path}});
    } else {
        auto beside = port.beside_executable(module_file);
        // The error carries the bare file name, since the full path may be unknown here.
        if (!beside || !port.regular_file_size(*beside)) return fail(E{E::ModuleMissing{std::string(module_file)}});
        path = *beside;
    }
    // Whoever can change the file (or a folder on its way) would choose what the driver runs.
    if (port.privileged()) {
        if (auto reason = port.place_fault(path)) return fail(E{E::ModuleUnprotected{path, std::move(*reason)}});
    }
    // Checked before reading: a module this large is never sent, so it need not be loaded either.
    if (auto size = port.regular_file_size(path); size && *size > std::numeric_limits<std::uint32_t>::max())
        return fail(E{E::ModuleLoadRefused{2}});
    auto module = port.read_file(path);
    if (!module) return fail(E{E::ModuleUnreadable{path, module.error()}});
    // The size is tested again on the bytes actually read, because the earlier test is skipped
    // when no size is available and the file can change in between. The limit is that of a 32-bit
    // length.
    if (module->size() > std::numeric_limits<std::uint32_t>::max()) return fail(E{E::ModuleLoadRefused{2}});
    if (auto loaded = port.device_io_control(*device, pawnio_load_module_ioctl, *module, {}); !loaded)
        return fail(E{E::ModuleLoadRefused{loaded.error()}});

    // The mask has 64 bits and shifting by 64 or more is undefined, so the range is checked before
    // the shift. Core 5 gives the mask 0x20.
    if (core > 63) return fail(E{E::AffinityRefused{core}});
    const std::uintptr_t previous = port.set_thread_affinity(std::uintptr_t{1} << core);
    // Returning before AffinityRestore exists matters: it would otherwise try to restore a mask of
    // 0, which is the failure value and no real affinity.
    if (previous == 0) return fail(E{E::AffinityRefused{core}});
    const AffinityRestore restore(port, previous);

    // An MSR is read on the processor that runs the request, so this must come after pinning and
    // before the affinity is restored.
    const auto input = msr_read_request(register_number);
    std::array<std::uint8_t, 8> output{};
    if (auto executed = port.device_io_control(*device, pawnio_execute_ioctl, input, output); !executed)
        return fail(E{E::FunctionRefused{std::string(read_function), executed.error()}});
    // The value is built from the local buffer before the destructors run, so restoring the
    // affinity and closing the device cannot affect it.
    return load_le<std::uint64_t>(output, 0);
}

// The port and the value are left unnamed because neither is used; the core and register serve
// only the message, where 0x1A2 prints as 0x1a2.
HalResult<std::uint64_t> write_msr(PawnIoPort&, std::uint32_t core, std::uint32_t register_number, std::uint64_t) {
    return denied(fmt::format(
        "écriture MSR {:#x} (cœur {}) refusée : PawnIO n'expose que la lecture, aucune écriture n'a été validée sur "
        "matériel",
        register_number, core));
}

}  // namespace mirabex::hal::records

namespace mirabex::hal {

// The vendor bytes come from the processor and need not be valid UTF-8, so they are decoded
// leniently and trimmed before entering the message. read_package_temperature returns this error
// before reading either register.
HalError non_intel_processor(std::string_view vendor) {
    const std::string name(text::trim(text::decode_utf8_lossy(vendor)));
    return HalError::unavailable("processeur non Intel (" + name + ") : les MSR 0x1A2 et 0x19C sont propres à Intel");
}

}  // namespace mirabex::hal
