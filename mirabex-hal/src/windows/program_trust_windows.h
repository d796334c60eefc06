// The rule that decides who, besides the system and administrators, may change a file or a
// folder, read from its security descriptor; kept apart so that tests can give it recorded
// descriptors (wine makes every file its user's own).
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace mirabex::hal::windows_backend {

enum class PlaceRole : std::uint8_t {
    Holder,    // the program, or the folder programs are taken from: no one else may write it
    Ancestor,  // a folder above: no one else may rename, remove or re-secure what it holds
};

// The SID (as text) of the first account other than SYSTEM, Administrators, TrustedInstaller
// and `also_trusted` (when given) that owns the object or is allowed to change it in `role`;
// "S-1-1-0" for a missing DACL (everyone may do everything); nullopt when there is none.
std::optional<std::string> untrusted_writer(PSECURITY_DESCRIPTOR descriptor, PlaceRole role,
                                            PSID also_trusted = nullptr);

}  // namespace mirabex::hal::windows_backend
