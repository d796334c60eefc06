// Every page's scrolling under the mouse wheel and a touchpad: quick gestures near either end
// stop at the content's top or end, as a desktop list does, never showing what lies beyond.
#include <QSignalSpy>
#include <QWheelEvent>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "support/bounds.h"
#include "support/shell_fixture.h"
#include "window/ui_records.h"

using namespace mirabex::ui;
using mirabex::ui::testing::kBoundMs;
using mirabex::ui::testing::ShellTest;

namespace {

QQuickItem* first_flickable(QQuickItem* item) {
    if (item == nullptr) return nullptr;
    if (item->inherits("QQuickFlickable")) return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = first_flickable(child)) return found;
    }
    return nullptr;
}

// One wheel event as the window system hands it over: `angle` in eighths of a degree (a mouse
// wheel's click is 120), `pixels` what a touchpad adds, `phase` where a touchpad's gesture is.
struct Wheel {
    int angle = 0;
    int pixels = 0;
    Qt::ScrollPhase phase = Qt::NoScrollPhase;
};

struct Gesture {
    const char* what;
    bool towards_top;
    std::vector<Wheel> events;
};

// Six quick clicks of a mouse wheel.
Gesture wheel_clicks(const char* what, bool towards_top) {
    return {what, towards_top, std::vector<Wheel>(6, Wheel{towards_top ? 120 : -120, 0, Qt::NoScrollPhase})};
}

// A quick two-finger swipe, then the momentum the system adds once the fingers have left.
Gesture touchpad_swipe(const char* what, bool towards_top) {
    const int sign = towards_top ? 1 : -1;
    std::vector<Wheel> events{{0, 0, Qt::ScrollBegin}};
    for (int i = 0; i < 5; ++i) events.push_back({sign * 40, sign * 40, Qt::ScrollUpdate});
    events.push_back({0, 0, Qt::ScrollEnd});
    for (int pixels : {60, 45, 30, 20, 12, 6, 2}) events.push_back({sign * pixels, sign * pixels, Qt::ScrollMomentum});
    events.push_back({0, 0, Qt::ScrollEnd});
    return {what, towards_top, events};
}

class PageScrollingTest : public ShellTest {
protected:
    // Where the page's content may be seen from: the top of the content, and the position that
    // shows its end at the bottom of the view.
    struct Bounds {
        double top;
        double end;
    };
    static Bounds bounds(QQuickItem* flick) {
        const double origin = flick->property("originY").toDouble();
        return {origin, origin + flick->property("contentHeight").toDouble() - flick->height()};
    }

    // Sends the gesture over the middle of `flick`, 10 ms apart as quick hands do, and returns
    // the lowest and highest scroll position shown until the movement it started has ended.
    std::pair<double, double> play(QQuickItem* flick, const Gesture& gesture) {
        // The content item moves as the view scrolls: its every position is one the view shows.
        auto* content = flick->property("contentItem").value<QQuickItem*>();
        double lowest = std::numeric_limits<double>::max();
        double highest = std::numeric_limits<double>::lowest();
        const auto note = [&] {
            const double y = flick->property("contentY").toDouble();
            lowest = std::min(lowest, y);
            highest = std::max(highest, y);
        };
        note();
        const QMetaObject::Connection watch = QObject::connect(content, &QQuickItem::yChanged, content, note);
        QSignalSpy ended(flick, SIGNAL(movementEnded()));

        const QPointF at = flick->mapToScene(QPointF(flick->width() / 2, flick->height() / 2));
        ulong time = ++clock_ms_;
        for (const Wheel& w : gesture.events) {
            QWheelEvent event(at, window()->mapToGlobal(at), QPoint(0, w.pixels), QPoint(0, w.angle), Qt::NoButton,
                              Qt::NoModifier, w.phase, false,
                              w.pixels != 0 || w.phase != Qt::NoScrollPhase ? Qt::MouseEventSynthesizedBySystem
                                                                             : Qt::MouseEventNotSynthesized);
            time += 10;
            event.setTimestamp(time);
            QCoreApplication::sendEvent(window(), &event);
        }
        clock_ms_ = time + 1000;
        // The flick the gesture left, and any return to the bounds after it.
        if (flick->property("moving").toBool()) {
            EXPECT_TRUE(ended.wait(kBoundMs)) << "the view never came to rest";
        }
        QObject::disconnect(watch);
        note();
        return {lowest, highest};
    }

    ulong clock_ms_ = 0;
};

// Near the top, the wheel and the touchpad up; near the end, down, on every page at the
// window's smallest size, where the Settings page scrolls by only 30 px.
TEST_F(PageScrollingTest, TheWheelAndTheTouchpadStopAtEveryPagesBounds) {
    open(false, false);
    window()->resize(860, 560);
    // The list pages scroll once their rows outgrow the page.
    PageSection listed;
    for (int i = 0; i < 12; ++i) listed.rows.push_back({"Ligne " + std::to_string(i), "Win32_BIOS", std::to_string(i)});
    std::vector<PageSection> sections(12);
    for (int page : {1, 7, 8}) sections[static_cast<std::size_t>(page)] = listed;
    contract().set_page_sections(sections);
    settle();
    const Gesture gestures[] = {
        wheel_clicks("wheel up near the top", true),
        wheel_clicks("wheel down near the end", false),
        touchpad_swipe("touchpad up near the top", true),
        touchpad_swipe("touchpad down near the end", false),
    };
    for (int page = 0; page < 12; ++page) {
        contract().setProperty("page_index", page);
        settle();
        QQuickItem* flick = first_flickable(find("page_area"));
        ASSERT_NE(flick, nullptr) << "page " << page;
        const Bounds b = bounds(flick);
        ASSERT_GT(b.end, b.top) << "page " << page << " does not scroll at this size";
        for (const Gesture& g : gestures) {
            SCOPED_TRACE("page " + std::to_string(page) + ", " + g.what);
            // A little away from the end the gesture heads for, as after reading a while.
            const double start = g.towards_top ? b.top + std::min(20.0, (b.end - b.top) / 2)
                                               : b.end - std::min(20.0, (b.end - b.top) / 2);
            flick->setProperty("contentY", start);
            settle();
            const auto [lowest, highest] = play(flick, g);
            EXPECT_GE(lowest, b.top) << "the view showed " << b.top - lowest << " px above the content's top";
            EXPECT_LE(highest, b.end) << "the view showed " << highest - b.end << " px below the content's end";
            // The gesture did scroll: it reached the end it headed for, and rests there.
            EXPECT_DOUBLE_EQ(flick->property("contentY").toDouble(), g.towards_top ? b.top : b.end);
        }
    }
}

}  // namespace
