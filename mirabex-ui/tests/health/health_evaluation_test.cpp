/*
 * Pins what evaluate_health answers for a given battery wear, series of thermal readings, battery
 * presence and mains state, in French and in English. A table row holds the inputs with the whole
 * expected answer, and check runs the evaluation and compares the verdict, its detail and cause,
 * and three alerts. The verdict needs three readings, then a mean load and a mean performance; the
 * alerts are worked out separately and can be raised without a verdict. Many cases sit exactly on
 * a threshold or a rounding step. The last test follows the alerts into the rows of the list
 * model.
 */
#include "health/health_evaluation.h"

#include <gtest/gtest.h>

#include <vector>

#include "health/row_models.h"

using namespace mirabex::ui;

namespace {

using D = std::optional<double>;
using B = std::optional<bool>;
using Rate = std::optional<std::uint32_t>;

// Builds one sample. An argument left out or given as {} stays unknown, which is not the same as 0
// or false. The rate is in milliwatts and is printed in watts: 9000 gives 9.0 W.
ThermalSample reading(D temperature, D load, D performance, Rate rate = {}, B discharging = {}) {
    ThermalSample s;
    s.temperature_c = temperature;
    s.load_percent = load;
    s.performance_percent = performance;
    s.discharge_rate_mw = rate;
    s.discharging = discharging;
    return s;
}

// Repeats one sample n times. With n = 3 the series is just long enough for a verdict, and its
// means and highest temperature are the sample's own values, so a case can put them right on a
// threshold.
std::vector<ThermalSample> same(int n, const ThermalSample& s) { return std::vector<ThermalSample>(n, s); }

// Expected part of one alert. Level 0 goes with OK, 1 with a raised alert, and 2 with both "not
// evaluable" and "not applicable", which the status text alone tells apart. The labels are
// compared in the test of titles.
struct Alert {
    int level;
    std::string status;
    std::string detail;
};

// Filled by position, so the order of the fields matters: neighbours of the same type, such as
// battery_present and ac_online or the three texts, could be swapped without a compile error. kind
// is 0 for no slowdown, 1 for a sustained slowdown and 2 for no verdict. cause is filled for kind
// 1 and empty for the other two.
struct Case {
    const char* name;
    D wear;
    std::vector<ThermalSample> readings;
    B battery_present;
    B ac_online;
    int kind;
    std::string verdict;
    std::string detail;
    std::string cause;
    Alert wear_alert, temperature_alert, charger_alert;
};

void check(const Case& c, bool english) {
    SCOPED_TRACE(c.name);
    const HealthEvaluation e = evaluate_health(english, {c.wear, c.readings, c.battery_present, c.ac_online});
    EXPECT_EQ(e.verdict_kind, c.kind);
    EXPECT_EQ(e.verdict, c.verdict);
    EXPECT_EQ(e.detail, c.detail);
    EXPECT_EQ(e.cause, c.cause);
    // A wrong count leaves check at once, so the loop below cannot index past the alerts. The
    // caller still goes on to its next case.
    ASSERT_EQ(e.alerts.size(), 3U);
    // The alerts have a fixed order, wear, temperature, charger, and are matched by index; they
    // are not sorted by level.
    const Alert* want[] = {&c.wear_alert, &c.temperature_alert, &c.charger_alert};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(e.alerts[i].level, want[i]->level) << "alert " << i;
        EXPECT_EQ(e.alerts[i].status, want[i]->status) << "alert " << i;
        EXPECT_EQ(e.alerts[i].detail, want[i]->detail) << "alert " << i;
    }
}

// Middle part of each undetermined cause, between the reason for the temperature and the one for
// the charger. It does not depend on the inputs.
const std::string kPowerLimit = "limite de puissance non lisible (aucune mesure MSR exposée par cette version)";
// Expected when the wear is missing and the battery is present or its presence is unknown. A
// battery known to be absent gives "Non applicable" instead.
const Alert kWearUnreadable{2, "Non évaluable", "capacités d'origine et actuelle illisibles"};
const Alert kWearLow{0, "OK", "usure 12.6 % (< 30 %)"};
const Alert kNoTemperature{2, "Non évaluable",
                           "aucune zone thermique ACPI lisible, et le MSR n'alimente pas ce relevé"};
// The charger can be judged just for a battery on mains. An absent battery is reported first, even
// if the mains state is unknown too. Running on battery then gives "not applicable" whether or not
// the discharging state is known. On mains, that state decides between OK, an alert and "not
// evaluable".
const Alert kChargerOk{0, "OK", "sur secteur, batterie non en décharge"};
const Alert kChargerOnBattery{2, "Non applicable", "sur batterie : non applicable"};
const Alert kChargerNoState{2, "Non évaluable", "état électrique de la batterie illisible (BatteryStatus)"};
const Alert kChargerNoMains{2, "Non évaluable", "alimentation secteur illisible"};

// Readings run from oldest to newest. A later reading without a discharging state does not cancel
// an earlier one, so the case with two readings still raises the charger alert. The newest rate
// present is shown: 9000, 11000 and 15000 give 15.0 W, and 12345 from the middle reading gives
// 12.3 W when the last one has none. Without a rate the parenthesis is dropped, but the alert
// stays.
TEST(HealthEvaluation, ThresholdsAndVerdictsInFrench) {
    // Load is fixed at 75 %, above the 50 % needed for a judgement, so performance alone decides
    // between kinds 0 and 1. discharging defaults to false here, while in reading it defaults to
    // unknown; a case that wants it unknown passes {}.
    const auto busy = [](D temperature, D performance, B discharging = false) {
        return reading(temperature, 75.0, performance, {}, discharging);
    };
    // Raw values are compared and rounding comes afterwards, hence texts that seem to contradict
    // themselves: a wear of 29.96 prints as "30.0 % (< 30 %)", and loads of 49.0, 49.8 and 50.0
    // average 49.6, print as 50 and are still too low. Wear 30, temperature 90 and load 50 count
    // as reached when equal, while performance is slow just below 80. The temperature is the
    // highest one read: 80, 90 and 85 give 90. Load and performance are means over the values
    // present: 40, none and 60 give 50.
    const Case cases[] = {
        {"no reading at all, on mains", D{}, {}, true, true, 2, "Non évaluable",
         "relevés insuffisants : 0/3 (un relevé toutes les 5 s)", "", kWearUnreadable, kNoTemperature,
         kChargerNoState},
        {"two readings: no verdict, alerts from those two", 12.6,
         {reading(91.0, 80.0, 50.0, 9000, true), reading(60.0, 80.0, 50.0, {}, {})}, true, true, 2, "Non évaluable",
         "relevés insuffisants : 2/3 (un relevé toutes les 5 s)", "", kWearLow,
         {1, "Alerte", "91.0 °C (seuil 90 °C)"},
         {1, "Alerte", "sur secteur mais batterie en décharge (9.0 W) : apport insuffisant"}},
        {"wear of exactly 30.0", 30.0, same(3, busy(50.0, 95.0)), true, true, 0, "Aucun throttling détecté",
         "charge moyenne 75 %, performance 95 % de la nominale, température 50.0 °C", "",
         {1, "Alerte", "usure 30.0 % (seuil 30 %) : remplacement à envisager"}, {0, "OK", "50.0 °C (< 90 °C)"},
         kChargerOk},
        {"wear of 29.96 stays below the threshold", 29.96, same(3, busy(50.0, 95.0)), true, true, 0,
         "Aucun throttling détecté", "charge moyenne 75 %, performance 95 % de la nominale, température 50.0 °C", "",
         {0, "OK", "usure 30.0 % (< 30 %)"}, {0, "OK", "50.0 °C (< 90 °C)"}, kChargerOk},
        {"no battery", D{}, same(3, busy(50.0, 95.0, {})), false, true, 0, "Aucun throttling détecté",
         "charge moyenne 75 %, performance 95 % de la nominale, température 50.0 °C", "",
         {2, "Non applicable", "aucune batterie détectée"}, {0, "OK", "50.0 °C (< 90 °C)"},
         {2, "Non applicable", "aucune batterie détectée"}},
        {"90.0 exactly: alert and thermal cause", 12.6,
         {busy(80.0, 60.0), busy(90.0, 60.0), busy(85.0, 60.0)}, true, true, 1, "Ralentissement soutenu détecté",
         "charge moyenne 75 %, performance 60 % de la nominale, température 90.0 °C",
         "Cause probable : thermique — 90.0 °C (seuil 90 °C)", kWearLow, {1, "Alerte", "90.0 °C (seuil 90 °C)"},
         kChargerOk},
        {"89.96 reads 90.0 but stays below", 12.6, same(3, busy(89.96, 60.0)), true, true, 1,
         "Ralentissement soutenu détecté", "charge moyenne 75 %, performance 60 % de la nominale, température 90.0 °C",
         "Cause non déterminée — température 90.0 °C sous le seuil de 90 °C ; " + kPowerLimit +
             " ; batterie non en décharge sur secteur",
         kWearLow, {0, "OK", "90.0 °C (< 90 °C)"}, kChargerOk},
        {"mean load of exactly 50.0 is judged", 12.6,
         {reading(60.0, 40.0, 70.0, {}, false), reading(60.0, 50.0, 70.0, {}, false),
          reading(60.0, 60.0, 70.0, {}, false)},
         true, true, 1, "Ralentissement soutenu détecté",
         "charge moyenne 50 %, performance 70 % de la nominale, température 60.0 °C",
         "Cause non déterminée — température 60.0 °C sous le seuil de 90 °C ; " + kPowerLimit +
             " ; batterie non en décharge sur secteur",
         kWearLow, {0, "OK", "60.0 °C (< 90 °C)"}, kChargerOk},
        {"mean load of 49.6 prints as 50 but is too low", 12.6,
         {reading(60.0, 49.0, 30.0), reading(60.0, 49.8, 30.0), reading(60.0, 50.0, 30.0)}, true, true, 2,
         "Non évaluable", "charge moyenne 50 % (< 50 %) : impossible de juger sans sollicitation", "", kWearLow,
         {0, "OK", "60.0 °C (< 90 °C)"}, kChargerNoState},
        {"performance of exactly 80.0", 12.6, same(3, busy(72.5, 80.0)), true, true, 0, "Aucun throttling détecté",
         "charge moyenne 75 %, performance 80 % de la nominale, température 72.5 °C", "", kWearLow,
         {0, "OK", "72.5 °C (< 90 °C)"}, kChargerOk},
        {"a tie rounds to the even integer", 12.6, same(3, reading(60.0, 62.5, 80.5, {}, false)), true, true, 0,
         "Aucun throttling détecté", "charge moyenne 62 %, performance 80 % de la nominale, température 60.0 °C", "",
         kWearLow, {0, "OK", "60.0 °C (< 90 °C)"}, kChargerOk},
        {"no load reported", 12.6, same(3, reading(60.0, {}, 50.0)), true, true, 2, "Non évaluable",
         "charge processeur non rapportée", "", kWearLow, {0, "OK", "60.0 °C (< 90 °C)"}, kChargerNoState},
        {"no performance reported", 12.6, same(3, reading(60.0, 90.0, {})), true, true, 2, "Non évaluable",
         "performance processeur non rapportée", "", kWearLow, {0, "OK", "60.0 °C (< 90 °C)"}, kChargerNoState},
        {"means over the values present only", 12.6,
         {reading({}, {}, 40.0), reading({}, 70.0, {}), reading(66.0, {}, 60.0, {}, false)}, true, true, 1,
         "Ralentissement soutenu détecté", "charge moyenne 70 %, performance 50 % de la nominale, température 66.0 °C",
         "Cause non déterminée — température 66.0 °C sous le seuil de 90 °C ; " + kPowerLimit +
             " ; batterie non en décharge sur secteur",
         kWearLow, {0, "OK", "66.0 °C (< 90 °C)"}, kChargerOk},
        {"on mains, the newest discharging reading has no rate: an older one gives it", 12.6,
         {busy(60.0, 50.0, false), reading(60.0, 75.0, 50.0, 12345, {}), busy(60.0, 50.0, true)}, true, true, 1,
         "Ralentissement soutenu détecté", "charge moyenne 75 %, performance 50 % de la nominale, température 60.0 °C",
         "Cause probable : chargeur insuffisant — batterie en décharge sur secteur", kWearLow,
         {0, "OK", "60.0 °C (< 90 °C)"},
         {1, "Alerte", "sur secteur mais batterie en décharge (12.3 W) : apport insuffisant"}},
        {"on mains, three different rates: the newest is shown", 12.6,
         {reading(60.0, 75.0, 95.0, 9000, true), reading(60.0, 75.0, 95.0, 11000, true),
          reading(60.0, 75.0, 95.0, 15000, true)},
         true, true, 0, "Aucun throttling détecté",
         "charge moyenne 75 %, performance 95 % de la nominale, température 60.0 °C", "", kWearLow,
         {0, "OK", "60.0 °C (< 90 °C)"},
         {1, "Alerte", "sur secteur mais batterie en décharge (15.0 W) : apport insuffisant"}},
        {"on mains, discharging without any rate", 12.6, same(3, busy(60.0, 95.0, true)), true, true, 0,
         "Aucun throttling détecté", "charge moyenne 75 %, performance 95 % de la nominale, température 60.0 °C", "",
         kWearLow, {0, "OK", "60.0 °C (< 90 °C)"},
         {1, "Alerte", "sur secteur mais batterie en décharge : apport insuffisant"}},
        {"slowdown on battery power: the charger is out of the question", 12.6, same(3, busy(70.0, 50.0, true)),
         true, false, 1, "Ralentissement soutenu détecté",
         "charge moyenne 75 %, performance 50 % de la nominale, température 70.0 °C",
         "Cause non déterminée — température 70.0 °C sous le seuil de 90 °C ; " + kPowerLimit +
             " ; sur batterie : non applicable",
         kWearLow, {0, "OK", "70.0 °C (< 90 °C)"}, kChargerOnBattery},
        {"slowdown with the mains state unreadable", 12.6, same(3, busy(70.0, 50.0, true)), true, B{}, 1,
         "Ralentissement soutenu détecté", "charge moyenne 75 %, performance 50 % de la nominale, température 70.0 °C",
         "Cause non déterminée — température 70.0 °C sous le seuil de 90 °C ; " + kPowerLimit +
             " ; alimentation secteur illisible",
         kWearLow, {0, "OK", "70.0 °C (< 90 °C)"}, kChargerNoMains},
        {"slowdown without temperature nor battery state", D{}, same(3, reading({}, 90.0, 40.0)), B{}, true, 1,
         "Ralentissement soutenu détecté",
         "charge moyenne 90 %, performance 40 % de la nominale, température non disponible",
         "Cause non déterminée — température non lisible ; " + kPowerLimit +
             " ; état électrique de la batterie non lisible",
         kWearUnreadable, kNoTemperature, kChargerNoState},
        {"slowdown without a battery", D{}, same(3, busy(70.0, 50.0, {})), false, B{}, 1,
         "Ralentissement soutenu détecté", "charge moyenne 75 %, performance 50 % de la nominale, température 70.0 °C",
         "Cause non déterminée — température 70.0 °C sous le seuil de 90 °C ; " + kPowerLimit +
             " ; aucune batterie (chargeur non applicable)",
         {2, "Non applicable", "aucune batterie détectée"}, {0, "OK", "70.0 °C (< 90 °C)"},
         {2, "Non applicable", "aucune batterie détectée"}},
        {"power status unreadable", D{}, same(3, busy(70.0, 95.0)), B{}, B{}, 0, "Aucun throttling détecté",
         "charge moyenne 75 %, performance 95 % de la nominale, température 70.0 °C", "", kWearUnreadable,
         {0, "OK", "70.0 °C (< 90 °C)"}, kChargerNoMains},
    };
    // Kind 2 comes with four different details in this table: too few readings, no load, no
    // performance, or a mean load under 50 %. The last one matters most when changing the rules: a
    // performance of 30 % without enough load must not be taken for a slowdown.
    for (const Case& c : cases) check(c, false);
}

TEST(HealthEvaluation, EnglishTextsAndTitles) {
    // English counterpart of kPowerLimit. The separator between reasons stays " ; ", with the
    // space in front, as in the French texts.
    const std::string power_limit = "power limit unreadable (no MSR measurement exposed by this version)";
    const Alert wear{0, "OK", "wear 12.6 % (< 30 %)"};
    // The third case has 95.5 °C and a battery discharging on mains at once: both alerts are
    // raised, but the cause names the thermal one, which takes precedence. It also prints a wear
    // of 31.25 as 31.2, an exact tie that goes to the even digit. In the fourth case the load is
    // exactly 50 and is judged, yet neither the temperature nor the mains state can be read, so
    // the cause stays undetermined and says so for each.
    const Case cases[] = {
        {"no reading", D{}, {}, false, false, 2, "Not evaluable", "not enough readings: 0/3 (one reading every 5 s)", "",
         {2, "Not applicable", "no battery detected"},
         {2, "Not evaluable", "no readable ACPI thermal zone, and MSR does not feed this reading"},
         {2, "Not applicable", "no battery detected"}},
        {"slowdown on battery", 12.6, same(3, reading(70.0, 75.0, 50.0, 8000, true)), true, false, 1,
         "Sustained slowdown detected", "average load 75 %, performance 50 % of nominal, temperature 70.0 °C",
         "Cause undetermined — temperature 70.0 °C below the 90 °C threshold ; " + power_limit +
             " ; on battery: not applicable",
         wear, {0, "OK", "70.0 °C (< 90 °C)"}, {2, "Not applicable", "on battery: not applicable"}},
        {"thermal slowdown on mains, charger too weak", 31.25, same(3, reading(95.5, 75.0, 50.0, 12345, true)), true,
         true, 1, "Sustained slowdown detected",
         "average load 75 %, performance 50 % of nominal, temperature 95.5 °C",
         "Probable cause: thermal — 95.5 °C (threshold 90 °C)",
         {1, "Alert", "wear 31.2 % (threshold 30 %): replacement to consider"},
         {1, "Alert", "95.5 °C (threshold 90 °C)"},
         {1, "Alert", "on AC but battery discharging (12.3 W): supply too weak"}},
        {"charger cause, mains state unknown for the reason", 12.6, same(3, reading({}, 50.0, 50.0, {}, false)), true,
         B{}, 1, "Sustained slowdown detected",
         "average load 50 %, performance 50 % of nominal, temperature not available",
         "Cause undetermined — temperature unreadable ; " + power_limit + " ; AC state unreadable", wear,
         {2, "Not evaluable", "no readable ACPI thermal zone, and MSR does not feed this reading"},
         {2, "Not evaluable", "AC state unreadable"}},
        {"low load", 12.6, same(3, reading(40.0, 10.0, 30.0, {}, false)), true, true, 2, "Not evaluable",
         "average load 10 % (< 50 %): cannot judge without workload", "", wear, {0, "OK", "40.0 °C (< 90 °C)"},
         {0, "OK", "on AC, battery not discharging"}},
    };
    for (const Case& c : cases) check(c, true);

    // Titles, rule text and alert labels are filled in even for an empty input, so they can be
    // tested without a series of readings.
    const HealthEvaluation en = evaluate_health(true, {});
    EXPECT_EQ(en.alerts_title, "ALERTS");
    EXPECT_EQ(en.throttle_title, "THROTTLING DETECTION");
    // The 15 s are three readings at the 5 s interval quoted in the "not enough readings" detail.
    // The figures in this sentence are plain text here, so a change to a threshold has to be
    // repeated in both languages, along with the cases above.
    EXPECT_EQ(en.rule_text,
              "Verdict from the latest 3 readings (15 s). Load ≥ 50 % and performance < 80 % of nominal frequency: "
              "sustained slowdown; cause named only if temperature ≥ 90 °C or battery discharging on AC.");
    // Indexing without a count check relies on the three alerts being there with no input at all.
    // Their order is the one check uses.
    EXPECT_EQ(en.alerts[0].label, "Battery heavily worn");
    EXPECT_EQ(en.alerts[1].label, "High temperature");
    EXPECT_EQ(en.alerts[2].label, "Insufficient charger");
    const HealthEvaluation fr = evaluate_health(false, {});
    EXPECT_EQ(fr.alerts_title, "ALERTES");
    EXPECT_EQ(fr.throttle_title, "DÉTECTION DU THROTTLING");
    // Same rule and same figures as the English text, so the two strings have to change together.
    EXPECT_EQ(fr.rule_text,
              "Verdict sur les 3 derniers relevés (15 s). Charge ≥ 50 % et performance < 80 % de la fréquence "
              "nominale : ralentissement soutenu ; cause nommée seulement si température ≥ 90 °C ou batterie en "
              "décharge sur secteur.");
    EXPECT_EQ(fr.alerts[0].label, "Batterie très usée");
    EXPECT_EQ(fr.alerts[1].label, "Température élevée");
    EXPECT_EQ(fr.alerts[2].label, "Chargeur insuffisant");
}

TEST(HealthAlertItems, OneRowPerAlertInOrder) {
    // With no reading, a battery present and mains off, the wear and charger alerts share level 2
    // but differ in status. The rows below therefore show that the status text is carried over and
    // not derived from the level.
    const HealthEvaluation e = evaluate_health(false, {D{}, {}, true, false});
    const auto rows = make_health_alerts_model(e.alerts);
    // Stops the test on a wrong count, since the rows are indexed right after.
    ASSERT_EQ(rows.size(), 3U);
    // The item takes label, detail, status and level. Detail comes before status, the reverse of
    // Alert above, and as both are texts a swap would still compile.
    EXPECT_EQ(rows[0], (HealthAlertItem{"Batterie très usée", "capacités d'origine et actuelle illisibles",
                                        "Non évaluable", 2}));
    // Comparing the last row as well as the first catches a model that reverses the alerts.
    EXPECT_EQ(rows[2], (HealthAlertItem{"Chargeur insuffisant", "sur batterie : non applicable", "Non applicable", 2}));
}

}  // namespace
