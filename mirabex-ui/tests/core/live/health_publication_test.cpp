/*
 * Checks how a thermal history, a battery health value and a fresh power status become a verdict,
 * a cause and a list of alerts, and how these reach the window. Two tests call the evaluation
 * alone and compare its texts. The last goes through evaluate_and_publish_health, where a
 * recording window logs the order of writes. The history must be filled before the call, and the
 * scripted provider supplies just the power status.
 */
#include "core/live/health_publication.h"

#include <gtest/gtest.h>

#include "core/live/health_tick.h"
#include "support/recording_window.h"
#include "support/scripted_provider.h"

using namespace mirabex;
using namespace mirabex::ui;
using namespace std::chrono_literals;

namespace {

// Load and discharge rate are fixed so that the expected texts can rely on them: 80 % average
// load, and 15000 mW shown as 15.0 W.
ThermalSample busy(double temperature, double performance, bool discharging) {
    return {.temperature_c = temperature,
            .load_percent = 80.0,
            .performance_percent = performance,
            .discharge_rate_mw = 15000,
            .discharging = discharging};
}

TEST(HealthPublication, JudgesTheNewestThreeReadingsWithThePowerStatusOfNow) {
    const auto start = ThermalHistory::Clock::time_point{} + 1h;
    ThermalHistory history(start);
    // The two oldest would make a thermal slowdown; only the newest three count.
    history.push(busy(99.0, 20.0, false), start);
    history.push(busy(98.0, 20.0, false), start + 5s);
    history.push(busy(70.0, 60.0, false), start + 10s);
    history.push(busy(71.0, 60.0, false), start + 15s);
    // Just this reading is discharging. With a power status that reports AC, it leads to the
    // insufficient charger cause rather than a thermal one.
    history.push(busy(72.0, 60.0, true), start + 20s);

    fakes::ScriptedProvider provider;
    provider.power.push_back(hal::PowerStatus{true, true, 55});
    // The first argument picks the language: true gives the English texts, false the French ones.
    const HealthEvaluation e =
        evaluate_health_now(true, history, hal::BatteryHealth{57000, 45600, 100}, provider);
    // Battery health is passed in, so the evaluation asks the provider for the power status once
    // and for nothing else.
    EXPECT_EQ(provider.calls(), (std::vector<std::string>{"power"}));
    EXPECT_EQ(e.verdict_kind, 1);
    // Performance is 60 % because the two readings at 20 % are left out. The temperature is 72.0,
    // the last and highest of the three, not their mean of 71.0.
    EXPECT_EQ(e.detail, "average load 80 %, performance 60 % of nominal, temperature 72.0 °C");
    EXPECT_EQ(e.cause, "Probable cause: insufficient charger — battery discharging on AC");
    // Wear is the lost share of the design capacity: (57000 - 45600) / 57000 = 20.0 %, under the
    // 30 % threshold.
    EXPECT_EQ(e.alerts[0].detail, "wear 20.0 % (< 30 %)");
    EXPECT_EQ(e.alerts[2].detail, "on AC but battery discharging (15.0 W): supply too weak");
}

TEST(HealthPublication, AFailedPowerReadLeavesBothFlagsUnknown) {
    ThermalHistory history(ThermalHistory::Clock::time_point{});
    fakes::ScriptedProvider provider;  // nothing scripted: the read fails
    const HealthEvaluation e = evaluate_health_now(false, history, std::nullopt, provider);
    EXPECT_EQ(e.detail, "relevés insuffisants : 0/3 (un relevé toutes les 5 s)");
    EXPECT_EQ(e.alerts[0].detail, "capacités d'origine et actuelle illisibles");
    EXPECT_EQ(e.alerts[2].detail, "alimentation secteur illisible");
}

TEST(HealthPublication, WritesTheTextsThenTheRowsThroughTheTick) {
    const auto start = ThermalHistory::Clock::time_point{};
    ThermalHistory history(start);
    // Three readings, at 0, 5 and 10 s, are just enough for a verdict; with fewer the detail says
    // the readings are insufficient.
    for (int i = 0; i < 3; ++i) history.push(busy(91.0, 50.0, false), start + i * 5s);
    fakes::RecordingWindow window;
    fakes::ScriptedProvider provider;
    provider.power.push_back(hal::PowerStatus{false, true, 40});

    evaluate_and_publish_health(window, provider, false, history, hal::BatteryHealth{50000, 30000, 4});

    // The whole log is compared, so an extra, missing or reordered write fails the test. The alert
    // rows come after all the texts.
    EXPECT_EQ(window.log(), (std::vector<std::string>{"set health_alerts_title", "set throttle_title",
                                                      "set throttle_rule_text", "set throttle_verdict",
                                                      "set throttle_detail", "set throttle_cause",
                                                      "set throttle_verdict_level", "rows health_alerts"}));
    EXPECT_EQ(window.text("health_alerts_title"), "ALERTES");
    EXPECT_EQ(window.text("throttle_title"), "DÉTECTION DU THROTTLING");
    EXPECT_EQ(window.text("throttle_verdict"), "Ralentissement soutenu détecté");
    EXPECT_EQ(window.text("throttle_detail"),
              "charge moyenne 80 %, performance 50 % de la nominale, température 91.0 °C");
    EXPECT_EQ(window.text("throttle_cause"), "Cause probable : thermique — 91.0 °C (seuil 90 °C)");
    EXPECT_EQ(window.value<int>("throttle_verdict_level"), 1);
    // Wear is (50000 - 30000) / 50000 = 40.0 %, past the threshold. On battery the charger alert
    // does not apply and gets level 2, although the two real alerts have level 1.
    EXPECT_EQ(window.health_alerts,
              (std::vector<HealthAlertItem>{
                  {"Batterie très usée", "usure 40.0 % (seuil 30 %) : remplacement à envisager", "Alerte", 1},
                  {"Température élevée", "91.0 °C (seuil 90 °C)", "Alerte", 1},
                  {"Chargeur insuffisant", "sur batterie : non applicable", "Non applicable", 2}}));
}

}  // namespace
