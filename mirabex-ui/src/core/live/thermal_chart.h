// What the Thermal page draws and exports of the thermal history: its two cards with their
// minute curves, and the CSV text of every entry.
#pragma once

#include <string>
#include <vector>

#include "core/live/thermal_history.h"
#include "texts/ui_texts.h"
#include "window/ui_records.h"

namespace mirabex::ui {

enum class ThermalField { temperature, frequency };

// The temperature card, then the frequency card.
std::vector<MetricCardData> thermal_chart_rows(const ThermalHistory& history, const UiTexts& texts);

// One point per minute that has the value (the minute's mean), over the last 480 minutes before
// the newest entry, in the curves' box, y downwards; a minute without the value starts a new
// stroke; means are clamped to 0..scale. "M 0 0" when there is no point.
std::string minute_curve_path_text(const ThermalHistory& history, ThermalField field, double scale);

// "elapsed_s,temperature_c,frequency_mhz" and one line per entry, oldest first, every line
// ending with a line feed; a missing value is an empty field.
std::string thermal_csv(const ThermalHistory& history);

}  // namespace mirabex::ui
