/*
 * Compares the inputs with fixed thresholds and returns texts ready for display. evaluate_health
 * picks the language, lets judge_throttling fill in the verdict, detail and cause, then adds the
 * wear, temperature and charger alerts. Missing values lead to a separate "not evaluable" outcome,
 * so an absent reading is not taken for a good one. The charger logic needs the readings ordered
 * oldest first, because it searches them from the back. Nothing is kept between calls.
 */
#include "health/health_evaluation.h"

#include <algorithm>

#include "health/health_texts.h"
#include "health/text_fill.h"

namespace mirabex::ui {

namespace {

// The thresholds are compared with unrounded values. Wear and temperature alert at or above their
// limit, so a wear of exactly 30 alerts; a load of exactly 50 is judged and a performance of
// exactly 80 counts as no throttling.
constexpr double kWearThreshold = 30.0;
constexpr double kTemperatureThreshold = 90.0;
constexpr double kLoadThreshold = 50.0;
constexpr double kPerformanceThreshold = 80.0;
constexpr std::size_t kReadingsNeeded = 3;

// These values go straight into HealthAlert::level, whose meanings are fixed in the header, so
// renumbering them changes what readers of that field see.
enum Level : std::int32_t { ok = 0, alert = 1, not_judged = 2 };

// Averages one optional field, skipping readings that lack it instead of counting them as zero:
// 60, none and 40 give 100 / 2 = 50. The result is empty when no reading has the field, which also
// avoids dividing by zero.
template <class Field>
std::optional<double> mean_of(std::span<const ThermalSample> readings, Field field) {
    double sum = 0;
    int count = 0;
    for (const ThermalSample& reading : readings) {
        if (const auto& value = reading.*field) {
            sum += *value;
            ++count;
        }
    }
    if (count == 0) return std::nullopt;
    return sum / count;
}

// Takes the peak, not the mean, so one hot reading in the window is enough to raise the
// temperature alert.
std::optional<double> highest_temperature(std::span<const ThermalSample> readings) {
    std::optional<double> highest;
    for (const ThermalSample& reading : readings) {
        if (reading.temperature_c && (!highest || *reading.temperature_c > *highest)) highest = reading.temperature_c;
    }
    return highest;
}

// The newest reading that knows whether the battery discharges decides.
std::optional<bool> newest_discharging(std::span<const ThermalSample> readings) {
    // This tests whether the flag is present, not whether it is true: a newest reading that holds
    // false ends the search with false.
    for (auto it = readings.rbegin(); it != readings.rend(); ++it) {
        if (it->discharging) return it->discharging;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> newest_discharge_rate(std::span<const ThermalSample> readings) {
    for (auto it = readings.rbegin(); it != readings.rend(); ++it) {
        if (it->discharge_rate_mw) return it->discharge_rate_mw;
    }
    return std::nullopt;
}

std::string one_decimal(std::string_view text, double value) { return fill_all(text, "{:.1}", fixed(value, 1)); }

HealthAlert make_alert(std::string_view label, Level level, std::string_view status, std::string detail) {
    return HealthAlert(std::string(label), level, std::string(status), std::move(detail));
}

// A wear value decides on its own, without a look at battery_present. Comparing that optional with
// false matches only a known absence; an unknown presence falls through to the unreadable text.
HealthAlert wear_alert(const HealthTexts& t, const HealthInputs& in) {
    if (in.wear_percent) {
        if (*in.wear_percent >= kWearThreshold) {
            return make_alert(t.wear_label, alert, t.status_alert, one_decimal(t.wear_high, *in.wear_percent));
        }
        return make_alert(t.wear_label, ok, t.status_ok, one_decimal(t.wear_normal, *in.wear_percent));
    }
    if (in.battery_present == false) {
        return make_alert(t.wear_label, not_judged, t.status_not_applicable, std::string(t.wear_no_battery));
    }
    return make_alert(t.wear_label, not_judged, t.status_not_evaluable, std::string(t.wear_unreadable));
}

HealthAlert temperature_alert(const HealthTexts& t, std::optional<double> temperature) {
    if (!temperature) {
        return make_alert(t.temperature_label, not_judged, t.status_not_evaluable, std::string(t.temperature_missing));
    }
    if (*temperature >= kTemperatureThreshold) {
        return make_alert(t.temperature_label, alert, t.status_alert, one_decimal(t.temperature_high, *temperature));
    }
    return make_alert(t.temperature_label, ok, t.status_ok, one_decimal(t.temperature_normal, *temperature));
}

// The order of the checks matters. No battery or no mains makes the question not applicable, and
// an unknown mains or discharge state makes it not evaluable. Past those checks, a discharging
// battery means one that drains while the mains are on, which raises the alert.
HealthAlert charger_alert(const HealthTexts& t, const HealthInputs& in) {
    const auto not_applicable = [&](std::string_view detail) {
        return make_alert(t.charger_label, not_judged, t.status_not_applicable, std::string(detail));
    };
    if (in.battery_present == false) return not_applicable(t.charger_no_battery);
    if (in.ac_online == false) return not_applicable(t.charger_on_battery);
    if (!in.ac_online) {
        return make_alert(t.charger_label, not_judged, t.status_not_evaluable, std::string(t.charger_mains_missing));
    }
    const auto discharging = newest_discharging(in.readings);
    if (!discharging) {
        return make_alert(t.charger_label, not_judged, t.status_not_evaluable, std::string(t.charger_state_missing));
    }
    if (!*discharging) return make_alert(t.charger_label, ok, t.status_ok, std::string(t.charger_ok));
    // The rate only enriches the text; the alert is raised without it too. It is held in
    // milliwatts, so 12500 is shown as 12.5.
    const auto rate = newest_discharge_rate(in.readings);
    std::string detail = rate ? one_decimal(t.charger_weak_rate, *rate / 1000.0) : std::string(t.charger_weak);
    return make_alert(t.charger_label, alert, t.status_alert, std::move(detail));
}

// Why no cause could be named for the charger. The texts about discharging "on AC" only fit
// when the mains are on; on battery or with an unknown mains state the charger says so.
std::string_view charger_reason(const HealthTexts& t, const HealthInputs& in) {
    if (in.battery_present == false) return t.reason_no_battery;
    if (in.ac_online == false) return t.charger_on_battery;
    if (!in.ac_online) return t.charger_mains_missing;
    const auto discharging = newest_discharging(in.readings);
    if (!discharging) return t.reason_state_missing;
    return *discharging ? t.cause_charger : t.reason_not_discharging;
}

// Heat is tested first, so it is the cause named even if the battery also discharges on mains.
// When neither applies, the text lists the reasons instead: a peak of 72 with mains on and no
// discharge joins the cool, power limit and not-discharging reasons.
std::string slowdown_cause(const HealthTexts& t, const HealthInputs& in, std::optional<double> temperature) {
    if (temperature && *temperature >= kTemperatureThreshold) return one_decimal(t.cause_thermal, *temperature);
    if (in.ac_online == true && newest_discharging(in.readings) == true) return std::string(t.cause_charger);
    const std::string temperature_reason =
        temperature ? one_decimal(t.reason_cool, *temperature) : std::string(t.reason_no_temperature);
    std::string reasons = temperature_reason;
    reasons += " ; ";
    reasons += t.reason_power_limit;
    reasons += " ; ";
    reasons += charger_reason(t, in);
    return fill_all(t.cause_undetermined, "{}", reasons);
}

// The early returns leave the cause empty, and their order decides which reason is shown when
// several apply. Low load is not judged, because a processor with little to do can run slowly
// without being held back.
void judge_throttling(const HealthTexts& t, const HealthInputs& in, HealthEvaluation& out) {
    const auto not_evaluable = [&](std::string detail) {
        out.verdict = std::string(t.verdict_not_evaluable);
        out.detail = std::move(detail);
        out.verdict_kind = 2;
    };
    const std::size_t n = in.readings.size();
    if (n < kReadingsNeeded) return not_evaluable(fill_all(t.few_readings, "{}", std::to_string(n)));
    const auto load = mean_of(in.readings, &ThermalSample::load_percent);
    if (!load) return not_evaluable(std::string(t.no_load));
    const auto performance = mean_of(in.readings, &ThermalSample::performance_percent);
    if (!performance) return not_evaluable(std::string(t.no_performance));
    const auto temperature = highest_temperature(in.readings);
    const std::string temperature_text =
        temperature ? fixed(*temperature, 1) + " °C" : std::string(t.temperature_none);
    if (*load < kLoadThreshold) return not_evaluable(fill_all(t.low_load, "{:.0}", fixed(*load, 0)));

    // Load and performance share the same placeholder, so the order of these entries decides which
    // figure lands where.
    out.detail = fill_in_order(t.throttle_detail, {{"{:.0}", fixed(*load, 0)},
                                                   {"{:.0}", fixed(*performance, 0)},
                                                   {"{}", temperature_text}});
    if (*performance >= kPerformanceThreshold) {
        out.verdict = std::string(t.verdict_none);
        out.verdict_kind = 0;
        return;
    }
    // Reached, for example, with a mean load of 75 and a mean performance of 62. Only this path
    // looks for a cause.
    out.verdict = std::string(t.verdict_slowdown);
    out.verdict_kind = 1;
    out.cause = slowdown_cause(t, in, temperature);
}

}  // namespace

HealthEvaluation evaluate_health(bool english, const HealthInputs& inputs) {
    const HealthTexts& t = HealthTexts::select(english);
    HealthEvaluation out;
    out.alerts_title = std::string(t.alerts_title);
    out.throttle_title = std::string(t.throttle_title);
    out.rule_text = std::string(t.rule_text);
    judge_throttling(t, inputs, out);
    out.alerts.reserve(3);
    out.alerts.push_back(wear_alert(t, inputs));
    out.alerts.push_back(temperature_alert(t, highest_temperature(inputs.readings)));
    out.alerts.push_back(charger_alert(t, inputs));
    return out;
}

}  // namespace mirabex::ui
