// The colours a test reads off the window's items: a colour property, a rectangle's border, and
// the two translucent whites of the theme's empty fills and borders.
#pragma once

#include <QColor>
#include <QObject>
#include <QQuickItem>

namespace mirabex::ui::testing {

inline const QColor kWhite1c(255, 255, 255, 0x1c);
inline const QColor kWhite26(255, 255, 255, 0x26);

inline QColor colour(QObject* object, const char* property = "color") { return object->property(property).value<QColor>(); }

inline QColor border_colour(QQuickItem* rectangle) { return colour(rectangle->property("border").value<QObject*>()); }

}  // namespace mirabex::ui::testing
