// Whether a place that privileged code takes programs from is out of ordinary users' reach.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace mirabex::hal {

enum class ProgramPlace : std::uint8_t {
    File,    // a program, started from where it lies
    Folder,  // a folder whose programs are started
};

// Who, besides whoever runs the check, may change a place that is still to be trusted.
enum class PlaceTrust : std::uint8_t {
    System,         // the system and administrators (root on Linux) alone
    // Also the owner of the folder programs are taken from (the place itself for a Folder, the
    // file's folder for a File), who could replace what it holds anyway.
    SystemAndOwner,
};

// nullopt when only the system and administrators (root on Linux), and with SystemAndOwner the
// owner of the folder programs are taken from, can change what `path` holds: the file or folder itself, the folder
// programs are taken from (the file's own folder, or the folder itself), and every folder above,
// which must not let anyone else rename or replace what lies on the path. Otherwise the French
// reason, naming the part of the path at fault and who else may change it. A link on the path
// is a fault: where it leads can change.
std::optional<std::string> program_place_fault(const std::string& path, ProgramPlace place,
                                               PlaceTrust trust = PlaceTrust::System);

}  // namespace mirabex::hal
