// The systemd registration of the service on Linux.
#pragma once

#include <string>

#include "platform.h"

namespace mirabex::cli::linux_service {

struct SystemdSetup {
    std::string unit_dir = "/etc/systemd/system";
    std::string systemctl = "systemctl";
};

// The unit file's text for the program at `executable`; an error when the path cannot be
// written into a unit (a line break in it).
Result<std::string, std::string> systemd_unit_text(const std::string& executable);

Status<std::string> install_systemd_unit(const SystemdSetup& setup, const std::string& executable,
                                         const LineWriter& out);
Status<std::string> uninstall_systemd_unit(const SystemdSetup& setup, const LineWriter& out);

}  // namespace mirabex::cli::linux_service
