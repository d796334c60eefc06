// A shown, offscreen main window with the texts of one language.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <gtest/gtest.h>

#include <memory>

#include "qt/shell_window.h"
#include "texts/ui_texts.h"

namespace mirabex::ui::testing {

class ShellTest : public ::testing::Test {
protected:
    void open(bool english = false, bool notice = true) {
        auto created = qt::ShellWindow::create();
        ASSERT_TRUE(created.ok()) << created.error().toStdString();
        shell = std::move(created).value();
        qt::fill_shell_texts(shell->globals(), UiTexts::select(english));
        contract().setProperty("notice_acknowledged", !notice);
        window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
        settle();
    }

    qt::MainWindow& contract() const { return shell->contract(); }
    QQuickWindow* window() const { return shell->window(); }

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

    // By object name, through the visual tree (repeated entries have no QObject parent there).
    QQuickItem* find(const char* name) const { return find_in(window()->contentItem(), QString::fromUtf8(name)); }

    static QQuickItem* find_in(QQuickItem* item, const QString& name) {
        if (item->objectName() == name) return item;
        for (QQuickItem* child : item->childItems()) {
            if (QQuickItem* found = find_in(child, name)) return found;
        }
        return nullptr;
    }

    QQuickItem* slot_item(const char* slot) const {
        QQuickItem* loader = find(slot);
        return loader == nullptr ? nullptr : loader->property("item").value<QQuickItem*>();
    }

    void click(QQuickItem* item) const {
        ASSERT_NE(item, nullptr);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        settle();
    }

    void key(Qt::Key k) const {
        QTest::keyClick(window(), k);
        settle();
    }

    std::unique_ptr<qt::ShellWindow> shell;
};

}  // namespace mirabex::ui::testing
