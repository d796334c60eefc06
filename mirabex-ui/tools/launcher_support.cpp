/*
 * Measures the running process through Linux's /proc files and getrusage, reports a missing
 * windowing system and scrolls item trees. The three measuring functions return -1 on other
 * systems.
 */
#include "launcher_support.h"

#include <QQuickItem>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace mirabex::ui::qt {

int no_windowing_system(const std::string& why) {
    std::fprintf(stderr, "Error: %s\n", why.c_str());
    return 1;
}

double seconds_since_exec() {
#if defined(__linux__)
    std::ifstream stat("/proc/self/stat");
    std::string content((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name in parentheses may itself contain spaces or parentheses, so parsing starts
    // after the last ")". Skipping two characters lands on field 3, which is why the count below
    // starts there.
    const auto close = content.rfind(')');
    std::istringstream fields(content.substr(close + 2));
    std::string field;
    unsigned long long start_ticks = 0;
    for (int n = 3; fields >> field; ++n) {
        // Field 22 is the start time in clock ticks since boot; at 100 ticks per second, 5000
        // means 50 s.
        if (n == 22) {
            start_ticks = std::stoull(field);
            break;
        }
    }
    double uptime = 0;
    std::ifstream("/proc/uptime") >> uptime;
    return uptime - static_cast<double>(start_ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
#else
    return -1;
#endif
}

long resident_kib() {
#if defined(__linux__)
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
#endif
    return -1;
}

double cpu_seconds() {
#if defined(__linux__)
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
#else
    return -1;
#endif
}

void scroll_to_bottom(QQuickItem* item) {
    if (item->inherits("QQuickFlickable")) {
        // Negative when the content is shorter than the area, hence the floor of 0 below.
        const qreal end = item->property("contentHeight").toReal() - item->height();
        item->setProperty("contentY", std::max<qreal>(0, end));
    }
    for (QQuickItem* child : item->childItems()) scroll_to_bottom(child);
}

}  // namespace mirabex::ui::qt
