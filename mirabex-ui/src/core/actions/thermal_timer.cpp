#include "core/actions/thermal_timer.h"

#include "core/actions/ui_controller.h"
#include "core/live/health_tick.h"
#include "core/live/thermal_chart.h"

namespace mirabex::ui::UiController {

void on_thermal_timer(ThermalTimerState& state) {
    ThermalHistory& history = *state.history;
    std::vector<SampleMessage> arrived = state.receiver.take_all();
    if (!arrived.empty()) {
        const auto now = state.now();
        for (const SampleMessage& message : arrived) history.push(message, now);
    }

    // The samples are kept even without a window; the window is only touched from its own thread.
    const std::shared_ptr<MainWindowPort> window = state.window.lock();
    if (!window || std::this_thread::get_id() != state.interface_thread) return;

    if (!arrived.empty()) window->set_thermal_chart(thermal_chart_rows(history, *state.texts));
    evaluate_and_publish_health(*window, *state.provider, state.english, history, state.battery);
}

}  // namespace mirabex::ui::UiController
