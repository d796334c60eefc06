// PawnIO MSR reads through \\.\GLOBALROOT\Device\PawnIO.
#include <windows.h>

#include <limits>
#include <string>
#include <vector>

#include "mirabex/hal/msr.h"
#include "mirabex/hal/os_error.h"
#include "mirabex/hal/process.h"
#include "mirabex/hal/program_trust.h"
#include "mirabex/hal/wide.h"
#include "mirabex/os/file_io.h"
#include "records/pawnio.h"
#include "records/processor_vendor.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace mirabex::hal {

namespace {

using windows_backend::narrow;
using windows_backend::widen;

// Supplies the operating system side of a PawnIO register read: device access, module lookup and
// loading, privilege and location checks, and thread affinity. pawnio_read_msr creates a port for
// each call, hands it to the function of the same name in records, and converts that function's
// error to a HalError. The port keeps no state, so a handle from open_device belongs to the caller
// until it goes to close_device.
class WindowsPawnIoPort final : public records::PawnIoPort {
public:
    Result<std::uintptr_t, std::uint32_t> open_device() override {
        const std::wstring path = widen("\\\\.\\GLOBALROOT\\Device\\PawnIO");
        HANDLE device = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
        // CreateFileW reports failure with INVALID_HANDLE_VALUE, not null, so a null test would
        // miss it.
        if (device == INVALID_HANDLE_VALUE) return fail(static_cast<std::uint32_t>(GetLastError()));
        return reinterpret_cast<std::uintptr_t>(device);
    }

    void close_device(std::uintptr_t device) override { CloseHandle(reinterpret_cast<HANDLE>(device)); }

    Result<Unit, std::uint32_t> device_io_control(std::uintptr_t device, std::uint32_t code,
                                                  std::span<const std::uint8_t> input,
                                                  std::span<std::uint8_t> output) override {
        // DeviceIoControl requires this pointer when no OVERLAPPED is given; the count is not
        // passed on to the caller.
        DWORD returned = 0;
        const BOOL ok = DeviceIoControl(reinterpret_cast<HANDLE>(device), code,
                                        input.empty() ? nullptr : const_cast<std::uint8_t*>(input.data()),
                                        static_cast<DWORD>(input.size()), output.empty() ? nullptr : output.data(),
                                        static_cast<DWORD>(output.size()), &returned, nullptr);
        if (!ok) return fail(static_cast<std::uint32_t>(GetLastError()));
        return Unit{};
    }

    std::optional<std::string> module_variable() override {
        const wchar_t* name = L"MIRABEX_PAWNIO_MODULE";
        // This size counts the terminator, while the length from the second call does not: a
        // five-character value gives 6, then 5.
        const DWORD needed = GetEnvironmentVariableW(name, nullptr, 0);
        if (needed == 0) return std::nullopt;
        std::wstring value(needed, L'\0');
        const DWORD length = GetEnvironmentVariableW(name, value.data(), needed);
        // Zero covers a variable set to an empty value, treated like an unset one; needed or more
        // means it grew between the calls.
        if (length == 0 || length >= needed) return std::nullopt;
        value.resize(length);
        return narrow(value);
    }

    std::optional<std::string> beside_executable(std::string_view file_name) override {
        std::wstring path(MAX_PATH, L'\0');
        for (;;) {
            const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
            if (length == 0) return std::nullopt;
            // A truncated path returns the full buffer size, so only a smaller length proves that
            // the path is complete.
            if (length < path.size()) {
                path.resize(length);
                break;
            }
            // The buffer doubles from 260 up to 33280, the first size past this bound, and the
            // search gives up if that is still too small.
            if (path.size() >= 32768) return std::nullopt;
            path.resize(path.size() * 2);
        }
        const auto slash = path.find_last_of(L"\\/");
        if (slash == std::wstring::npos) return std::nullopt;
        return narrow(path.substr(0, slash + 1)) + std::string(file_name);
    }

    std::optional<std::uint64_t> regular_file_size(const std::string& path) override {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!GetFileAttributesExW(widen(path).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
        if (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) return std::nullopt;
        // The high half is widened before the shift, since shifting a 32-bit value by 32 is
        // undefined. A high half of 1 and a low half of 0 give 4294967296.
        return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }

    Result<std::vector<std::uint8_t>, std::string> read_file(const std::string& path) override {
        // No module is near 4 GiB: the driver takes its size as 32 bits.
        auto bytes = os::read_regular_file(widen(path), std::numeric_limits<std::uint32_t>::max());
        if (!bytes) return fail(os_error_text(bytes.error()));
        return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
    }

    bool privileged() override { return running_privileged(); }

    std::optional<std::string> place_fault(const std::string& path) override {
        return program_place_fault(path, ProgramPlace::File);
    }

    std::uintptr_t set_thread_affinity(std::uintptr_t mask) override {
        // Returns the thread's previous mask, which allows restoring it later, or 0 on failure.
        return static_cast<std::uintptr_t>(SetThreadAffinityMask(GetCurrentThread(), static_cast<DWORD_PTR>(mask)));
    }
};

}  // namespace

namespace records {

// The 12 vendor bytes of CPUID leaf 0: EBX, EDX, ECX.
std::string processor_vendor() {
    // On other processor architectures the result stays twelve NUL characters.
    std::string vendor(12, '\0');
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    __cpuid(0, eax, ebx, ecx, edx);
    for (int i = 0; i < 4; ++i) {
        // Each register holds four characters, lowest byte first: 0x44434241 gives ABCD.
        vendor[i] = static_cast<char>(ebx >> (8 * i));
        vendor[4 + i] = static_cast<char>(edx >> (8 * i));
        vendor[8 + i] = static_cast<char>(ecx >> (8 * i));
    }
#endif
    return vendor;
}

}  // namespace records

HalResult<std::uint64_t> pawnio_read_msr(std::uint32_t core, std::uint32_t register_number) {
    WindowsPawnIoPort port;
    auto value = records::pawnio_read_msr(port, core, register_number);
    if (!value) return fail(value.error().to_hal_error());
    return *value;
}

}  // namespace mirabex::hal
