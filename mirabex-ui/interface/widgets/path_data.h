// The check that the curves make before they hand a text to Qt's path reader, which draws the
// part of a path before a fault: only complete path data is drawn. In C++, because a page
// shows up to a few hundred curves and each of them changes every second.
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace mirabex::ui::qt {

class PathData final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // Whether `text` is SVG path data: command letters and numbers, apart from blanks and
    // commas, the first a move, each command with a whole number of argument groups (none
    // for a close).
    Q_INVOKABLE static bool is_complete(const QString& text);
};

}  // namespace mirabex::ui::qt
