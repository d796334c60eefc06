// The main window's contract: every property the application core writes and the pages read,
// and every callback the pages raise, each with exactly one handler.
//
// QML reaches it as the singleton `MainWindow` of `Mirabex.Globals`. A QObject cannot hold a
// property and a method of the same name, so the callback of the backlight level button is
// `backlight_level_requested` beside the int property `backlight_level`.
#pragma once

#include <QAbstractItemModel>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

#include "qt/record_list_model.h"
#include "qt/records_qt.h"
#include "window/handler_slot.h"
#include "window/ui_records.h"

namespace mirabex::ui::qt {

// State flows down and requests flow up. A property write stores the value and emits its signal,
// which makes the QML bindings that read it evaluate again; row lists go down through the set_
// methods into their models. A page's call goes up through an invokable method to the handler
// registered for it, and changes nothing here by itself. A new scalar property therefore needs
// three matching pieces (declaration, signal, member), and a new callback needs three others
// (registration, invokable method, slot).
class MainWindow final : public QObject {
    Q_OBJECT
    // Properties: MEMBER writes (from QML and through setProperty) store and notify only when the value differs.
    Q_PROPERTY(int page_index MEMBER page_index_ NOTIFY page_index_changed)
    Q_PROPERTY(bool notice_acknowledged MEMBER notice_acknowledged_ NOTIFY notice_acknowledged_changed)
    Q_PROPERTY(bool read_only MEMBER read_only_ NOTIFY read_only_changed)
    // The size of the page area, computed by the window's own layout and only read: neither the
    // core nor a page can write it.
    Q_PROPERTY(qreal page_area_width READ page_area_width NOTIFY page_area_width_changed)
    Q_PROPERTY(qreal page_area_height READ page_area_height NOTIFY page_area_height_changed)
    Q_PROPERTY(QString manufacturer_value MEMBER manufacturer_value_ NOTIFY manufacturer_value_changed)
    Q_PROPERTY(QString mtm_value MEMBER mtm_value_ NOTIFY mtm_value_changed)
    Q_PROPERTY(QString product_name_value MEMBER product_name_value_ NOTIFY product_name_value_changed)
    Q_PROPERTY(QString bios_version_value MEMBER bios_version_value_ NOTIFY bios_version_value_changed)
    Q_PROPERTY(QString bios_date_value MEMBER bios_date_value_ NOTIFY bios_date_value_changed)
    Q_PROPERTY(QString manufacturer_source MEMBER manufacturer_source_ NOTIFY manufacturer_source_changed)
    Q_PROPERTY(QString mtm_source MEMBER mtm_source_ NOTIFY mtm_source_changed)
    Q_PROPERTY(QString product_name_source MEMBER product_name_source_ NOTIFY product_name_source_changed)
    Q_PROPERTY(QString bios_version_source MEMBER bios_version_source_ NOTIFY bios_version_source_changed)
    Q_PROPERTY(QString bios_date_source MEMBER bios_date_source_ NOTIFY bios_date_source_changed)
    Q_PROPERTY(QString machine_profile_value MEMBER machine_profile_value_ NOTIFY machine_profile_value_changed)
    Q_PROPERTY(QString data_source_value MEMBER data_source_value_ NOTIFY data_source_value_changed)
    Q_PROPERTY(QString system_extra_text MEMBER system_extra_text_ NOTIFY system_extra_text_changed)
    Q_PROPERTY(QString health_report_label MEMBER health_report_label_ NOTIFY health_report_label_changed)
    Q_PROPERTY(QString health_report_status MEMBER health_report_status_ NOTIFY health_report_status_changed)
    Q_PROPERTY(QString export_profile_label MEMBER export_profile_label_ NOTIFY export_profile_label_changed)
    Q_PROPERTY(QString export_profile_status MEMBER export_profile_status_ NOTIFY export_profile_status_changed)
    Q_PROPERTY(QString health_alerts_title MEMBER health_alerts_title_ NOTIFY health_alerts_title_changed)
    Q_PROPERTY(int logical_core_count MEMBER logical_core_count_ NOTIFY logical_core_count_changed)
    Q_PROPERTY(QString average_load_text MEMBER average_load_text_ NOTIFY average_load_text_changed)
    Q_PROPERTY(QString busiest_core_text MEMBER busiest_core_text_ NOTIFY busiest_core_text_changed)
    Q_PROPERTY(QString thermal_note MEMBER thermal_note_ NOTIFY thermal_note_changed)
    Q_PROPERTY(QString thermal_status MEMBER thermal_status_ NOTIFY thermal_status_changed)
    Q_PROPERTY(QString export_csv_label MEMBER export_csv_label_ NOTIFY export_csv_label_changed)
    Q_PROPERTY(QString thermal_reset_label MEMBER thermal_reset_label_ NOTIFY thermal_reset_label_changed)
    Q_PROPERTY(QString throttle_title MEMBER throttle_title_ NOTIFY throttle_title_changed)
    Q_PROPERTY(QString throttle_rule_text MEMBER throttle_rule_text_ NOTIFY throttle_rule_text_changed)
    Q_PROPERTY(QString throttle_verdict MEMBER throttle_verdict_ NOTIFY throttle_verdict_changed)
    Q_PROPERTY(QString throttle_detail MEMBER throttle_detail_ NOTIFY throttle_detail_changed)
    Q_PROPERTY(QString throttle_cause MEMBER throttle_cause_ NOTIFY throttle_cause_changed)
    Q_PROPERTY(int throttle_verdict_level MEMBER throttle_verdict_level_ NOTIFY throttle_verdict_level_changed)
    Q_PROPERTY(bool power_status_known MEMBER power_status_known_ NOTIFY power_status_known_changed)
    Q_PROPERTY(bool battery_charging MEMBER battery_charging_ NOTIFY battery_charging_changed)
    Q_PROPERTY(float battery_percent MEMBER battery_percent_ NOTIFY battery_percent_changed)
    Q_PROPERTY(QString battery_percent_text MEMBER battery_percent_text_ NOTIFY battery_percent_text_changed)
    Q_PROPERTY(QString power_source_text MEMBER power_source_text_ NOTIFY power_source_text_changed)
    Q_PROPERTY(QString power_rate_text MEMBER power_rate_text_ NOTIFY power_rate_text_changed)
    Q_PROPERTY(MetricCardData power_card MEMBER power_card_ NOTIFY power_card_changed)
    Q_PROPERTY(bool backlight_available MEMBER backlight_available_ NOTIFY backlight_available_changed)
    Q_PROPERTY(QString backlight_status MEMBER backlight_status_ NOTIFY backlight_status_changed)
    Q_PROPERTY(bool backlight_known MEMBER backlight_known_ NOTIFY backlight_known_changed)
    Q_PROPERTY(int backlight_level MEMBER backlight_level_ NOTIFY backlight_level_changed)
    Q_PROPERTY(int backlight_max_level MEMBER backlight_max_level_ NOTIFY backlight_max_level_changed)
    Q_PROPERTY(QString backlight_source MEMBER backlight_source_ NOTIFY backlight_source_changed)
    Q_PROPERTY(QString backlight_level_text MEMBER backlight_level_text_ NOTIFY backlight_level_text_changed)
    Q_PROPERTY(QString backlight_action_text MEMBER backlight_action_text_ NOTIFY backlight_action_text_changed)
    Q_PROPERTY(bool run_in_background_checked MEMBER run_in_background_checked_ NOTIFY run_in_background_checked_changed)
    Q_PROPERTY(bool start_with_windows_checked MEMBER start_with_windows_checked_ NOTIFY start_with_windows_checked_changed)
    Q_PROPERTY(bool auto_quiet_checked MEMBER auto_quiet_checked_ NOTIFY auto_quiet_checked_changed)
    Q_PROPERTY(QString settings_title MEMBER settings_title_ NOTIFY settings_title_changed)
    Q_PROPERTY(QString run_in_background_label MEMBER run_in_background_label_ NOTIFY run_in_background_label_changed)
    Q_PROPERTY(QString start_with_windows_label MEMBER start_with_windows_label_ NOTIFY start_with_windows_label_changed)
    Q_PROPERTY(QString auto_quiet_label MEMBER auto_quiet_label_ NOTIFY auto_quiet_label_changed)
    Q_PROPERTY(QString background_note MEMBER background_note_ NOTIFY background_note_changed)
    Q_PROPERTY(QString hide_now_label MEMBER hide_now_label_ NOTIFY hide_now_label_changed)
    Q_PROPERTY(QString read_only_note MEMBER read_only_note_ NOTIFY read_only_note_changed)
    Q_PROPERTY(QString compatibility_title MEMBER compatibility_title_ NOTIFY compatibility_title_changed)
    Q_PROPERTY(QString compatibility_note MEMBER compatibility_note_ NOTIFY compatibility_note_changed)
    Q_PROPERTY(QString compatibility_status MEMBER compatibility_status_ NOTIFY compatibility_status_changed)
    Q_PROPERTY(QString reset_all_label MEMBER reset_all_label_ NOTIFY reset_all_label_changed)
    Q_PROPERTY(QString reset_all_status MEMBER reset_all_status_ NOTIFY reset_all_status_changed)
    Q_PROPERTY(QString journal_note MEMBER journal_note_ NOTIFY journal_note_changed)
    Q_PROPERTY(QString copy_diagnostics_label MEMBER copy_diagnostics_label_ NOTIFY copy_diagnostics_label_changed)
    Q_PROPERTY(QString copy_diagnostics_status MEMBER copy_diagnostics_status_ NOTIFY copy_diagnostics_status_changed)
    Q_PROPERTY(QString undervolt_title MEMBER undervolt_title_ NOTIFY undervolt_title_changed)
    Q_PROPERTY(QString undervolt_note MEMBER undervolt_note_ NOTIFY undervolt_note_changed)
    Q_PROPERTY(QString undervolt_warning MEMBER undervolt_warning_ NOTIFY undervolt_warning_changed)
    Q_PROPERTY(QString undervolt_minus_label MEMBER undervolt_minus_label_ NOTIFY undervolt_minus_label_changed)
    Q_PROPERTY(QString undervolt_plus_label MEMBER undervolt_plus_label_ NOTIFY undervolt_plus_label_changed)
    Q_PROPERTY(QString undervolt_apply_label MEMBER undervolt_apply_label_ NOTIFY undervolt_apply_label_changed)
    Q_PROPERTY(QString undervolt_confirm_label MEMBER undervolt_confirm_label_ NOTIFY undervolt_confirm_label_changed)
    Q_PROPERTY(QString undervolt_cancel_label MEMBER undervolt_cancel_label_ NOTIFY undervolt_cancel_label_changed)
    Q_PROPERTY(bool undervolt_write_enabled MEMBER undervolt_write_enabled_ NOTIFY undervolt_write_enabled_changed)
    Q_PROPERTY(bool undervolt_confirm_visible MEMBER undervolt_confirm_visible_ NOTIFY undervolt_confirm_visible_changed)
    Q_PROPERTY(int undervolt_offset_mv MEMBER undervolt_offset_mv_ NOTIFY undervolt_offset_mv_changed)
    Q_PROPERTY(QString undervolt_status MEMBER undervolt_status_ NOTIFY undervolt_status_changed)

    // Row models: one object per property for the whole run; a publication replaces all rows.
    Q_PROPERTY(QAbstractItemModel* nav_items READ nav_items CONSTANT)
    Q_PROPERTY(QAbstractItemModel* page_sections READ page_sections CONSTANT)
    Q_PROPERTY(QAbstractItemModel* hardware_rows READ hardware_rows CONSTANT)
    Q_PROPERTY(QAbstractItemModel* metric_curves READ metric_curves CONSTANT)
    Q_PROPERTY(QAbstractItemModel* health_alerts READ health_alerts CONSTANT)
    Q_PROPERTY(QAbstractItemModel* core_rows READ core_rows CONSTANT)
    Q_PROPERTY(QAbstractItemModel* thermal_chart READ thermal_chart CONSTANT)
    Q_PROPERTY(QAbstractItemModel* compatibility_rows READ compatibility_rows CONSTANT)

public:
    // Nothing is published or registered at this point: pages loaded now see the default values
    // below and empty texts, and a callback raised now has no handler to run. A parent, when
    // given, deletes this object, so it must not also be owned elsewhere.
    explicit MainWindow(QObject* parent = nullptr) : QObject(parent) {}

    // Read side of a property declared without MEMBER or WRITE, so setProperty and QML assignments
    // are refused; the value changes only through set_page_area().
    qreal page_area_width() const { return page_area_width_; }
    qreal page_area_height() const { return page_area_height_; }

    // Hands out the address of a member, so the pointer stays the same and stays valid exactly as
    // long as this object. That is what lets the property be CONSTANT: QML reads it once, and
    // later rows reach the views through the model's own signals. Keep these as property getters
    // and not invokable methods, because the QML engine may take ownership of a parentless QObject
    // returned by an invokable call and would then try to delete a member.
    QAbstractItemModel* nav_items() { return &nav_items_; }
    QAbstractItemModel* page_sections() { return &page_sections_; }
    QAbstractItemModel* hardware_rows() { return &hardware_rows_; }
    // Returned as the abstract model type, so pages depend on the role names and not on the record
    // class behind them.
    QAbstractItemModel* metric_curves() { return &metric_curves_; }
    QAbstractItemModel* health_alerts() { return &health_alerts_; }
    QAbstractItemModel* core_rows() { return &core_rows_; }
    QAbstractItemModel* thermal_chart() { return &thermal_chart_; }
    QAbstractItemModel* compatibility_rows() { return &compatibility_rows_; }

    // Publications: each replaces the whole list; an equal list notifies nobody.
    void set_nav_items(const std::vector<ui::NavItem>& rows) { nav_items_.replace(to_qt(rows)); }
    // The one publication that passes its rows on unconverted: this model is a class of its own
    // that takes the ui records directly, while the others store the records made by to_qt().
    void set_page_sections(const std::vector<ui::PageSection>& rows) { page_sections_.replace(rows); }
    void set_hardware_rows(const std::vector<ui::DiagnosticRowItem>& rows) { hardware_rows_.replace(to_qt(rows)); }
    // Takes the same record type as set_thermal_chart() but fills another model, so the compiler
    // cannot catch a mix-up of the two; publishing one leaves the other's rows as they were.
    void set_metric_curves(const std::vector<ui::MetricCardData>& rows) { metric_curves_.replace(to_qt(rows)); }
    void set_health_alerts(const std::vector<ui::HealthAlertItem>& rows) { health_alerts_.replace(to_qt(rows)); }
    void set_core_rows(const std::vector<ui::CoreLoadRow>& rows) { core_rows_.replace(to_qt(rows)); }
    void set_thermal_chart(const std::vector<ui::MetricCardData>& rows) { thermal_chart_.replace(to_qt(rows)); }
    // Converts the complete list on each call, even when the rows turn out equal, since the
    // comparison can only be made on the converted records. An empty vector is a valid publication
    // and leaves the model without rows.
    void set_compatibility_rows(const std::vector<ui::CompatibilityRowItem>& rows) { compatibility_rows_.replace(to_qt(rows)); }

    // Handler registration: a later registration replaces the earlier one.
    void on_page_selected(std::function<void(int)> handler) { page_selected_handler_.set(std::move(handler)); }
    // The handler is moved into its slot and kept there, together with all it captures. Whatever
    // it captures by reference or raw pointer must stay alive for as long as a page can still
    // raise the callback.
    void on_notice_continue(std::function<void()> handler) { notice_continue_handler_.set(std::move(handler)); }
    void on_health_report(std::function<void()> handler) { health_report_handler_.set(std::move(handler)); }
    void on_export_profile(std::function<void()> handler) { export_profile_handler_.set(std::move(handler)); }
    void on_export_thermal_csv(std::function<void()> handler) { export_thermal_csv_handler_.set(std::move(handler)); }
    void on_reset_thermal_history(std::function<void()> handler) { reset_thermal_history_handler_.set(std::move(handler)); }
    // The handler receives no level. It has to work out the wanted one from what it knows itself,
    // or from the published backlight properties.
    void on_backlight_level_requested(std::function<void()> handler) { backlight_level_requested_handler_.set(std::move(handler)); }
    void on_backlight_refresh(std::function<void()> handler) { backlight_refresh_handler_.set(std::move(handler)); }
    // The handler receives the value the page passed, not the published run_in_background_checked,
    // which may still hold the earlier state when the handler runs.
    void on_run_in_background_toggled(std::function<void(bool)> handler) { run_in_background_toggled_handler_.set(std::move(handler)); }
    void on_start_with_windows_toggled(std::function<void(bool)> handler) { start_with_windows_toggled_handler_.set(std::move(handler)); }
    void on_auto_quiet_toggled(std::function<void(bool)> handler) { auto_quiet_toggled_handler_.set(std::move(handler)); }
    void on_hide_now(std::function<void()> handler) { hide_now_handler_.set(std::move(handler)); }
    void on_copy_diagnostics(std::function<void()> handler) { copy_diagnostics_handler_.set(std::move(handler)); }
    void on_reset_all(std::function<void()> handler) { reset_all_handler_.set(std::move(handler)); }
    // The integer is passed through as the page gave it, with no range or sign check on the way,
    // so the handler is where a limit on the step belongs.
    void on_undervolt_step(std::function<void(int)> handler) { undervolt_step_handler_.set(std::move(handler)); }
    void on_undervolt_apply(std::function<void()> handler) { undervolt_apply_handler_.set(std::move(handler)); }
    void on_undervolt_confirm(std::function<void()> handler) { undervolt_confirm_handler_.set(std::move(handler)); }
    // Apply, confirm and cancel are three independent registrations: nothing here ties them into a
    // sequence, so the order in which they make sense is kept by the handlers and by what the
    // pages show.
    void on_undervolt_cancel(std::function<void()> handler) { undervolt_cancel_handler_.set(std::move(handler)); }

    // The callbacks, raised by the pages, the sidebar entries and the notice; each runs its
    // handler at once, or does nothing when none is registered.
    Q_INVOKABLE void page_selected(int value) { page_selected_handler_.raise(value); }
    // Runs the handler only. notice_acknowledged stays false until it is written as a property, so
    // the notice's state depends on that write and not on this call.
    Q_INVOKABLE void notice_continue() { notice_continue_handler_.raise(); }
    Q_INVOKABLE void health_report() { health_report_handler_.raise(); }
    // Returns when the handler returns, on the caller's thread. The call comes from QML, so a slow
    // handler holds up drawing and input; long work has to be handed elsewhere and its outcome
    // published later, for instance in export_profile_status.
    Q_INVOKABLE void export_profile() { export_profile_handler_.raise(); }
    Q_INVOKABLE void export_thermal_csv() { export_thermal_csv_handler_.raise(); }
    Q_INVOKABLE void reset_thermal_history() { reset_thermal_history_handler_.raise(); }
    // Leaves backlight_level untouched, so the page goes on showing the last published level until
    // a new one is written. If the level is never written, the display does not move, which keeps
    // it from showing a change that did not happen.
    Q_INVOKABLE void backlight_level_requested() { backlight_level_requested_handler_.raise(); }
    Q_INVOKABLE void backlight_refresh() { backlight_refresh_handler_.raise(); }
    // Passes the wanted state up without storing it. With run_in_background_checked at false, a
    // call with true runs the handler while the property still reads false; it turns true only
    // when someone writes it. A refused change may need care on the page: writing false over false
    // notifies nobody, so a control that has already flipped itself gets no signal to flip back.
    Q_INVOKABLE void run_in_background_toggled(bool value) { run_in_background_toggled_handler_.raise(value); }
    Q_INVOKABLE void start_with_windows_toggled(bool value) { start_with_windows_toggled_handler_.raise(value); }
    Q_INVOKABLE void auto_quiet_toggled(bool value) { auto_quiet_toggled_handler_.raise(value); }
    // The handler may hide the window while the QML that raised this is still running, so it must
    // not destroy this object or the page's objects before the call returns.
    Q_INVOKABLE void hide_now() { hide_now_handler_.raise(); }
    Q_INVOKABLE void copy_diagnostics() { copy_diagnostics_handler_.raise(); }
    Q_INVOKABLE void reset_all() { reset_all_handler_.raise(); }
    // Sends a step, not a new offset. With undervolt_offset_mv at 0, a call with -1 leaves it at 0
    // until the handler's side publishes another value.
    Q_INVOKABLE void undervolt_step(int value) { undervolt_step_handler_.raise(value); }
    // Does not open the confirmation itself: undervolt_confirm_visible is a separate property, and
    // it must be written for the pages to see it change.
    Q_INVOKABLE void undervolt_apply() { undervolt_apply_handler_.raise(); }
    // Neither checks undervolt_write_enabled nor undervolt_confirm_visible before it runs the
    // handler. Those two only tell the pages what to offer, so a handler that depends on them has
    // to test its own state.
    Q_INVOKABLE void undervolt_confirm() { undervolt_confirm_handler_.raise(); }
    Q_INVOKABLE void undervolt_cancel() { undervolt_cancel_handler_.raise(); }

signals:
    // None of these signals carries a value: a listener reads the property again, and finds the
    // new value because it is stored before the signal goes out. For MEMBER properties the
    // emitting code is generated by moc, so assigning to a member directly in C++ would change the
    // value without telling the pages.
    void page_index_changed();
    void notice_acknowledged_changed();
    void read_only_changed();
    // This signal and the next are emitted by hand in set_page_area(), since their properties have
    // no generated write.
    void page_area_width_changed();
    void page_area_height_changed();
    void manufacturer_value_changed();
    void mtm_value_changed();
    void product_name_value_changed();
    void bios_version_value_changed();
    void bios_date_value_changed();
    void manufacturer_source_changed();
    void mtm_source_changed();
    void product_name_source_changed();
    void bios_version_source_changed();
    void bios_date_source_changed();
    void machine_profile_value_changed();
    void data_source_value_changed();
    void system_extra_text_changed();
    void health_report_label_changed();
    void health_report_status_changed();
    void export_profile_label_changed();
    void export_profile_status_changed();
    void health_alerts_title_changed();
    void logical_core_count_changed();
    void average_load_text_changed();
    void busiest_core_text_changed();
    void thermal_note_changed();
    void thermal_status_changed();
    void export_csv_label_changed();
    void thermal_reset_label_changed();
    void throttle_title_changed();
    void throttle_rule_text_changed();
    void throttle_verdict_changed();
    void throttle_detail_changed();
    void throttle_cause_changed();
    void throttle_verdict_level_changed();
    void power_status_known_changed();
    void battery_charging_changed();
    void battery_percent_changed();
    void battery_percent_text_changed();
    void power_source_text_changed();
    void power_rate_text_changed();
    // Stands for the record as a whole: a change to one field of the card notifies the bindings
    // that read its other fields too.
    void power_card_changed();
    void backlight_available_changed();
    void backlight_status_changed();
    void backlight_known_changed();
    void backlight_level_changed();
    void backlight_max_level_changed();
    void backlight_source_changed();
    void backlight_level_text_changed();
    void backlight_action_text_changed();
    void run_in_background_checked_changed();
    void start_with_windows_checked_changed();
    void auto_quiet_checked_changed();
    void settings_title_changed();
    void run_in_background_label_changed();
    void start_with_windows_label_changed();
    void auto_quiet_label_changed();
    void background_note_changed();
    void hide_now_label_changed();
    void read_only_note_changed();
    void compatibility_title_changed();
    void compatibility_note_changed();
    void compatibility_status_changed();
    void reset_all_label_changed();
    void reset_all_status_changed();
    void journal_note_changed();
    void copy_diagnostics_label_changed();
    void copy_diagnostics_status_changed();
    void undervolt_title_changed();
    void undervolt_note_changed();
    void undervolt_warning_changed();
    void undervolt_minus_label_changed();
    void undervolt_plus_label_changed();
    void undervolt_apply_label_changed();
    void undervolt_confirm_label_changed();
    void undervolt_cancel_label_changed();
    void undervolt_write_enabled_changed();
    void undervolt_confirm_visible_changed();
    void undervolt_offset_mv_changed();
    // Each name here must match the NOTIFY entry of its property exactly, or moc rejects the
    // class.
    void undervolt_status_changed();

private:
    // Only the window on screen follows its layout into these.
    friend class ShellWindow;
    // Follows each dimension separately, so a resize along one side wakes only the bindings on
    // that side. From 800 by 600 to 800 by 700, only the height signal goes out. When both change,
    // from 800 by 600 to 1000 by 700, listeners to the width run while the height still reads 600,
    // and the height follows right after: a binding that uses both is evaluated twice, the first
    // time with a mixed size.
    void set_page_area(qreal width, qreal height) {
        // An exact comparison is enough: it only has to spot a repeated value, and a layout that
        // reports the same size again must not set off another round of bindings.
        if (width != page_area_width_) {
            // Stored before the signal, because directly connected listeners read the property
            // during the emit and would otherwise get the old width.
            page_area_width_ = width;
            emit page_area_width_changed();
        }
        // Not an else branch: a resize often changes both sides in one call.
        if (height != page_area_height_) {
            page_area_height_ = height;
            emit page_area_height_changed();
        }
    }

    // The values from here on are what pages read before the first publication. They also decide
    // whether that publication is noticed: writing 0 to page_index first emits nothing, and
    // writing 3 does. Code that must act on the initial state therefore has to read the property
    // and not wait for its signal.
    int page_index_{0};
    // False at the start of each run, since this class neither loads nor saves it; an earlier
    // acknowledgement has to be written in again by the core.
    bool notice_acknowledged_{false};
    bool read_only_{false};
    // Both sides are 0 until the window's first set_page_area(), so page bindings must cope with a
    // zero size, above all where they divide by it.
    qreal page_area_width_{0};
    qreal page_area_height_{0};
    // Texts start as null strings, which QML reads as empty. Qt compares a null and an empty
    // QString as equal, so publishing an empty text first notifies nobody.
    QString manufacturer_value_{};
    QString mtm_value_{};
    QString product_name_value_{};
    QString bios_version_value_{};
    QString bios_date_value_{};
    QString manufacturer_source_{};
    QString mtm_source_{};
    QString product_name_source_{};
    QString bios_version_source_{};
    QString bios_date_source_{};
    QString machine_profile_value_{};
    QString data_source_value_{};
    QString system_extra_text_{};
    QString health_report_label_{};
    QString health_report_status_{};
    QString export_profile_label_{};
    QString export_profile_status_{};
    QString health_alerts_title_{};
    // Zero until published, so a page that divides by the core count needs a guard. The count is
    // separate from core_rows, and nothing here keeps the two in step.
    int logical_core_count_{0};
    QString average_load_text_{};
    QString busiest_core_text_{};
    QString thermal_note_{};
    QString thermal_status_{};
    QString export_csv_label_{};
    QString thermal_reset_label_{};
    QString throttle_title_{};
    QString throttle_rule_text_{};
    QString throttle_verdict_{};
    QString throttle_detail_{};
    QString throttle_cause_{};
    // Starts at 2 and not at 0, unlike most integers here. A first publication of 2 is silent
    // because the pages already have it, while a first 0 or 1 notifies them.
    int throttle_verdict_level_{2};
    // While this is false, the defaults that follow do not describe the machine: a charge of 0 and
    // a charging flag of false are only starting values.
    bool power_status_known_{false};
    bool battery_charging_{false};
    // Held in single precision while QML numbers are doubles, so a value such as 0.1 comes back
    // slightly changed. Comparing it for equality with a literal in QML can fail; the text to
    // display has its own property.
    float battery_percent_{0.0F};
    QString battery_percent_text_{};
    QString power_source_text_{};
    QString power_rate_text_{};
    // A record held by value. The generated write compares whole records, so the type needs an
    // equality comparison, and one changed field replaces the record and notifies once. Changing a
    // field of a copy obtained in C++ has no effect here until the copy is written back.
    MetricCardData power_card_{};
    bool backlight_available_{false};
    QString backlight_status_{};
    bool backlight_known_{false};
    // Meaningful only beside backlight_known: a level of 0 is both a possible published level and
    // the value held before any reading.
    int backlight_level_{0};
    // Starts at 2, so a range computed from it is not empty before the first publication. Nothing
    // clamps backlight_level to it, and when both change each is written and notified separately,
    // so a page may briefly see a new level with the old maximum.
    int backlight_max_level_{2};
    QString backlight_source_{};
    QString backlight_level_text_{};
    QString backlight_action_text_{};
    // The three checked flags hold what was last written to them, not what the user last asked
    // for; the toggled callbacks carry the request.
    bool run_in_background_checked_{false};
    bool start_with_windows_checked_{false};
    bool auto_quiet_checked_{false};
    QString settings_title_{};
    QString run_in_background_label_{};
    QString start_with_windows_label_{};
    QString auto_quiet_label_{};
    QString background_note_{};
    QString hide_now_label_{};
    QString read_only_note_{};
    QString compatibility_title_{};
    QString compatibility_note_{};
    QString compatibility_status_{};
    QString reset_all_label_{};
    QString reset_all_status_{};
    QString journal_note_{};
    QString copy_diagnostics_label_{};
    QString copy_diagnostics_status_{};
    QString undervolt_title_{};
    QString undervolt_note_{};
    QString undervolt_warning_{};
    QString undervolt_minus_label_{};
    QString undervolt_plus_label_{};
    QString undervolt_apply_label_{};
    QString undervolt_confirm_label_{};
    QString undervolt_cancel_label_{};
    // False until the core says otherwise, so a page bound to it offers no write before the first
    // publication. Keep this default when adding states.
    bool undervolt_write_enabled_{false};
    bool undervolt_confirm_visible_{false};
    // Stored as given: this class applies no limit, and the published number is for display and
    // for the pages' own bindings.
    int undervolt_offset_mv_{0};
    QString undervolt_status_{};

    // The models are members and not heap objects, so the addresses given out by the getters never
    // change and no one has to delete them. Views must let go of them before this object is
    // destroyed.
    RecordListModel<NavItem> nav_items_;
    // Separate class because its rows arrive as ui records, without the conversion used for the
    // neighbouring models.
    PageSectionListModel page_sections_;
    RecordListModel<DiagnosticRowItem> hardware_rows_;
    RecordListModel<MetricCardData> metric_curves_;
    RecordListModel<HealthAlertItem> health_alerts_;
    RecordListModel<CoreLoadRow> core_rows_;
    // Same record type as metric_curves_ but its own rows and its own notifications.
    RecordListModel<MetricCardData> thermal_chart_;
    RecordListModel<CompatibilityRowItem> compatibility_rows_;

    // The template arguments are the values a callback carries, and must agree with both its
    // registration and its invokable method: int here, none for the plain buttons, bool for the
    // toggles. Declared after the models, the slots are destroyed before them, so the handlers and
    // their captures go while the rows still exist.
    HandlerSlot<int> page_selected_handler_;
    HandlerSlot<> notice_continue_handler_;
    HandlerSlot<> health_report_handler_;
    HandlerSlot<> export_profile_handler_;
    HandlerSlot<> export_thermal_csv_handler_;
    HandlerSlot<> reset_thermal_history_handler_;
    HandlerSlot<> backlight_level_requested_handler_;
    HandlerSlot<> backlight_refresh_handler_;
    HandlerSlot<bool> run_in_background_toggled_handler_;
    HandlerSlot<bool> start_with_windows_toggled_handler_;
    HandlerSlot<bool> auto_quiet_toggled_handler_;
    HandlerSlot<> hide_now_handler_;
    HandlerSlot<> copy_diagnostics_handler_;
    HandlerSlot<> reset_all_handler_;
    HandlerSlot<int> undervolt_step_handler_;
    HandlerSlot<> undervolt_apply_handler_;
    HandlerSlot<> undervolt_confirm_handler_;
    HandlerSlot<> undervolt_cancel_handler_;
};

}  // namespace mirabex::ui::qt
