// What the test launcher shows on the Devices page in place of a keyboard backlight and a
// system report: the backlight as the application core publishes it after a read or a write,
// and the Plug and Play devices section.
//
//   --backlight unavailable|off|low|maximum|single|unknown|applied   (default: unavailable)
//   --devices 0|3|20|none   devices in error, or a report without the devices record (default: 3)
#pragma once

namespace mirabex::ui {
class UiTexts;
}

namespace mirabex::ui::qt {

class ShellGlobals;

inline constexpr const char* kDevicesFixtureUsage =
    "[--backlight unavailable|off|low|maximum|single|unknown|applied] [--devices 0|3|20|none]";

struct DevicesFixture {
    // unavailable: no interface answered (this machine). off, low, maximum: read back from a
    // two-level light. single: a one-level light, on. unknown: an interface that cannot read
    // its level, before any write; applied: the same after a level-1 write.
    enum class Backlight { unavailable, off, low, maximum, single, unknown, applied };
    Backlight backlight = Backlight::unavailable;
    int devices_in_error = 3;  // negative: the report has no devices record
};

// Takes the Devices page's options out of the command line. Any other argument, and an option
// with a value it does not know, stays for the launcher's own parsing to accept or refuse.
DevicesFixture take_devices_fixture_options(int& argc, char** argv);

// Publishes the backlight state and puts the devices section at entry 6 of page_sections,
// keeping the other entries.
void fill_devices_fixture(ShellGlobals& globals, const UiTexts& texts, const DevicesFixture& fixture);

}  // namespace mirabex::ui::qt
