// One ordered log shared by several fakes, so that a test sees the order of events across
// ports (window created, timer started, lock released...).
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace mirabex::ui::fakes {

struct EventLog {
    std::vector<std::string> lines;

    void add(std::string line) { lines.push_back(std::move(line)); }
    // The position of the first line equal to `line`, or -1.
    long position(const std::string& line) const {
        const auto found = std::find(lines.begin(), lines.end(), line);
        return found == lines.end() ? -1 : static_cast<long>(found - lines.begin());
    }
    bool contains(const std::string& line) const { return position(line) >= 0; }
};

}  // namespace mirabex::ui::fakes
