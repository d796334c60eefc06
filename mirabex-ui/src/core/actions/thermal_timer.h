// The one-second thermal update: the samples that arrived go into the history, the thermal
// cards are redrawn when there were any, and the health verdicts are published. Its tick,
// UiController::on_thermal_timer, is declared with every other handler in
// core/actions/ui_controller.h.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "core/live/sample_channel.h"
#include "core/live/thermal_history.h"
#include "core/ports/window_port.h"
#include "mirabex/hal/provider.h"
#include "mirabex/hal/system_report.h"
#include "texts/ui_texts.h"

namespace mirabex::ui {

// Everything the update keeps; the thermal timer owns it, and with it the channel's receiving
// end: dropping the state ends the sampling thread.
struct ThermalTimerState {
    SampleReceiver receiver;
    std::shared_ptr<ThermalHistory> history;  // shared with the thermal reset and the CSV export
    std::weak_ptr<MainWindowPort> window;
    std::thread::id interface_thread = std::this_thread::get_id();
    const UiTexts* texts = nullptr;
    bool english = false;
    std::optional<hal::BatteryHealth> battery;  // from the start-up system report
    std::shared_ptr<hal::HardwareProvider> provider;  // the power status of the health verdicts
    std::function<ThermalHistory::Clock::time_point()> now = [] { return ThermalHistory::Clock::now(); };
};

}  // namespace mirabex::ui
