#include "qt/tray_icon.h"

#include <QAction>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>
#include <qpa/qplatformnativeinterface.h>

#include <cstdio>

#include "qt/shell_window.h"
#include "window/tooltip_text.h"

namespace mirabex::ui::qt {

TrayIcon::TrayIcon(QObject* parent) : QObject(parent), menu_(std::make_unique<QMenu>()), tooltip_(QStringLiteral("Mirabex")) {
    // Entries run their action once the menu has closed (queued), never inside it.
    for (int plan = 0; plan < 3; ++plan) {
        plan_actions_[plan] = menu_->addAction(QString());
        connect(plan_actions_[plan], &QAction::triggered, this, [this, plan] { raise_power_plan_selected(plan); },
                Qt::QueuedConnection);
    }
    connect(menu_->addAction(QStringLiteral("Open Mirabex")), &QAction::triggered, this, [this] { raise_open(); },
            Qt::QueuedConnection);
    connect(menu_->addAction(QStringLiteral("Quit")), &QAction::triggered, this, [this] { raise_quit(); },
            Qt::QueuedConnection);

    // Asked before the watch starts: under X11 this first look is also what makes the platform
    // follow the tray managers that come and go.
    notification_area_ = QSystemTrayIcon::isSystemTrayAvailable();
    if (notification_area_) {
        make_platform_icon();
    } else {
        std::fputs("zone de notification indisponible : l'icône de Mirabex n'est pas affichée\n", stderr);
        std::fflush(stderr);
    }
    watch_for_notification_area();
}

void TrayIcon::make_platform_icon() {
    tray_ = new QSystemTrayIcon(program_icon(), this);
    tray_->setContextMenu(menu_.get());
    tray_->setToolTip(tooltip_);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) raise_open();
    });
    apply_visibility();
}

// The X11 platform signals each tray manager that takes the notification area's selection, and
// the end of the one that held it. Once the icon exists, Qt's own icon follows the later ones
// itself (it embeds again after a panel's restart). Other platforms have no such signal, and
// connecting to a missing one would only print the toolkit's warning; a tray on D-Bus is looked
// for once by the toolkit, at the start, and the toolkit tells nothing of its host going away.
void TrayIcon::watch_for_notification_area() {
    QObject* native = QGuiApplication::platformNativeInterface();
    if (native == nullptr) return;
    if (native->metaObject()->indexOfSignal("systemTrayWindowChanged(QScreen*)") < 0) return;
    connect(native, SIGNAL(systemTrayWindowChanged(QScreen*)), this, SLOT(notification_area_changed()));
}

void TrayIcon::notification_area_changed() {
    const bool was_there = notification_area_;
    notification_area_ = QSystemTrayIcon::isSystemTrayAvailable();
    if (notification_area_ && tray_ == nullptr) make_platform_icon();
    // Only an icon that was on screen is lost with its panel.
    if (was_there && !notification_area_ && tray_ != nullptr && visible_) raise_notification_area_lost();
}

bool TrayIcon::shown_in_notification_area() const {
    return tray_ != nullptr && visible_ && QSystemTrayIcon::isSystemTrayAvailable();
}

TrayIcon::~TrayIcon() {
    if (tray_ != nullptr) tray_->hide();
}

void TrayIcon::set_visible(bool visible) {
    visible_ = visible;
    apply_visibility();
}

void TrayIcon::apply_visibility() {
    if (tray_ != nullptr) tray_->setVisible(visible_);
}

QString TrayIcon::plan_label(int plan) const {
    if (plan < 0 || plan >= 3) return {};
    return plan_actions_[plan]->text();
}

void TrayIcon::set_plan_label(int plan, const QString& label) {
    if (plan < 0 || plan >= 3) return;
    plan_actions_[plan]->setText(label);
}

void TrayIcon::set_tooltip(const QString& tooltip) {
    const QString cut = QString::fromStdString(cut_to_utf16_units(tooltip.toStdString()));
    if (cut == tooltip_) return;
    tooltip_ = cut;
    if (tray_ != nullptr) tray_->setToolTip(tooltip_);
}

}  // namespace mirabex::ui::qt
