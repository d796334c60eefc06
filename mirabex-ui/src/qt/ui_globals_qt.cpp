/*
 * Fills the interface texts by property name and keeps two small state objects whose change
 * signals drive QML bindings. Texts are written through the property system, so each changed text
 * notifies its own readers. The backlight object listens to its own input signals to work out when
 * its derived maximum flag has moved. The palette object reads the platform once when made and
 * again on each application palette change, and signals only when the result differs.
 */
#include "qt/ui_globals_qt.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QStyleHints>

#include "texts/ui_texts.h"
#include "window/shell_texts.h"

namespace mirabex::ui::qt {

void UiTextsGlobal::fill(const UiTexts& texts) {
    for (const TextBinding& binding : ui_texts_global_bindings()) {
        // Gives setProperty a null-terminated name that lives through the call.
        const std::string name(binding.property);
        setProperty(name.c_str(), QString::fromStdString(ui_texts_global_value(texts, binding)));
    }
}

BacklightState::BacklightState(QObject* parent) : QObject(parent), notified_at_maximum_(at_maximum()) {
    // at_maximum follows both inputs; notify it only when its value really moves. Both inputs
    // compare against the one value last notified.
    const auto track = [this] {
        // Going from 1 of 1 to 3 of 3 moves both inputs but leaves the flag true, so nothing is
        // emitted.
        if (at_maximum() == notified_at_maximum_) return;
        notified_at_maximum_ = at_maximum();
        emit at_maximum_changed();
    };
    connect(this, &BacklightState::level_changed, this, track);
    connect(this, &BacklightState::max_level_changed, this, track);
}

StylePalette::StylePalette(QObject* parent) : QObject(parent) {
    update_from_platform();
    if (qGuiApp != nullptr) qGuiApp->installEventFilter(this);
}

void StylePalette::update_from(ColorScheme scheme, Rgba8 platform_accent) {
    const bool dark = is_dark_scheme(scheme);
    const Rgba8 c = style_accent(dark, platform_accent);
    const QColor accent(c.r, c.g, c.b, c.a);
    // Palette events can come without a change that matters here; stopping early spares the
    // bindings a useless run.
    if (dark == dark_ && accent == accent_) return;
    dark_ = dark;
    accent_ = accent;
    emit changed();
}

bool StylePalette::eventFilter(QObject* watched, QEvent* event) {
    // A filter on the application object also sees the events of other objects, hence the test on
    // the receiver.
    if (watched == qGuiApp && event->type() == QEvent::ApplicationPaletteChange) update_from_platform();
    return QObject::eventFilter(watched, event);
}

void StylePalette::update_from_platform() {
    // Stays Unknown before Qt 6.5, without an application object, or when Qt itself reports no
    // scheme.
    ColorScheme scheme = ColorScheme::Unknown;
    Rgba8 accent{};  // Qt before 6.6 does not report the platform accent.
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    if (qGuiApp != nullptr) {
        switch (qGuiApp->styleHints()->colorScheme()) {
            case Qt::ColorScheme::Dark: scheme = ColorScheme::Dark; break;
            case Qt::ColorScheme::Light: scheme = ColorScheme::Light; break;
            default: break;
        }
    }
#endif
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    if (qGuiApp != nullptr) {
        const QColor c = QGuiApplication::palette().color(QPalette::Accent);
        accent = Rgba8{static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                       static_cast<std::uint8_t>(c.blue()), static_cast<std::uint8_t>(c.alpha())};
    }
#endif
    update_from(scheme, accent);
}

}  // namespace mirabex::ui::qt
