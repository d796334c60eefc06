// Test-only: what both modes of the launcher measure and do to the window.
#pragma once

#include <string>

class QQuickItem;

namespace mirabex::ui::qt {

// Seconds since this process was started by the kernel (includes loading the libraries);
// negative where the system does not tell.
double seconds_since_exec();
// The process's resident memory in KiB, negative where unknown.
long resident_kib();
// Processor time used by the process so far, user and system.
double cpu_seconds();
// Where no windowing system can start (`why`), the toolkit would abort: the program's own line
// instead, as the window writes it, and the status it ends with.
int no_windowing_system(const std::string& why);
// Scrolls every scrolling area under `item` to its end, to look at what a user reaches there.
void scroll_to_bottom(QQuickItem* item);

}  // namespace mirabex::ui::qt
