// What the test launcher shows on the Monitoring, Performance, Thermal and Battery pages: a
// minute of live readings run through the application core's own live metrics, eight hours of
// thermal history, the health alerts and verdict, and sections 3, 4 and 5.
#pragma once

#include <string_view>

class QQuickWindow;

namespace mirabex::ui {
class UiTexts;
}

namespace mirabex::ui::qt {

class MainWindow;

struct LivePagesFixture {
    enum class Battery { discharging, charging, absent };
    enum class Verdict { none, slowdown, pending };

    int cores = 8;              // 0: the machine exposes no per-core counters
    bool frequencies = true;    // whether Windows gives each core's frequency
    Battery battery = Battery::discharging;
    bool thermal_history = true;  // false: as right after a reset
    Verdict verdict = Verdict::none;
    bool ticking = false;  // true: a new second of readings is published every second
};

// Reads a comma-separated list of settings, each optional:
//   cores=N (0 to 256), frequencies=yes|no, battery=discharging|charging|absent,
//   thermal=history|empty, verdict=none|slowdown|pending, ticking=yes|no
// False, leaving `out` as it was, on anything else.
bool parse_live_pages_fixture(std::string_view spec, LivePagesFixture& out);

// Publishes the four pages' values; sections 3, 4 and 5 join the sections already published.
// The Thermal page's export and reset answer as the core does.
void fill_live_pages_fixture(MainWindow& window, const UiTexts& texts, const LivePagesFixture& fixture);

// Switches from the shown page to `page` and back, `rounds` times, timing each switch from the
// new page_index to the first frame that shows it; prints the median and the worst, in wall
// time and in processor time.
void time_page_switch(QQuickWindow& native, MainWindow& window, int page, int rounds);

}  // namespace mirabex::ui::qt
