// Lets bindings, loaders, layouts (polished before the next frame) and deferred deletions run,
// and waits for every shown window's pending polish however loaded the machine is.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <gtest/gtest.h>

#include "support/bounds.h"

namespace mirabex::ui::testing {

inline void settle_windows() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QTest::qWait(20);
    for (QWindow* top : QGuiApplication::topLevelWindows()) {
        if (auto* quick = qobject_cast<QQuickWindow*>(top); quick != nullptr && quick->isExposed()) {
            EXPECT_TRUE(QQuickTest::qWaitForPolish(quick, kBoundMs));
        }
    }
}

}  // namespace mirabex::ui::testing
