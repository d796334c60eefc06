// The interface globals of a root: texts of the selected language, keyboard backlight state
// and the palette of the standard controls (the theme itself is a QML singleton).
#pragma once

#include <QColor>
#include <QObject>
#include <QString>

#include "window/style_accent.h"

namespace mirabex::ui {
// A forward declaration is enough, as fill takes the table by reference; the source file includes
// the full type.
class UiTexts;
}

namespace mirabex::ui::qt {

// The 57 texts, empty until start-up fills them once from the selected table.
class UiTextsGlobal final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString about_notice_text MEMBER about_notice_text_ NOTIFY about_notice_text_changed)
    Q_PROPERTY(QString about_profiles_text MEMBER about_profiles_text_ NOTIFY about_profiles_text_changed)
    Q_PROPERTY(QString about_scope_text MEMBER about_scope_text_ NOTIFY about_scope_text_changed)
    Q_PROPERTY(QString about_subtitle MEMBER about_subtitle_ NOTIFY about_subtitle_changed)
    Q_PROPERTY(QString about_kicker MEMBER about_kicker_ NOTIFY about_kicker_changed)
    Q_PROPERTY(QString about_version MEMBER about_version_ NOTIFY about_version_changed)
    Q_PROPERTY(QString product_name MEMBER product_name_ NOTIFY product_name_changed)
    Q_PROPERTY(QString charge_level_label MEMBER charge_level_label_ NOTIFY charge_level_label_changed)
    Q_PROPERTY(QString health_kicker MEMBER health_kicker_ NOTIFY health_kicker_changed)
    Q_PROPERTY(QString battery_power_note MEMBER battery_power_note_ NOTIFY battery_power_note_changed)
    Q_PROPERTY(QString power_draw_kicker MEMBER power_draw_kicker_ NOTIFY power_draw_kicker_changed)
    Q_PROPERTY(QString instant_power_label MEMBER instant_power_label_ NOTIFY instant_power_label_changed)
    Q_PROPERTY(QString estimated_runtime_label MEMBER estimated_runtime_label_ NOTIFY estimated_runtime_label_changed)
    Q_PROPERTY(QString source_label MEMBER source_label_ NOTIFY source_label_changed)
    Q_PROPERTY(QString battery_subtitle MEMBER battery_subtitle_ NOTIFY battery_subtitle_changed)
    Q_PROPERTY(QString read_values_subtitle MEMBER read_values_subtitle_ NOTIFY read_values_subtitle_changed)
    Q_PROPERTY(QString pnp_kicker MEMBER pnp_kicker_ NOTIFY pnp_kicker_changed)
    Q_PROPERTY(QString devices_subtitle MEMBER devices_subtitle_ NOTIFY devices_subtitle_changed)
    Q_PROPERTY(QString not_available_note MEMBER not_available_note_ NOTIFY not_available_note_changed)
    Q_PROPERTY(QString monitoring_subtitle MEMBER monitoring_subtitle_ NOTIFY monitoring_subtitle_changed)
    Q_PROPERTY(QString energy_kicker MEMBER energy_kicker_ NOTIFY energy_kicker_changed)
    Q_PROPERTY(QString notice_subtitle MEMBER notice_subtitle_ NOTIFY notice_subtitle_changed)
    Q_PROPERTY(QString hardware_kicker MEMBER hardware_kicker_ NOTIFY hardware_kicker_changed)
    Q_PROPERTY(QString backlight_note MEMBER backlight_note_ NOTIFY backlight_note_changed)
    Q_PROPERTY(QString refresh_label MEMBER refresh_label_ NOTIFY refresh_label_changed)
    Q_PROPERTY(QString interface_label MEMBER interface_label_ NOTIFY interface_label_changed)
    Q_PROPERTY(QString backlight_subtitle MEMBER backlight_subtitle_ NOTIFY backlight_subtitle_changed)
    Q_PROPERTY(QString backlight_title MEMBER backlight_title_ NOTIFY backlight_title_changed)
    Q_PROPERTY(QString data_source_label MEMBER data_source_label_ NOTIFY data_source_label_changed)
    Q_PROPERTY(QString bios_version_label MEMBER bios_version_label_ NOTIFY bios_version_label_changed)
    Q_PROPERTY(QString bios_date_label MEMBER bios_date_label_ NOTIFY bios_date_label_changed)
    Q_PROPERTY(QString manufacturer_label MEMBER manufacturer_label_ NOTIFY manufacturer_label_changed)
    Q_PROPERTY(QString product_name_label MEMBER product_name_label_ NOTIFY product_name_label_changed)
    Q_PROPERTY(QString mtm_label MEMBER mtm_label_ NOTIFY mtm_label_changed)
    Q_PROPERTY(QString machine_profile_label MEMBER machine_profile_label_ NOTIFY machine_profile_label_changed)
    Q_PROPERTY(QString charging_text MEMBER charging_text_ NOTIFY charging_text_changed)
    Q_PROPERTY(QString on_battery_text MEMBER on_battery_text_ NOTIFY on_battery_text_changed)
    Q_PROPERTY(QString curves_note MEMBER curves_note_ NOTIFY curves_note_changed)
    Q_PROPERTY(QString battery_state_source MEMBER battery_state_source_ NOTIFY battery_state_source_changed)
    Q_PROPERTY(QString load_subtitle MEMBER load_subtitle_ NOTIFY load_subtitle_changed)
    Q_PROPERTY(QString not_available_text MEMBER not_available_text_ NOTIFY not_available_text_changed)
    Q_PROPERTY(QString notice_checkbox_label MEMBER notice_checkbox_label_ NOTIFY notice_checkbox_label_changed)
    Q_PROPERTY(QString notice_body MEMBER notice_body_ NOTIFY notice_body_changed)
    Q_PROPERTY(QString notice_continue_label MEMBER notice_continue_label_ NOTIFY notice_continue_label_changed)
    Q_PROPERTY(QString notice_title MEMBER notice_title_ NOTIFY notice_title_changed)
    Q_PROPERTY(QString average_load_label MEMBER average_load_label_ NOTIFY average_load_label_changed)
    Q_PROPERTY(QString busiest_core_label MEMBER busiest_core_label_ NOTIFY busiest_core_label_changed)
    Q_PROPERTY(QString per_core_kicker MEMBER per_core_kicker_ NOTIFY per_core_kicker_changed)
    Q_PROPERTY(QString details_kicker MEMBER details_kicker_ NOTIFY details_kicker_changed)
    Q_PROPERTY(QString logical_cores_label MEMBER logical_cores_label_ NOTIFY logical_cores_label_changed)
    Q_PROPERTY(QString per_core_unavailable_text MEMBER per_core_unavailable_text_ NOTIFY per_core_unavailable_text_changed)
    Q_PROPERTY(QString performance_subtitle MEMBER performance_subtitle_ NOTIFY performance_subtitle_changed)
    Q_PROPERTY(QString readonly_keyboard_kicker MEMBER readonly_keyboard_kicker_ NOTIFY readonly_keyboard_kicker_changed)
    Q_PROPERTY(QString settings_subtitle MEMBER settings_subtitle_ NOTIFY settings_subtitle_changed)
    Q_PROPERTY(QString soon_text MEMBER soon_text_ NOTIFY soon_text_changed)
    Q_PROPERTY(QString system_subtitle MEMBER system_subtitle_ NOTIFY system_subtitle_changed)
    Q_PROPERTY(QString system_kicker MEMBER system_kicker_ NOTIFY system_kicker_changed)

public:
    using QObject::QObject;
    // Writes every text from the table (by property name).
    void fill(const UiTexts& texts);

signals:
    // There is one signal for each of the 57 properties. No code here emits them by hand: the
    // setter that moc generates for a MEMBER property compares, stores, and then emits the signal
    // named after NOTIFY. A text equal to the stored one emits nothing, so filling in an empty
    // text at start-up is silent.
    void about_notice_text_changed();
    void about_profiles_text_changed();
    void about_scope_text_changed();
    void about_subtitle_changed();
    void about_kicker_changed();
    void about_version_changed();
    // Belongs to product_name alone; product_name_label is a separate property with its own signal
    // further down.
    void product_name_changed();
    void charge_level_label_changed();
    void health_kicker_changed();
    void battery_power_note_changed();
    void power_draw_kicker_changed();
    void instant_power_label_changed();
    void estimated_runtime_label_changed();
    void source_label_changed();
    void battery_subtitle_changed();
    void read_values_subtitle_changed();
    void pnp_kicker_changed();
    // Distinct from not_available_text_changed: the note and the text are two properties, filled
    // and notified apart.
    void devices_subtitle_changed();
    void not_available_note_changed();
    void monitoring_subtitle_changed();
    void energy_kicker_changed();
    void notice_subtitle_changed();
    void hardware_kicker_changed();
    // The backlight texts live here with the other texts, while the backlight's live values are in
    // BacklightState. A new level therefore never touches these signals.
    void backlight_note_changed();
    void refresh_label_changed();
    void interface_label_changed();
    void backlight_subtitle_changed();
    void backlight_title_changed();
    void data_source_label_changed();
    void bios_version_label_changed();
    void bios_date_label_changed();
    void manufacturer_label_changed();
    void product_name_label_changed();
    void mtm_label_changed();
    void machine_profile_label_changed();
    void charging_text_changed();
    void on_battery_text_changed();
    void curves_note_changed();
    void battery_state_source_changed();
    void load_subtitle_changed();
    void not_available_text_changed();
    void notice_checkbox_label_changed();
    void notice_body_changed();
    void notice_continue_label_changed();
    void notice_title_changed();
    void average_load_label_changed();
    void busiest_core_label_changed();
    void per_core_kicker_changed();
    void details_kicker_changed();
    void logical_cores_label_changed();
    void per_core_unavailable_text_changed();
    void performance_subtitle_changed();
    void readonly_keyboard_kicker_changed();
    void settings_subtitle_changed();
    void soon_text_changed();
    void system_subtitle_changed();
    // A further text needs four matching entries: the Q_PROPERTY line, its signal, its member, and
    // a binding in ui_texts_global_bindings(). Without the binding, fill never reaches the
    // property and it stays empty unless something else writes it.
    void system_kicker_changed();

private:
    // The members have no C++ accessors; they are read and written through their properties.
    // Assigning to one directly inside the class would skip the NOTIFY signal and leave QML
    // bindings showing the former text, which is why fill goes through setProperty.
    // WindowAdapter::set_text_global reaches the same storage for a single text.
    QString about_notice_text_;
    QString about_profiles_text_;
    QString about_scope_text_;
    QString about_subtitle_;
    QString about_kicker_;
    QString about_version_;
    QString product_name_;
    QString charge_level_label_;
    QString health_kicker_;
    QString battery_power_note_;
    QString power_draw_kicker_;
    QString instant_power_label_;
    QString estimated_runtime_label_;
    QString source_label_;
    QString battery_subtitle_;
    QString read_values_subtitle_;
    QString pnp_kicker_;
    QString devices_subtitle_;
    QString not_available_note_;
    QString monitoring_subtitle_;
    QString energy_kicker_;
    QString notice_subtitle_;
    QString hardware_kicker_;
    QString backlight_note_;
    QString refresh_label_;
    QString interface_label_;
    QString backlight_subtitle_;
    QString backlight_title_;
    QString data_source_label_;
    QString bios_version_label_;
    QString bios_date_label_;
    QString manufacturer_label_;
    QString product_name_label_;
    QString mtm_label_;
    QString machine_profile_label_;
    QString charging_text_;
    QString on_battery_text_;
    QString curves_note_;
    QString battery_state_source_;
    QString load_subtitle_;
    QString not_available_text_;
    QString notice_checkbox_label_;
    QString notice_body_;
    QString notice_continue_label_;
    QString notice_title_;
    QString average_load_label_;
    QString busiest_core_label_;
    QString per_core_kicker_;
    QString details_kicker_;
    QString logical_cores_label_;
    QString per_core_unavailable_text_;
    QString performance_subtitle_;
    QString readonly_keyboard_kicker_;
    QString settings_subtitle_;
    QString soon_text_;
    QString system_subtitle_;
    QString system_kicker_;
};

// The keyboard backlight as QML sees it: four stored values, which
// WindowAdapter::set_backlight_global writes by property name, and two values derived from them on
// each read. The derived ones have no setter, so they can't disagree with the level and the
// maximum. Renaming a stored property means changing the string in the adapter too, as the
// compiler doesn't check it.
class BacklightState final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool available MEMBER available_ NOTIFY available_changed)
    Q_PROPERTY(bool known MEMBER known_ NOTIFY known_changed)
    Q_PROPERTY(int level MEMBER level_ NOTIFY level_changed)
    Q_PROPERTY(bool on READ on NOTIFY level_changed)
    Q_PROPERTY(int max_level MEMBER max_level_ NOTIFY max_level_changed)
    Q_PROPERTY(bool at_maximum READ at_maximum NOTIFY at_maximum_changed)

public:
    // Connects the object to its own level and maximum signals, so at_maximum is followed from the
    // first write on.
    explicit BacklightState(QObject* parent = nullptr);
    // Shares level_changed, so going from level 1 to 2 also notifies this property although it
    // stays true; a binding then just reads the same value again. It looks at the level alone, not
    // at available or known.
    bool on() const { return level_ > 0; }
    // With a maximum of 3, level 2 gives false and level 3 gives true; a level above the maximum,
    // such as 4 of 3, counts as true as well. The test against zero keeps a backlight that is off
    // from being at its maximum when both values are 0.
    bool at_maximum() const { return level_ > 0 && level_ >= max_level_; }

signals:
    // Feeds no derived value: a change of available or known leaves on and at_maximum as they
    // were.
    void available_changed();
    void known_changed();
    // Has two uses: it notifies both level and on, and it makes the constructor's check compare
    // at_maximum again.
    void level_changed();
    // The maximum alone can move at_maximum: level 2 of 2 is true, and raising the maximum to 3
    // makes it false with the level untouched.
    void max_level_changed();
    // Emitted by hand from the constructor's check, since at_maximum is a READ property and has no
    // generated setter to do it.
    void at_maximum_changed();

private:
    // Both flags stay false until the first write from the core, and each is stored and notified
    // independently of the other.
    bool available_ = false;
    bool known_ = false;
    int level_ = 0;
    // Starts at 1 rather than 0, so until a maximum has been written, level 1 already counts as
    // the maximum.
    int max_level_ = 1;
    // The at_maximum value that readers were last told of. The constructor initialises it by
    // calling at_maximum(), which reads level_ and max_level_; members are initialised in
    // declaration order, so this one must stay below those two. With their start values, 0 and 1,
    // it begins as false.
    bool notified_at_maximum_;
};

// The accent and scheme of the standard controls, from what the platform reports.
class StylePalette final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(bool dark_scheme READ dark_scheme NOTIFY changed)

public:
    // Reads the platform at once, then watches the application object for palette changes. Made
    // before the application object exists, it would get no event filter and would keep its first
    // values until update_from is called. Qt drops the filter by itself when this object is
    // destroyed.
    explicit StylePalette(QObject* parent = nullptr);
    // Already a valid colour once the constructor has returned, as the constructor computes it.
    QColor accent() const { return accent_; }
    bool dark_scheme() const { return dark_; }
    // Recomputes from a scheme and a platform accent (alpha 0: none reported).
    void update_from(ColorScheme scheme, Rgba8 platform_accent);

signals:
    // One signal serves both properties, so a binding on either one runs when only the other has
    // moved. It is emitted after both members are stored, so a reader never sees the new scheme
    // with the old accent.
    void changed();

protected:
    // Only observes: the base class's answer is returned, so the event goes on to its receiver.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Gathers the inputs only; the comparison and the signal are left to update_from, so both ways
    // in follow the same rule.
    void update_from_platform();
    // Starts as an invalid colour, which differs from any colour update_from builds, so the first
    // update always stores its result, even for a light scheme where dark_ doesn't change.
    QColor accent_;
    bool dark_ = false;
};

}  // namespace mirabex::ui::qt
