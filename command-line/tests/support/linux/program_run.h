// Runs a program to its end in a child process, as another user when asked, and keeps what it
// wrote on each stream: the console program's checks look at its exit code and both texts. A
// program still running at the bound is killed, and the test fails instead of hanging.
#pragma once

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/linux/bounded_wait.h"
#include "support/linux/program_copy.h"
#include "support/linux/unprivileged.h"

namespace mirabex::testing {

struct ProgramRun {
    int exit_code = -1;
    std::string standard_output, standard_error;
};

// `program` with `arguments`, as `uid` (the caller's own when nullopt) and with `environment`
// set on top of the caller's.
inline ProgramRun run_program_as(std::optional<uid_t> uid, const std::string& program,
                                 const std::vector<std::string>& arguments,
                                 const std::vector<std::pair<std::string, std::string>>& environment = {}) {
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
    const pid_t pid = ::fork();
    if (pid < 0) {
        for (int fd : {out[0], out[1], err[0], err[1]}) ::close(fd);
        return {};
    }
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        if (uid) become_user(*uid);
        for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    ProgramRun run;
    // Both at once: a program that fills one pipe while the other is read would never end.
    const auto deadline = BoundClock::now() + kChildBound;
    read_each_to_end({out[0], err[0]}, {&run.standard_output, &run.standard_error}, deadline);
    const std::optional<int> status = wait_for_child_until(pid, deadline);
    if (!status) run.standard_error += "[killed by the test: still running after its bound]\n";
    run.exit_code = status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
    return run;
}

// One of the build's programs as `uid`: as another user, its copy that every user may run, so
// that the build folder's own modes do not matter.
inline ProgramRun run_build_program_as(std::optional<uid_t> uid, const std::string& program,
                                       const std::vector<std::string>& arguments,
                                       const std::vector<std::pair<std::string, std::string>>& environment = {}) {
    return run_program_as(uid, uid && *uid != ::geteuid() ? program_copy_for_everyone(program) : program, arguments,
                          environment);
}

}  // namespace mirabex::testing
