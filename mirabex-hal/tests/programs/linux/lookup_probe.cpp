// An ordinary run's program lookup, seen from an executable that the tests place themselves:
//   lookup_probe UID PROGRAM   gives root up for UID, then prints where its own lookup finds
//                              PROGRAM (nothing when it finds none)
//   lookup_probe UID --folders the same, then prints the folders of its lookup, each followed
//                              by a colon
#include <grp.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mirabex/hal/process.h"

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const auto uid = static_cast<uid_t>(std::strtoul(argv[1], nullptr, 10));
    if (uid != ::geteuid() && (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0)) return 126;
    if (std::strcmp(argv[2], "--folders") == 0) {
        for (const auto& folder : mirabex::hal::program_search_folders()) std::printf("%s:", folder.c_str());
        return 0;
    }
    const auto found = mirabex::hal::find_program(argv[2]);
    if (found) std::fputs(found->c_str(), stdout);
    return 0;
}
