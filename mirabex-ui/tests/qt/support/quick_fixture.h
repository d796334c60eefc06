// What every test of a shown Qt Quick window shares: letting the event loop settle, and finding
// items by object name in the visual tree.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <gtest/gtest.h>

#include <vector>

namespace mirabex::ui::testing {

class QuickFixture : public ::testing::Test {
protected:
    // Lets bindings, loaders, layouts (polished before the next frame) and deferred deletions run;
    // waits for every window's pending polish however loaded the machine is.
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QTest::qWait(20);
        for (QWindow* top : QGuiApplication::topLevelWindows()) {
            if (auto* quick = qobject_cast<QQuickWindow*>(top); quick != nullptr && quick->isExposed()) {
                EXPECT_TRUE(QQuickTest::qWaitForPolish(quick, 5000));
            }
        }
    }

    // The first item called `name` below `root`, the root itself included (repeated entries have
    // no QObject parent there, so the visual tree is searched, not the object tree).
    static QQuickItem* find_in(QQuickItem* root, const QString& name) {
        if (root == nullptr) return nullptr;
        if (root->objectName() == name) return root;
        for (QQuickItem* child : root->childItems()) {
            if (QQuickItem* found = find_in(child, name)) return found;
        }
        return nullptr;
    }

    // Every item called `name` below `root`, the root itself included, in tree order.
    static std::vector<QQuickItem*> find_all_in(QQuickItem* root, const QString& name) {
        std::vector<QQuickItem*> found;
        collect(root, name, found);
        return found;
    }

private:
    static void collect(QQuickItem* root, const QString& name, std::vector<QQuickItem*>& found) {
        if (root == nullptr) return;
        if (root->objectName() == name) found.push_back(root);
        for (QQuickItem* child : root->childItems()) collect(child, name, found);
    }
};

}  // namespace mirabex::ui::testing
