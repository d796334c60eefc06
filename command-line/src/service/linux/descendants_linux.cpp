// Linux: the service is its programs' child subreaper; what they leave is ended after each run.
#include "service/descendants.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace mirabex::cli {

namespace {

// The children of this process, from each thread's list (an orphan is given to one of them), or
// from every process's parent where the kernel keeps no such list.
std::vector<pid_t> own_children() {
    std::vector<pid_t> children;
    std::error_code error;
    if (std::filesystem::exists("/proc/self/task/" + std::to_string(::gettid()) + "/children", error)) {
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
            std::ifstream list(task.path() / "children");
            for (pid_t child = 0; list >> child;) children.push_back(child);
        }
        return children;
    }
    const pid_t self = ::getpid();
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // "pid (name) state ppid ...": the name may hold anything, the last parenthesis ends it.
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 1));
        char state = 0;
        pid_t parent = 0;
        if (rest >> state >> parent && parent == self) children.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return children;
}

bool adopting() {
    int adopts = 0;
    return ::prctl(PR_GET_CHILD_SUBREAPER, &adopts, 0, 0, 0) == 0 && adopts != 0;
}

}  // namespace

bool adopt_orphaned_descendants() { return ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0; }

void end_adopted_descendants() {
    // A process that adopts nothing may have children of its own to keep.
    if (!adopting()) return;
    // An adopted child that is ended gives its own children to this process in turn: go on
    // until none is left. A child is a zombie until reaped here, so its pid cannot be another
    // process's when it is killed.
    for (std::vector<pid_t> children = own_children(); !children.empty(); children = own_children()) {
        for (const pid_t child : children) ::kill(child, SIGKILL);
        for (const pid_t child : children) {
            while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }
    // Zombies that were not yet listed as children (they ended before the list was read).
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

}  // namespace mirabex::cli
