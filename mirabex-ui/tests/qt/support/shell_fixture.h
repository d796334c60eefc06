// A shown, offscreen main window with the texts of one language.
#pragma once

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "qt/shell_window.h"
#include "support/bounds.h"
#include "support/quick_fixture.h"
#include "texts/ui_texts.h"

namespace mirabex::ui::testing {

// A test calls open() first, since it creates the shell that contract() and window() dereference.
// find() and slot_item() then look items up in the visual tree, and click() and key() send input
// to the window. Both input helpers settle before they return, so a test can check the effect on
// its next line.
class ShellTest : public QuickFixture {
protected:
    // A failed ASSERT leaves open() but not the test that called it.
    void open(bool english = false, bool notice = true) {
        auto created = qt::ShellWindow::create();
        ASSERT_TRUE(created.ok()) << created.error().toStdString();
        shell = std::move(created).value();
        qt::fill_shell_texts(shell->globals(), UiTexts::select(english));
        // The texts and this inverted flag are set before show(), so the window is first exposed
        // with them in place.
        contract().setProperty("notice_acknowledged", !notice);
        window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window(), kBoundMs));
        settle();
    }

    qt::MainWindow& contract() const { return shell->contract(); }
    QQuickWindow* window() const { return shell->window(); }

    // By object name, anywhere in the window.
    QQuickItem* find(const char* name) const { return find_in(window()->contentItem(), QString::fromUtf8(name)); }

    // Null when no item has that name, or when the loader found has loaded nothing.
    QQuickItem* slot_item(const char* slot) const {
        QQuickItem* loader = find(slot);
        return loader == nullptr ? nullptr : loader->property("item").value<QQuickItem*>();
    }

    void click(QQuickItem* item) const {
        ASSERT_NE(item, nullptr);
        // The click takes window coordinates: a 100 by 40 item at (10, 20) is hit at (60, 40).
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        settle();
    }

    void key(Qt::Key k) const {
        QTest::keyClick(window(), k);
        settle();
    }

    // "mot0 mot1 …": a text of `count` words, to wrap or to be cut.
    static std::string words(int count) {
        // A count of 3 gives "mot0 mot1 mot2"; zero or less gives an empty text.
        std::string text;
        for (int i = 0; i < count; ++i) text += (i ? " mot" : "mot") + std::to_string(i);
        return text;
    }

    // Null until open() succeeds.
    std::unique_ptr<qt::ShellWindow> shell;
};

}  // namespace mirabex::ui::testing
