#include "qt/accessible_buttons.h"

#include <QAccessible>
#include <QQuickItem>
#include <QString>
#include <QStringList>

// Qt 6.4's accessible Quick item reports a disabled button as usable, so a screen reader
// offers a level button that does nothing. The only public way in is a factory, and the only
// way to keep everything else Qt's is its own item interface, which is private API.
#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qquickitem_p.h>

namespace mirabex::ui::qt {
namespace {

class AccessibleButton final : public QAccessibleQuickItem {
public:
    explicit AccessibleButton(QQuickItem* button) : QAccessibleQuickItem(button) {
        // Assistive technologies cache states: tell them when the button turns on or off.
        QObject::connect(button, &QQuickItem::enabledChanged, button, [button] {
            QAccessible::State changed;
            changed.disabled = true;
            changed.focusable = true;
            QAccessibleStateChangeEvent event(button, changed);
            QAccessible::updateAccessibility(&event);
        });
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleQuickItem::state();
        if (!item()->isEnabled()) {
            state.disabled = true;
            state.focusable = false;
        }
        return state;
    }

    // The press action comes once from the button's role and once more from the page's handler
    // of the accessible press, which Qt 6.4 buttons need to act on it at all: list it once.
    QStringList actionNames() const override {
        QStringList names = QAccessibleQuickItem::actionNames();
        names.removeDuplicates();
        return names;
    }
};

// Asked for each class of an object's hierarchy, most derived first, before Qt's own factory
// answers for QQuickItem.
QAccessibleInterface* button_factory(const QString& class_name, QObject* object) {
    if (class_name != QLatin1String("QQuickAbstractButton")) return nullptr;
    auto* button = qobject_cast<QQuickItem*>(object);
    if (button == nullptr || !QQuickItemPrivate::get(button)->isAccessible) return nullptr;
    return new AccessibleButton(button);
}

}  // namespace

void install_accessible_buttons() { QAccessible::installFactory(button_factory); }

}  // namespace mirabex::ui::qt
