/*
 * Takes one sample from the provider, then copies what the metrics derive from it into the window,
 * so that all the values shown in a tick come from the same sample. The window is held weakly:
 * sampling goes on without it, and only the publication is skipped.
 */
#include "core/actions/metrics_timer.h"

#include <limits>

#include "core/actions/ui_controller.h"

namespace mirabex::ui::UiController {

void on_metrics_timer(MetricsTimerState& state) {
    LiveMetrics& metrics = state.metrics;
    metrics.sample(*state.provider);

    const std::shared_ptr<MainWindowPort> window = state.window.lock();
    if (!window) return;
    const UiTexts& texts = *state.texts;

    std::vector<MetricCardData> cards = metrics.metric_cards(texts, state.lines);
    // Copied before the vector is moved away below; back() needs at least one card.
    MetricCardData power_card = cards.back();  // the Battery page shows the fourth card again
    window->set_metric_curves(std::move(cards));
    window->set_core_rows(metrics.core_rows(texts));
    const std::size_t cores = metrics.cores().size();
    // The property is an int, so a count that would not fit is written as 0 instead of being
    // narrowed.
    window->set_property("logical_core_count",
                         cores <= static_cast<std::size_t>(std::numeric_limits<int>::max()) ? static_cast<int>(cores) : 0);
    window->set_property("average_load_text", metrics.average_load_text());
    window->set_property("busiest_core_text", metrics.busiest_core_text(texts));
    window->set_property("power_card", std::move(power_card));

    PowerValues power = metrics.power_values();
    window->set_property("power_status_known", power.known);
    window->set_property("power_source_text", std::move(power.source_text));
    window->set_property("battery_percent_text", std::move(power.percent_text));
    window->set_property("power_rate_text", std::move(power.rate_text));
    window->set_property("battery_percent", power.percent);
    window->set_property("battery_charging", power.charging);
}

}  // namespace mirabex::ui::UiController
