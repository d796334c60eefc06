// A page of the real window, opened at a size and a language, with what the page tests need
// to reach its items: by name, all of a name, scrolled into view, clicked.
#pragma once

#include <QColor>
#include <QQuickItem>

#include <algorithm>
#include <vector>

#include "support/shell_fixture.h"

namespace mirabex::ui::testing {

class PageFixture : public ShellTest {
protected:
    void open_page(int page, int width = 1120, int height = 720, bool english = false) {
        open(english, false);
        window()->resize(width, height);
        contract().setProperty("page_index", page);
        settle();
    }

    std::vector<QQuickItem*> all(const char* name) const {
        return find_all_in(window()->contentItem(), QString::fromUtf8(name));
    }

    // The Flickable that a page's ScrollView scrolls.
    QQuickItem* flickable(const char* scroll_view) const {
        QQuickItem* view = find(scroll_view);
        return view == nullptr ? nullptr : view->property("contentItem").value<QQuickItem*>();
    }

    static QQuickItem* flickable_of(QQuickItem* item) {
        for (QQuickItem* at = item; at != nullptr; at = at->parentItem()) {
            if (at->inherits("QQuickFlickable")) return at;
        }
        return nullptr;
    }

    // Scrolls the page so that `item` stands in the middle of the visible area, as far as the
    // content allows.
    static void bring_into_view(QQuickItem* item) {
        QQuickItem* flick = flickable_of(item);
        if (flick == nullptr) return;
        QQuickItem* content = flick->property("contentItem").value<QQuickItem*>();
        const QRectF box = item->mapRectToItem(content, QRectF(0, 0, item->width(), item->height()));
        const double end = std::max(0.0, flick->property("contentHeight").toDouble() - flick->height());
        flick->setProperty("contentY", std::clamp(box.center().y() - flick->height() / 2, 0.0, end));
        settle();
    }

    void press(QQuickItem* item) {
        ASSERT_NE(item, nullptr);
        bring_into_view(item);
        click(item);
    }

    static void scroll_to_end(QQuickItem* flick) {
        flick->setProperty("contentY", std::max(0.0, flick->property("contentHeight").toDouble() - flick->height()));
        settle();
    }

    // Whether all of `item` is inside the visible part of `flick`.
    static bool wholly_in_view(QQuickItem* item, QQuickItem* flick) {
        const QRectF box = item->mapRectToItem(flick, QRectF(0, 0, item->width(), item->height()));
        return box.top() >= 0 && box.bottom() <= flick->height() && box.left() >= 0 && box.right() <= flick->width();
    }

    static QQuickItem* scroll_bar(QQuickItem* view, Qt::Orientation orientation) {
        for (QQuickItem* child : view->childItems()) {
            if (child->inherits("QQuickScrollBar") && child->property("orientation").toInt() == orientation) return child;
        }
        return nullptr;
    }

    // Geometry of `item` in `ancestor`'s coordinates.
    static QRectF rect_in(QQuickItem* item, QQuickItem* ancestor) {
        return item->mapRectToItem(ancestor, QRectF(0, 0, item->width(), item->height()));
    }

    static QString text_of(QQuickItem* item) { return item->property("text").toString(); }
    static QColor colour_of(QQuickItem* item) { return item->property("color").value<QColor>(); }
    static bool plain(QQuickItem* item) { return item->property("textFormat").toInt() == 0; }
};

}  // namespace mirabex::ui::testing
