// What every test of a shown Qt Quick window shares: letting the event loop settle, and finding
// items by object name in the visual tree.
#pragma once

#include <QQuickItem>
#include <QString>

#include <gtest/gtest.h>

#include <vector>

#include "support/settle.h"

namespace mirabex::ui::testing {

class QuickFixture : public ::testing::Test {
protected:
    // Lets bindings, loaders, layouts and deferred deletions run (see settle_windows).
    static void settle() { settle_windows(); }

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
