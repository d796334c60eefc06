// Components of `Mirabex.Widgets` on their own, in a shown offscreen window with the
// interface's fonts and style, created from a few lines of QML.
#pragma once

#include <QColor>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "qt/shell_window.h"
#include "support/bounds.h"
#include "support/pixels.h"
#include "support/quick_fixture.h"

namespace mirabex::ui::testing {

class WidgetTest : public QuickFixture {
protected:
    void SetUp() override {
        qt::register_interface_types();
        engine_ = std::make_unique<QQmlEngine>();
        engine_->addImportPath(QStringLiteral("qrc:/qt/qml"));
        window_ = std::make_unique<QQuickWindow>();
        window_->setColor(Qt::black);
        window_->resize(900, 700);
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get(), kBoundMs));
    }

    void TearDown() override {
        items_.clear();
        window_.reset();
        engine_.reset();
    }

    QQmlEngine& engine() const { return *engine_; }
    QQuickWindow* window() const { return window_.get(); }

    // Creates one item from `qml` (a component body; QtQuick and Mirabex.Widgets are imported)
    // inside the window. Fails the test on any QML error.
    QQuickItem* load(const QString& qml, const QString& imports = {}) {
        QQmlComponent component(engine_.get());
        const QString source = QStringLiteral("import QtQuick\nimport Mirabex.Widgets\n") + imports + qml;
        component.setData(source.toUtf8(), QUrl(QStringLiteral("qrc:/widget_test.qml")));
        QObject* object = component.create();
        if (object == nullptr) {
            ADD_FAILURE() << component.errorString().toStdString();
            return nullptr;
        }
        auto* item = qobject_cast<QQuickItem*>(object);
        if (item == nullptr) {
            ADD_FAILURE() << "not an item";
            delete object;
            return nullptr;
        }
        item->setParentItem(window_->contentItem());
        items_.emplace_back(item);
        settle();
        return item;
    }

    // By object name in the visual tree below `root` (the root itself included).
    static QQuickItem* part(QQuickItem* root, const char* name) { return find_in(root, QString::fromUtf8(name)); }

    static std::vector<QQuickItem*> parts(QQuickItem* root, const char* name) {
        return find_all_in(root, QString::fromUtf8(name));
    }

    static double num(QObject* object, const char* property) { return object->property(property).toDouble(); }

    // Geometry of `item` in `ancestor`'s coordinates.
    static QRectF rect_in(QQuickItem* item, QQuickItem* ancestor) {
        return item->mapRectToItem(ancestor, QRectF(0, 0, item->width(), item->height()));
    }

    // What the window shows now, in logical pixels.
    QImage grab() const {
        QImage image = window_->grabWindow();
        return image.convertToFormat(QImage::Format_RGB32);
    }

    static int count_colour(const QImage& image, const QRectF& area, const QColor& colour, int tolerance = 60) {
        return testing::count_colour(image, area, colour, tolerance);
    }

private:
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QQuickWindow> window_;
    std::vector<std::unique_ptr<QQuickItem>> items_;
};

}  // namespace mirabex::ui::testing
