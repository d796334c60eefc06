// The systemd registration of the service on Linux.
#pragma once

#include <string>
#include <vector>

#include "install/linux/installed_unit_linux.h"
#include "platform.h"

namespace mirabex::cli::linux_service {

struct SystemdSetup {
    std::string unit_dir;                      // where the unit file goes
    std::string runtime_unit_dir;              // where systemctl mask --runtime masks it; empty: not looked at
    std::vector<std::string> program_folders;  // where systemctl is looked up; empty: the standard folders
    std::vector<DropInFolder> drop_in_folders;  // where systemctl keeps the unit's drop-ins, named at uninstall
};

// /etc/systemd/system and /run/systemd/system (under MIRABEX_LINUX_ROOT when it is set) and the
// process's own lookup: for root the system folders only, otherwise the program's own folder
// first. The drop-ins of systemctl edit and set-property, each in /etc and in /run.
SystemdSetup system_systemd_setup();

// The resolved absolute path of the running program; empty (errno set) when it cannot be read.
std::string running_executable_path();

// The unit file's text for the program at `executable` (a resolved path); an error when systemd
// would refuse the path (a control character, a quote or a backslash in it, or bytes that are
// not UTF-8) or when it lies where the unit hides it from the service.
Result<std::string, std::string> systemd_unit_text(const std::string& executable);

// The unit is checked by systemd's analyzer, where one of systemd 250 or later is installed,
// before systemd loads it, and taken back when refused; the drop-ins systemd then applies to it
// are named. Over a unit already there, only the very unit this program writes for
// `executable` counts as installed: anything else is said and refused, and left as it is; that
// one is enabled again where it was disabled, and its drop-ins are named. Masked at runtime, or
// loaded by systemd from another file than the one written, the service is refused either way.
Status<std::string> install_systemd_unit(const SystemdSetup& setup, const std::string& executable,
                                         const LineWriter& out);
// Removes the unit whatever systemd made of it: stopped too, unless systemd could not load it
// and it does not run; what was done is said where systemd had not loaded it, or where the unit
// was a link that disable took away. What systemd still loads for the unit, a file or a mask
// elsewhere, is named, and so are the drop-ins left in the unit's own folders.
Status<std::string> uninstall_systemd_unit(const SystemdSetup& setup, const LineWriter& out);

}  // namespace mirabex::cli::linux_service
