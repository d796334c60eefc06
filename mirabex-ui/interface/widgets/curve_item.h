// The root of a curve, which decides what of its text is drawn.
#pragma once

#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace mirabex::ui::qt {

// The root of a curve: its path text and what of it is drawn, the text when it is complete
// path data, else nothing. In C++ rather than a string property and a binding over a check in
// QML, so that a text that changes every second goes from the model to the path reader without
// passing through the script engine's heap (with a few hundred curves its collector was the
// largest cost of a page).
class CurveItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString path READ path WRITE set_path NOTIFY pathChanged)
    Q_PROPERTY(bool drawn READ drawn NOTIFY pathChanged)
    Q_PROPERTY(QString drawn_path READ drawn_path NOTIFY pathChanged)
public:
    using QQuickItem::QQuickItem;

    const QString& path() const { return path_; }
    void set_path(const QString& path);
    bool drawn() const { return drawn_; }
    QString drawn_path() const { return drawn_ ? path_ : QString(); }

signals:
    void pathChanged();

private:
    QString path_;
    bool drawn_ = false;
};

}  // namespace mirabex::ui::qt
