// The one-second live-metrics update: the readings, then the live cards, the per-core rows, the
// load texts and the power values written into the window. Its tick,
// UiController::on_metrics_timer, is declared with every other handler in
// core/actions/ui_controller.h.
#pragma once

#include <memory>

#include "core/live/live_metrics.h"
#include "core/ports/window_port.h"
#include "mirabex/hal/provider.h"
#include "texts/ui_texts.h"

namespace mirabex::ui {

// Everything the update keeps; the metrics timer owns it alone.
struct MetricsTimerState {
    LiveMetrics metrics;
    MetricCardLines lines;
    std::weak_ptr<MainWindowPort> window;
    const UiTexts* texts = nullptr;
    std::shared_ptr<hal::HardwareProvider> provider;
};

}  // namespace mirabex::ui
