// An ordinary run's program lookup, seen from an executable that the tests place themselves:
//   lookup_probe UID PROGRAM   gives root up for UID, then prints where its own lookup finds
//                              PROGRAM (nothing when it finds none)
#include <grp.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "mirabex/hal/process.h"

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const auto uid = static_cast<uid_t>(std::strtoul(argv[1], nullptr, 10));
    if (uid != ::geteuid() && (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0)) return 126;
    const auto found = mirabex::hal::find_program(argv[2]);
    if (found) std::fputs(found->c_str(), stdout);
    return 0;
}
