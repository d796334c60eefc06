// Nothing a program run by the service starts may outlive it, not even what left its process
// group or session. On Linux the service adopts what its programs leave behind (it is their
// child subreaper) and ends it after each run; on Windows the runner's job object already holds
// every descendant, so there is nothing to do.
#pragma once

namespace mirabex::cli {

// Makes this process the one that orphaned descendants are given to. False when the system
// refused.
bool adopt_orphaned_descendants();

// Once adopting, ends and reaps every child this process has: when the runner has reaped its own
// program, all that is left are descendants it adopted. Only while no program of the service's
// is running. Does nothing in a process that adopts nothing.
void end_adopted_descendants();

}  // namespace mirabex::cli
