/*
 * Turns the live state of a shell window into one JSON object by reading Qt properties through the
 * meta-object system, so a newly declared property appears without a change here. dump_window
 * picks the objects to read and hands each to properties_json, which sends list models to
 * rows_json and other values to value_json. Those two call each other, so a list nested in a row's
 * field is written out in full at its place.
 */
#include "window_dump.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QJsonArray>
#include <QMenu>
#include <QMetaProperty>
#include <QQuickWindow>

#include "qt/main_window.h"
#include "qt/record_list_model.h"
#include "qt/shell_window.h"
#include "qt/tray_icon.h"
#include "qt/ui_globals_qt.h"

namespace mirabex::ui::qt {
namespace {

// Declared ahead because rows_json and value_json are mutually recursive. The recursion has no
// depth limit: it ends only if no model holds itself, directly or through its rows.
QJsonValue value_json(const QVariant& value);

QJsonArray rows_json(const RecordListModelBase& model) {
    QJsonArray rows;
    for (int row = 0; row < model.count(); ++row) {
        QJsonObject fields;
        const QVariantMap map = model.get(row);
        for (auto it = map.begin(); it != map.end(); ++it) fields.insert(it.key(), value_json(it.value()));
        rows.append(fields);
    }
    return rows;
}

QJsonValue value_json(const QVariant& value) {
    // The type must be exactly QObject*. A null pointer or an object of another class fails the
    // cast and falls through to the general conversion below.
    if (value.metaType() == QMetaType::fromType<QObject*>()) {
        if (const auto* model = qobject_cast<const RecordListModelBase*>(value.value<QObject*>())) return rows_json(*model);
    }
    if (value.metaType() == QMetaType::fromType<MetricCardData>()) {
        const auto card = value.value<MetricCardData>();
        QJsonObject fields;
        const QMetaObject& meta = MetricCardData::staticMetaObject;
        // Starts at 0, not at propertyOffset(), so properties inherited from a base gadget would
        // be included.
        for (int i = 0; i < meta.propertyCount(); ++i) {
            fields.insert(QString::fromLatin1(meta.property(i).name()), value_json(meta.property(i).readOnGadget(&card)));
        }
        return fields;
    }
    // Widening keeps the float's rounding: 0.1f comes out as about 0.10000000149, so compare such
    // numbers with a tolerance.
    if (value.metaType().id() == QMetaType::Float) return static_cast<double>(value.toFloat());
    return QJsonValue::fromVariant(value);
}

// Every property an object declares itself, in declaration order (JSON objects sort their keys).
QJsonObject properties_json(const QObject& object) {
    QJsonObject out;
    const QMetaObject* meta = object.metaObject();
    // Starting at the offset leaves out inherited properties, such as QObject's objectName.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        const QVariant value = property.read(&object);
        // A property typed as an item model pointer would miss value_json's exact QObject* test,
        // so models are caught here first.
        if (auto* model = qobject_cast<RecordListModelBase*>(value.value<QAbstractItemModel*>())) {
            out.insert(QString::fromLatin1(property.name()), rows_json(*model));
        } else {
            out.insert(QString::fromLatin1(property.name()), value_json(value));
        }
    }
    return out;
}

}  // namespace

QJsonObject dump_window(const ShellWindow& shell, const TrayIcon* tray) {
    QJsonObject out;
    out.insert(QStringLiteral("main_window"), properties_json(shell.contract()));
    out.insert(QStringLiteral("texts"), properties_json(*shell.globals().texts()));
    out.insert(QStringLiteral("backlight_state"), properties_json(*shell.globals().backlight()));
    // Without a window the key is absent rather than null; the same holds for the tray below.
    if (const QQuickWindow* window = shell.window()) {
        out.insert(QStringLiteral("window"), QJsonObject{{QStringLiteral("visible"), window->isVisible()},
                                                         {QStringLiteral("width"), window->width()},
                                                         {QStringLiteral("height"), window->height()},
                                                         {QStringLiteral("title"), window->title()}});
    }
    if (tray != nullptr) {
        QJsonArray entries;
        // Only the top level of the menu is listed; a submenu shows as its title alone.
        for (const QAction* action : tray->menu()->actions()) entries.append(action->text());
        out.insert(QStringLiteral("tray"), QJsonObject{{QStringLiteral("visible"), tray->visible()},
                                                       {QStringLiteral("tooltip"), tray->tooltip()},
                                                       {QStringLiteral("menu"), entries}});
    }
    return out;
}

}  // namespace mirabex::ui::qt
