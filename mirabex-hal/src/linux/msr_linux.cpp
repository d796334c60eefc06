// MSR reads through /dev/cpu/N/msr: the device is per processor, so no thread pinning is needed.
#include "linux/msr_linux.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <fmt/format.h>

#include "linux/file_linux.h"
#include "mirabex/os/unique_fd.h"
#include "mirabex/hal/msr.h"
#include "records/processor_vendor.h"

namespace mirabex::hal {

namespace linux_backend {

HalResult<std::uint64_t> read_msr_device(const LinuxRoots& roots, std::uint32_t core, std::uint32_t register_number) {
    const std::string path = roots.dev + "/cpu/" + std::to_string(core) + "/msr";
    const os::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        const int code = errno;
        // The device is root's (and needs CAP_SYS_RAWIO); without the kernel's msr module it is not there.
        if (code == EACCES || code == EPERM) return denied(fmt::format("{} exige les droits root (erreur {})", path, code));
        return unavailable(fmt::format("{} absent (erreur {}) : chargez le module msr (modprobe msr)", path, code));
    }
    std::uint8_t bytes[8] = {};
    ssize_t n;
    do {
        n = ::pread(fd.get(), bytes, sizeof bytes, static_cast<off_t>(register_number));
    } while (n < 0 && errno == EINTR);
    const int error = errno;
    // The kernel answers EIO for a register this processor does not have.
    if (n != static_cast<ssize_t>(sizeof bytes))
        return unavailable(fmt::format("lecture du MSR {:#x} refusée par {} (erreur {})", register_number, path,
                                       n < 0 ? error : EIO));
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

std::string processor_vendor(const LinuxRoots& roots) {
    auto cpuinfo = read_file_text(roots.proc + "/cpuinfo", 8 * 1024 * 1024);
    if (!cpuinfo) return {};
    std::string_view rest = *cpuinfo;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (line.substr(0, 9) != "vendor_id") continue;
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        line.remove_prefix(colon + 1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        return std::string(line);
    }
    return {};
}

}  // namespace linux_backend

// The kernel's own reading of CPUID, so that a fixture root stands for the whole machine.
std::string records::processor_vendor() { return linux_backend::processor_vendor(linux_backend::system_roots()); }

HalResult<std::uint64_t> pawnio_read_msr(std::uint32_t core, std::uint32_t register_number) {
    return linux_backend::read_msr_device(linux_backend::system_roots(), core, register_number);
}

}  // namespace mirabex::hal
