// A main window for core tests: keeps every property, global and row list, records each
// write in order as one line and every value written to each property, and raises the
// registered handlers on request. A write to a name outside the contract, or of the wrong
// kind, fails the test that made it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/ports/window_port.h"
#include "window/handler_slot.h"

namespace mirabex::ui::fakes {

// A write from the core passes set_property, which checks it against the contract before it
// reaches log_, written_ and values_. Row lists go through publish and handlers through wire, and
// both add to the same log_, so a test can compare the order of writes of different sorts. In the
// other direction the page methods raise the slots that the on_ methods filled.
class RecordingWindow final : public MainWindowPort {
public:
    // Gives each name of the contract an entry before the core writes, because value() and
    // property() treat a missing entry as a test failure. The entries go straight into values_, so
    // a new window has an empty log and no written values.
    RecordingWindow() {
        for (const PropertySpec& spec : main_window_properties()) {
            values_[std::string(spec.name)] = initial_value(spec.kind);
        }
        // The two start values of the window that are not their kind's zero.
        values_["throttle_verdict_level"] = 2;
        values_["backlight_max_level"] = 2;
    }

    // ---- what the core wrote -------------------------------------------------------------
    // One line per write, in order: "set NAME", "global NAME", "backlight", "rows NAME",
    // "handler NAME", "show", "hide", "minimize".
    const std::vector<std::string>& log() const { return log_; }
    // Forgets the lines and the values written so far; the properties keep their values.
    void clear_log() {
        // Row lists, text globals, the backlight state, the shown and minimized flags and the
        // registered handlers stay as well. A reference that written() gave out for a written name
        // is no longer valid after this.
        log_.clear();
        written_.clear();
    }

    // Every value the core wrote to `name` since the last clear_log, oldest first; a value
    // overwritten before the test looks is still there.
    const std::vector<PropertyValue>& written(std::string_view name) const {
        // The method returns a reference, so the empty answer must outlive the call. A name that
        // was never written and a misspelled name both end here, without failing the test.
        static const std::vector<PropertyValue> none;
        const auto found = written_.find(name);
        return found == written_.end() ? none : found->second;
    }
    // Copies out the text values of one property and skips values of other kinds. After writes of
    // "A" and then "B" it gives {"A", "B"}, while text() gives just "B".
    std::vector<std::string> texts_written(std::string_view name) const {
        std::vector<std::string> texts;
        for (const PropertyValue& value : written(name)) {
            if (const auto* text = std::get_if<std::string>(&value)) texts.push_back(*text);
        }
        return texts;
    }

    // T must be the exact type the property holds: bool, int, double, std::string or
    // MetricCardData. Nothing is converted, and std::get throws std::bad_variant_access for
    // another type. The reference points into values_, so a later write to the same name shows
    // through it; copy the value to compare before and after.
    template <typename T>
    const T& value(std::string_view name) const {
        const auto found = values_.find(std::string(name));
        if (found == values_.end()) {
            ADD_FAILURE() << "no property " << name;
            // ADD_FAILURE does not stop the test, so a reference still has to be returned. The
            // static object, one for each T, stays valid after the call.
            static const T empty{};
            return empty;
        }
        return std::get<T>(found->second);
    }
    const std::string& text(std::string_view name) const { return value<std::string>(name); }
    // Throws std::out_of_range for a global that was not written yet; has_text_global answers that
    // question without throwing.
    const std::string& text_global(std::string_view name) const { return text_globals_.at(std::string(name)); }
    bool has_text_global(std::string_view name) const { return text_globals_.count(std::string(name)) != 0; }
    const BacklightGlobal& backlight_global() const { return backlight_; }

    // Each list holds the last rows the core published, in full. Tests read them directly; the log
    // tells only that a list was replaced, not what was in it.
    std::vector<NavItem> nav_items;
    std::vector<PageSection> page_sections;
    std::vector<DiagnosticRowItem> hardware_rows;
    std::vector<MetricCardData> metric_curves;
    std::vector<HealthAlertItem> health_alerts;
    std::vector<CoreLoadRow> core_rows;
    std::vector<MetricCardData> thermal_chart;
    std::vector<CompatibilityRowItem> compatibility_rows;
    bool shown = false;
    // Minimised, as the desktop shows it: still in its window list; showing it restores it.
    bool minimized = false;

    // ---- what the pages do ---------------------------------------------------------------
    // A page writing a property (as QML does), without a log line.
    void user_sets(std::string_view name, PropertyValue value) { values_[std::string(name)] = std::move(value); }

    // These methods raise the slot filled by the matching on_ method, so the core must have
    // registered its handlers before a test calls them. They add no log line themselves; lines
    // that follow come from what the handler writes.
    void select_page(int index) { page_selected_.raise(index); }
    void notice_continue() { notice_continue_.raise(); }
    void health_report() { health_report_.raise(); }
    void export_profile() { export_profile_.raise(); }
    void export_thermal_csv() { export_thermal_csv_.raise(); }
    void reset_thermal_history() { reset_thermal_history_.raise(); }
    void backlight_level_requested() { backlight_level_requested_.raise(); }
    void backlight_refresh() { backlight_refresh_.raise(); }
    // The new state goes to the handler alone and the matching checked property is not touched. To
    // act as a real click on the box, a test calls user_sets on that property first and then this.
    void run_in_background_toggled(bool on) { run_in_background_toggled_.raise(on); }
    void start_with_windows_toggled(bool on) { start_with_windows_toggled_.raise(on); }
    void auto_quiet_toggled(bool on) { auto_quiet_toggled_.raise(on); }
    void hide_now() { hide_now_.raise(); }
    void copy_diagnostics() { copy_diagnostics_.raise(); }
    void reset_all() { reset_all_.raise(); }
    void undervolt_step(int delta) { undervolt_step_.raise(delta); }
    void undervolt_apply() { undervolt_apply_.raise(); }
    void undervolt_confirm() { undervolt_confirm_.raise(); }
    void undervolt_cancel() { undervolt_cancel_.raise(); }
    void close_requested() { close_requested_.raise(); }

    // ---- MainWindowPort ------------------------------------------------------------------
    void set_property(std::string_view name, PropertyValue value) override {
        // Both checks return before anything is recorded, so a refused write leaves the log, the
        // written values and the current value as they were.
        const auto kind = main_window_property_kind(name);
        if (!kind) {
            ADD_FAILURE() << "the window has no property " << name;
            return;
        }
        // An integer and a real are different kinds here: 2.0 written to page_index is refused
        // although it is a whole number.
        if (!value_has_kind(value, *kind)) {
            ADD_FAILURE() << "property " << name << " written with a value of another kind";
            return;
        }
        log_.push_back("set " + std::string(name));
        // The copy for the history comes before the move into values_; in the other order the
        // history would get a moved-from value. A write that repeats the current value is recorded
        // too, so tests can count redundant writes.
        written_[std::string(name)].push_back(value);
        values_[std::string(name)] = std::move(value);
    }
    // Returns a copy and logs nothing, so reads by the core do not disturb a test that compares
    // the log. An unknown name fails the test and gives a default PropertyValue.
    PropertyValue property(std::string_view name) const override {
        const auto found = values_.find(std::string(name));
        if (found == values_.end()) {
            ADD_FAILURE() << "the window has no property " << name;
            return PropertyValue{};
        }
        return found->second;
    }
    // Names of globals are not checked against the contract: the first write to a name creates its
    // entry, and later ones replace the text.
    void set_text_global(std::string_view name, std::string_view text) override {
        log_.push_back("global " + std::string(name));
        text_globals_[std::string(name)] = std::string(text);
    }
    // Replaces the whole state at once. The log line carries no values, so a test reads them
    // through backlight_global().
    void set_backlight_global(const BacklightGlobal& state) override {
        log_.push_back("backlight");
        backlight_ = state;
    }

    void set_nav_items(std::vector<NavItem> rows) override { publish("nav_items", nav_items, std::move(rows)); }
    void set_page_sections(std::vector<PageSection> rows) override { publish("page_sections", page_sections, std::move(rows)); }
    void set_hardware_rows(std::vector<DiagnosticRowItem> rows) override { publish("hardware_rows", hardware_rows, std::move(rows)); }
    void set_metric_curves(std::vector<MetricCardData> rows) override { publish("metric_curves", metric_curves, std::move(rows)); }
    void set_health_alerts(std::vector<HealthAlertItem> rows) override { publish("health_alerts", health_alerts, std::move(rows)); }
    void set_core_rows(std::vector<CoreLoadRow> rows) override { publish("core_rows", core_rows, std::move(rows)); }
    void set_thermal_chart(std::vector<MetricCardData> rows) override { publish("thermal_chart", thermal_chart, std::move(rows)); }
    void set_compatibility_rows(std::vector<CompatibilityRowItem> rows) override {
        publish("compatibility_rows", compatibility_rows, std::move(rows));
    }

    void on_page_selected(std::function<void(int)> h) override { wire("page_selected", page_selected_, std::move(h)); }
    void on_notice_continue(std::function<void()> h) override { wire("notice_continue", notice_continue_, std::move(h)); }
    void on_health_report(std::function<void()> h) override { wire("health_report", health_report_, std::move(h)); }
    void on_export_profile(std::function<void()> h) override { wire("export_profile", export_profile_, std::move(h)); }
    void on_export_thermal_csv(std::function<void()> h) override { wire("export_thermal_csv", export_thermal_csv_, std::move(h)); }
    void on_reset_thermal_history(std::function<void()> h) override {
        wire("reset_thermal_history", reset_thermal_history_, std::move(h));
    }
    void on_backlight_level_requested(std::function<void()> h) override {
        // The logged name is shorter than the method's: a test looks for "handler
        // backlight_level", not "handler backlight_level_requested".
        wire("backlight_level", backlight_level_requested_, std::move(h));
    }
    void on_backlight_refresh(std::function<void()> h) override { wire("backlight_refresh", backlight_refresh_, std::move(h)); }
    void on_run_in_background_toggled(std::function<void(bool)> h) override {
        wire("run_in_background_toggled", run_in_background_toggled_, std::move(h));
    }
    void on_start_with_windows_toggled(std::function<void(bool)> h) override {
        wire("start_with_windows_toggled", start_with_windows_toggled_, std::move(h));
    }
    void on_auto_quiet_toggled(std::function<void(bool)> h) override { wire("auto_quiet_toggled", auto_quiet_toggled_, std::move(h)); }
    void on_hide_now(std::function<void()> h) override { wire("hide_now", hide_now_, std::move(h)); }
    void on_copy_diagnostics(std::function<void()> h) override { wire("copy_diagnostics", copy_diagnostics_, std::move(h)); }
    void on_reset_all(std::function<void()> h) override { wire("reset_all", reset_all_, std::move(h)); }
    void on_undervolt_step(std::function<void(int)> h) override { wire("undervolt_step", undervolt_step_, std::move(h)); }
    void on_undervolt_apply(std::function<void()> h) override { wire("undervolt_apply", undervolt_apply_, std::move(h)); }
    void on_undervolt_confirm(std::function<void()> h) override { wire("undervolt_confirm", undervolt_confirm_, std::move(h)); }
    void on_undervolt_cancel(std::function<void()> h) override { wire("undervolt_cancel", undervolt_cancel_, std::move(h)); }
    void on_close_requested(std::function<void()> h) override { wire("close_requested", close_requested_, std::move(h)); }

    void show_and_raise() override {
        log_.push_back("show");
        shown = true;
        minimized = false;
    }
    // Leaves minimized alone; only show_and_raise resets it.
    void hide() override {
        log_.push_back("hide");
        shown = false;
    }
    // shown stays true, so visible() still answers true for a minimized window.
    void minimize() override {
        log_.push_back("minimize");
        minimized = true;
    }
    bool visible() const override { return shown; }

private:
    // The type of each returned value picks the variant's alternative, and value<T>() later asks
    // for that same type: 0 must stay an int and 0.0 a double. The return after the switch covers
    // a value outside the listed kinds.
    static PropertyValue initial_value(PropertyKind kind) {
        switch (kind) {
            case PropertyKind::boolean: return false;
            case PropertyKind::integer: return 0;
            case PropertyKind::real: return 0.0;
            case PropertyKind::text: return std::string();
            case PropertyKind::card: return MetricCardData{};
        }
        return false;
    }

    // Takes the rows by value and moves them in, so the previous list is replaced and never
    // appended to. An empty list clears the target and is still logged.
    template <typename Row>
    void publish(const char* name, std::vector<Row>& target, std::vector<Row> rows) {
        log_.push_back(std::string("rows ") + name);
        target = std::move(rows);
    }

    // Args is deduced from both the slot and the function, so a handler whose arguments differ
    // from the slot's does not compile. That is why the on_ methods take std::function and not a
    // free callable type.
    template <typename... Args>
    void wire(const char* name, HandlerSlot<Args...>& slot, std::function<void(Args...)> handler) {
        log_.push_back(std::string("handler ") + name);
        slot.set(std::move(handler));
    }

    // std::less<> lets find() take a string_view without building a string; operator[] still needs
    // a std::string key, hence the conversions in the writes.
    std::map<std::string, PropertyValue, std::less<>> values_;
    // An entry appears with the first accepted write to a name and goes with clear_log. Values set
    // by the constructor or by user_sets do not come here.
    std::map<std::string, std::vector<PropertyValue>, std::less<>> written_;
    std::map<std::string, std::string, std::less<>> text_globals_;
    BacklightGlobal backlight_;
    std::vector<std::string> log_;

    // The template arguments are what the page passes along: an index or step as int, a box's new
    // state as bool, nothing for a plain button.
    HandlerSlot<int> page_selected_;
    HandlerSlot<> notice_continue_;
    HandlerSlot<> health_report_;
    HandlerSlot<> export_profile_;
    HandlerSlot<> export_thermal_csv_;
    HandlerSlot<> reset_thermal_history_;
    HandlerSlot<> backlight_level_requested_;
    HandlerSlot<> backlight_refresh_;
    HandlerSlot<bool> run_in_background_toggled_;
    HandlerSlot<bool> start_with_windows_toggled_;
    HandlerSlot<bool> auto_quiet_toggled_;
    HandlerSlot<> hide_now_;
    HandlerSlot<> copy_diagnostics_;
    HandlerSlot<> reset_all_;
    HandlerSlot<int> undervolt_step_;
    HandlerSlot<> undervolt_apply_;
    HandlerSlot<> undervolt_confirm_;
    HandlerSlot<> undervolt_cancel_;
    HandlerSlot<> close_requested_;
};

}  // namespace mirabex::ui::fakes
