// The SMBIOS structure table from sysfs, checked like the Windows 'RSMB' buffer.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "linux/file_linux.h"
#include "mirabex/hal/roots.h"
#include "mirabex/hal/native.h"
#include "mirabex/hal/os_error.h"
#include "mirabex/hal/smbios.h"

namespace mirabex::hal {

namespace linux_backend {

// Reads <sys>/firmware/dmi/tables/DMI and wraps it in the 8-byte header the Windows call
// returns (version bytes from the entry point when readable), then applies the same checks.
HalResult<std::vector<std::uint8_t>> read_dmi_table(const LinuxRoots& roots) {
    const std::string path = roots.sys + "/firmware/dmi/tables/DMI";
    auto bytes = read_file_bytes(path, 16 * 1024 * 1024);
    if (!bytes) {
        const int code = bytes.error();
        // Virtual machines without firmware tables, or kernels built without dmi-sysfs.
        if (code == ENOENT || code == ENOTDIR) return unavailable("table SMBIOS absente : le noyau n'expose pas " + path);
        // The kernel keeps the table to root: the identity needs `sudo mirabex detect`.
        if (code == EACCES || code == EPERM) {
            return denied("lecture de la table SMBIOS refusée : " + path + " n'est lisible que par root");
        }
        return denied("lecture de la table SMBIOS refusée : " + path + " : " + os_error_text(code));
    }
    const std::vector<std::uint8_t>& table = *bytes;
    std::uint8_t major = 0, minor = 0, revision = 0;
    if (auto entry = read_file_bytes(roots.sys + "/firmware/dmi/tables/smbios_entry_point", 64); entry) {
        const auto& e = *entry;
        if (e.size() >= 0x0A && e[0] == '_' && e[1] == 'S' && e[2] == 'M' && e[3] == '3') {
            major = e[7], minor = e[8], revision = e[9];
        } else if (e.size() >= 0x08 && e[0] == '_' && e[1] == 'S' && e[2] == 'M') {
            major = e[6], minor = e[7];
        }
    }
    if (table.size() > 0xFFFFFFFFu) return invalid("longueur RSMB incohérente");
    const auto length = static_cast<std::uint32_t>(table.size());
    std::vector<std::uint8_t> raw;
    raw.reserve(8 + table.size());
    raw.insert(raw.end(), {0, major, minor, revision, static_cast<std::uint8_t>(length),
                           static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length >> 16),
                           static_cast<std::uint8_t>(length >> 24)});
    raw.insert(raw.end(), table.begin(), table.end());
    return extract_rsmb_table(raw);
}

}  // namespace linux_backend

HalResult<std::vector<std::uint8_t>> read_rsmb_table() { return linux_backend::read_dmi_table(linux_backend::system_roots()); }

HalResult<std::vector<std::uint8_t>> LinuxFirmwareTableSource::read_smbios_table() { return read_rsmb_table(); }

}  // namespace mirabex::hal
