// Trusted places on Linux, shared by the program lookup, the fixture root and the service: the walk
// that found a trusted place, and the words for whoever else could change one.
#pragma once

#include <string>

#include "mirabex/hal/program_trust.h"
#include "mirabex/hal/result.h"
#include "mirabex/os/chase.h"

namespace mirabex::hal::linux_backend {

// "X appartient à l'utilisateur N", "X est modifiable par tous", "X est modifiable par le groupe N".
std::string place_fault_text(const std::string& part, const os::Other& other);

// "X mène où l'utilisateur N ne peut écrire : non suivi" (or the group's, or everyone's; "… ne
// peut lire" for what a read would end on): a way that the walk's `other` could have chosen, to
// a place they may not write or a file they may not read, is not taken by a privileged run.
std::string unsafe_way_text(const os::ChaseError& refusal);

// The place at `path`, when program_place_fault finds none; its walk's end (the place is
// `entry`), or the reason.
Result<os::Chased, std::string> trusted_place(const std::string& path, ProgramPlace place, PlaceTrust trust);

}  // namespace mirabex::hal::linux_backend
