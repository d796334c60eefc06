// MSR reads through /dev/cpu/N/msr: the device is per processor, so no thread pinning is needed.
#include "linux/msr_linux.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "mirabex/hal/msr.h"
#include "mirabex/hal/os_error.h"
#include "records/pawnio.h"

namespace mirabex::hal {

namespace linux_backend {

HalResult<std::uint64_t> read_msr_device(const LinuxRoots& roots, std::uint32_t core, std::uint32_t register_number) {
    using E = records::PawnIoError;
    const std::string path = roots.dev + "/cpu/" + std::to_string(core) + "/msr";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const auto code = static_cast<std::uint32_t>(errno);
        // The same paths as the Windows driver: missing module or device, or no rights.
        if (errno == EACCES || errno == EPERM) return fail(E{E::AccessDenied{code}}.to_hal_error());
        return fail(E{E::DriverUnavailable{code}}.to_hal_error());
    }
    std::uint8_t bytes[8] = {};
    ssize_t n;
    do {
        n = ::pread(fd, bytes, sizeof bytes, static_cast<off_t>(register_number));
    } while (n < 0 && errno == EINTR);
    const int error = errno;
    ::close(fd);
    if (n != static_cast<ssize_t>(sizeof bytes))
        return fail(E{E::FunctionRefused{"ioctl_read_msr", static_cast<std::uint32_t>(n < 0 ? error : EIO)}}.to_hal_error());
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

}  // namespace linux_backend

HalResult<std::uint64_t> pawnio_read_msr(std::uint32_t core, std::uint32_t register_number) {
    return linux_backend::read_msr_device(linux_backend::system_roots(), core, register_number);
}

}  // namespace mirabex::hal
