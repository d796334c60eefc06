// Inside the service a request goes straight to the backlight script, which then runs with the
// service's rights; trying the service's own pipe first would only find it busy. Whatever the
// script started is ended with it.
#include "service/service_backlight.h"

#include "service/descendants.h"

namespace mirabex::cli {

BacklightActions service_backlight_actions(const hal::ProgramOptions& script) {
    hal::BacklightOptions options;
    options.script = script;
    return {
        [options] {
            auto outcome = hal::keyboard_backlight_via_script("read", 0, options);
            end_adopted_descendants();
            return outcome;
        },
        [options](std::uint8_t level) {
            auto outcome = hal::keyboard_backlight_via_script("write", hal::clamp_backlight_level(level), options);
            end_adopted_descendants();
            return outcome;
        },
    };
}

hal::ProgramOptions service_script_options(hal::StopSignal stop) {
    hal::ProgramOptions script{.timeout = hal::kBacklightScriptTimeout};
    script.stop = stop;
    return script;
}

}  // namespace mirabex::cli
