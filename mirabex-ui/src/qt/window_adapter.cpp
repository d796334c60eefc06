/*
 * Carries the core's window calls over to the QML window and its globals. Property writes and
 * reads go by name through a table built once from the contract's list, with the value's kind
 * checked before a write; a bad name or kind is reported once on standard error and otherwise
 * ignored. Texts and backlight values go to the globals objects, while lists and handlers are
 * handed straight to the contract object. Showing, hiding and minimising act on the native window
 * and do nothing once it is gone.
 */
#include "qt/window_adapter.h"

#include <QByteArray>
#include <QMetaProperty>
#include <QQuickWindow>
#include <QSet>
#include <QVariant>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <utility>

#include "qt/records_qt.h"
#include "qt/ui_globals_qt.h"

namespace mirabex::ui::qt {
namespace {

// Pairs the kind that the core must supply with the handle that reads or writes the Qt property,
// so one lookup serves both the check and the access.
struct ContractProperty {
    PropertyKind kind;
    QMetaProperty meta;
};

// The contract's names resolved once against the object's meta-data: the core writes a dozen
// properties a second, and a name is only looked up here, never compared along the list.
const std::unordered_map<std::string_view, ContractProperty>& contract_properties() {
    // Built on the first call and kept until the process ends. The keys are views that own no
    // characters, so the names listed by main_window_properties() must live as long as the table.
    static const auto table = [] {
        std::unordered_map<std::string_view, ContractProperty> made;
        const QMetaObject& meta = MainWindow::staticMetaObject;
        for (const PropertySpec& spec : main_window_properties()) {
            const int index = meta.indexOfProperty(std::string(spec.name).c_str());
            // A listed name that MainWindow doesn't declare is left out, so using it later is
            // reported as an unknown property.
            if (index >= 0) made.emplace(spec.name, ContractProperty{spec.kind, meta.property(index)});
        }
        return made;
    }();
    return table;
}

// Reported once per name: a fault of the program, not of the machine, and a timer may repeat it
// every second.
void report_fault(std::string_view what, std::string_view name) {
    // The key joins the message and the name, so one property can still be reported once for each
    // kind of fault. The set is shared without a lock, which relies on calls staying on the
    // interface thread.
    static QSet<QByteArray> reported;
    const QByteArray key = QByteArray(what.data(), static_cast<qsizetype>(what.size())) + ' ' +
                           QByteArray(name.data(), static_cast<qsizetype>(name.size()));
    if (reported.contains(key)) return;
    reported.insert(key);
    std::fprintf(stderr, "fenêtre : %s\n", key.constData());
    std::fflush(stderr);
}

QString from_utf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

std::string to_utf8(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    // The size is passed along, so a text with a null character inside is not cut short there.
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

ui::MetricCardData from_qt(const MetricCardData& card) {
    // Filled by position: the order must follow ui::MetricCardData, and swapping two of the texts
    // would still compile.
    return {to_utf8(card.curve), to_utf8(card.note), to_utf8(card.line), to_utf8(card.key),
            to_utf8(card.caption), to_utf8(card.value), card.latest};
}

QVariant to_variant(const PropertyValue& value, const QMetaProperty& meta) {
    return std::visit(
        [&meta](const auto& v) -> QVariant {
            using V = std::decay_t<decltype(v)>;
            // The branches are chosen at compile time because QVariant(v) doesn't compile for
            // std::string or the card type.
            if constexpr (std::is_same_v<V, std::string>) {
                return from_utf8(v);
            } else if constexpr (std::is_same_v<V, ui::MetricCardData>) {
                // Converted to the Qt-side card first, the type that from_variant later asks the
                // variant for.
                return QVariant::fromValue(to_qt(v));
            } else if constexpr (std::is_same_v<V, double>) {
                // The battery charge is a 32-bit float on the window's side.
                if (meta.metaType().id() == QMetaType::Float) return QVariant(static_cast<float>(v));
                return QVariant(v);
            } else {
                return QVariant(v);
            }
        },
        value);
}

PropertyValue from_variant(const QVariant& value, PropertyKind kind) {
    // There is no default case, so the compiler can warn when a new kind is not handled here.
    switch (kind) {
        case PropertyKind::boolean: return value.toBool();
        case PropertyKind::integer: return value.toInt();
        case PropertyKind::real: return value.toDouble();
        case PropertyKind::text: return to_utf8(value.toString());
        case PropertyKind::card: return from_qt(value.value<MetricCardData>());
    }
    // Reached only for a kind outside the cases above.
    return false;
}

// A property of a global object that exists in its class: QObject::setProperty would make up
// a dynamic property for any other name.
QMetaProperty declared_property(const QObject& object, std::string_view name) {
    const QMetaObject* meta = object.metaObject();
    const int index = meta->indexOfProperty(std::string(name).c_str());
    // propertyOffset is the number of inherited properties. For a direct QObject subclass it is 1,
    // so the inherited objectName at index 0 is refused, as is an unknown name at -1; the class's
    // own properties start at 1.
    return index >= meta->propertyOffset() ? meta->property(index) : QMetaProperty();
}

}  // namespace

// The watch is built from shell_, not from the parameter, which is null after the move; shell_
// must therefore be initialised first. The shell must not be null, and the callback holds this
// adapter's address.
WindowAdapter::WindowAdapter(std::unique_ptr<ShellWindow> shell)
    : shell_(std::move(shell)),
      external_show_(std::make_unique<ExternalShowWatch>(shell_->window(), [this] { show_and_raise(); })) {}

// The window goes with the QML tree and every handler the core registered.
WindowAdapter::~WindowAdapter() = default;

void WindowAdapter::set_property(std::string_view name, PropertyValue value) {
    const auto& table = contract_properties();
    const auto found = table.find(name);
    if (found == table.end()) {
        report_fault("propriété inconnue", name);
        return;
    }
    // Without this check the write would convert quietly where Qt can, such as the text "12" into
    // the integer 12, and the core's mistake would go unseen.
    if (!value_has_kind(value, found->second.kind)) {
        report_fault("valeur d'un autre type pour", name);
        return;
    }
    // MEMBER properties store and notify only when the value differs.
    found->second.meta.write(&contract(), to_variant(value, found->second.meta));
}

// An unknown name gives a boolean false, whatever type the caller expects.
PropertyValue WindowAdapter::property(std::string_view name) const {
    const auto& table = contract_properties();
    const auto found = table.find(name);
    if (found == table.end()) {
        report_fault("propriété inconnue", name);
        return false;
    }
    return from_variant(found->second.meta.read(&contract()), found->second.kind);
}

void WindowAdapter::set_text_global(std::string_view name, std::string_view text) {
    UiTextsGlobal& texts = *shell_->globals().texts();
    const QMetaProperty meta = declared_property(texts, name);
    // Checked before writing, so a misspelt name is reported instead of being lost.
    if (!meta.isValid()) {
        report_fault("texte inconnu", name);
        return;
    }
    meta.write(&texts, from_utf8(text));
}

void WindowAdapter::set_backlight_global(const BacklightGlobal& state) {
    // These literal names must match the Q_PROPERTY names of BacklightState: setProperty would
    // store a misspelt one as a dynamic property without any report. The four writes notify one by
    // one, not as a single change.
    BacklightState& backlight = *shell_->globals().backlight();
    backlight.setProperty("available", state.available);
    backlight.setProperty("known", state.known);
    backlight.setProperty("level", state.level);
    backlight.setProperty("max_level", state.max_level);
}

// Lists stay outside the property table: each setter passes the core's own row type to the
// contract, which has one function per list.
void WindowAdapter::set_nav_items(std::vector<ui::NavItem> rows) { contract().set_nav_items(rows); }
void WindowAdapter::set_page_sections(std::vector<ui::PageSection> rows) { contract().set_page_sections(rows); }
void WindowAdapter::set_hardware_rows(std::vector<ui::DiagnosticRowItem> rows) { contract().set_hardware_rows(rows); }
void WindowAdapter::set_metric_curves(std::vector<ui::MetricCardData> rows) { contract().set_metric_curves(rows); }
void WindowAdapter::set_health_alerts(std::vector<ui::HealthAlertItem> rows) { contract().set_health_alerts(rows); }
void WindowAdapter::set_core_rows(std::vector<ui::CoreLoadRow> rows) { contract().set_core_rows(rows); }
void WindowAdapter::set_thermal_chart(std::vector<ui::MetricCardData> rows) { contract().set_thermal_chart(rows); }
void WindowAdapter::set_compatibility_rows(std::vector<ui::CompatibilityRowItem> rows) {
    contract().set_compatibility_rows(rows);
}

// The contract holds the handlers for actions inside the interface; the adapter keeps no copy of
// them.
void WindowAdapter::on_page_selected(std::function<void(int)> h) { contract().on_page_selected(std::move(h)); }
void WindowAdapter::on_notice_continue(std::function<void()> h) { contract().on_notice_continue(std::move(h)); }
void WindowAdapter::on_health_report(std::function<void()> h) { contract().on_health_report(std::move(h)); }
void WindowAdapter::on_export_profile(std::function<void()> h) { contract().on_export_profile(std::move(h)); }
void WindowAdapter::on_export_thermal_csv(std::function<void()> h) { contract().on_export_thermal_csv(std::move(h)); }
void WindowAdapter::on_reset_thermal_history(std::function<void()> h) {
    contract().on_reset_thermal_history(std::move(h));
}
void WindowAdapter::on_backlight_level_requested(std::function<void()> h) {
    contract().on_backlight_level_requested(std::move(h));
}
void WindowAdapter::on_backlight_refresh(std::function<void()> h) { contract().on_backlight_refresh(std::move(h)); }
void WindowAdapter::on_run_in_background_toggled(std::function<void(bool)> h) {
    contract().on_run_in_background_toggled(std::move(h));
}
void WindowAdapter::on_start_with_windows_toggled(std::function<void(bool)> h) {
    contract().on_start_with_windows_toggled(std::move(h));
}
void WindowAdapter::on_auto_quiet_toggled(std::function<void(bool)> h) { contract().on_auto_quiet_toggled(std::move(h)); }
void WindowAdapter::on_hide_now(std::function<void()> h) { contract().on_hide_now(std::move(h)); }
void WindowAdapter::on_copy_diagnostics(std::function<void()> h) { contract().on_copy_diagnostics(std::move(h)); }
void WindowAdapter::on_reset_all(std::function<void()> h) { contract().on_reset_all(std::move(h)); }
void WindowAdapter::on_undervolt_step(std::function<void(int)> h) { contract().on_undervolt_step(std::move(h)); }
void WindowAdapter::on_undervolt_apply(std::function<void()> h) { contract().on_undervolt_apply(std::move(h)); }
void WindowAdapter::on_undervolt_confirm(std::function<void()> h) { contract().on_undervolt_confirm(std::move(h)); }
void WindowAdapter::on_undervolt_cancel(std::function<void()> h) { contract().on_undervolt_cancel(std::move(h)); }
// The exception among the handlers: closing comes from the window frame, so the shell takes it,
// not the contract.
void WindowAdapter::on_close_requested(std::function<void()> h) { shell_->on_close_requested(std::move(h)); }

// Serves both the core and the external show watch set up in the constructor. The window is null
// once it has been destroyed.
void WindowAdapter::show_and_raise() {
    QQuickWindow* window = shell_->window();
    if (window == nullptr) return;
    // A minimised window comes back at its former size; a hidden one is shown first.
    if (window->windowStates() & Qt::WindowMinimized) {
        // Clears only the minimised flag, so a window that was maximised before comes back
        // maximised.
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    }
    // Shown before being raised and activated, as those two need a window that is on screen.
    window->show();
    window->raise();
    window->requestActivate();
}

void WindowAdapter::hide() {
    if (QQuickWindow* window = shell_->window()) window->hide();
}

// Under X11 without a window manager nothing minimises the window: it stays on screen, which
// still leaves it within reach.
void WindowAdapter::minimize() {
    // Also makes a hidden window visible again, in its minimised state.
    if (QQuickWindow* window = shell_->window()) window->showMinimized();
}

bool WindowAdapter::visible() const {
    const QQuickWindow* window = shell_->window();
    // A minimised window still counts as visible here; only a hidden or destroyed one doesn't.
    return window != nullptr && window->isVisible();
}

}  // namespace mirabex::ui::qt
