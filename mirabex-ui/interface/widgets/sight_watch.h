// Whether an item can be seen in its window, and a call once it can: what lets an item that
// changes every second leave its drawing until it is scrolled or moved into view.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>

#include <functional>

namespace mirabex::ui::qt {

// Whether some of `item` lies inside its window and inside the clip of every ancestor that
// clips (a scroll view's): it is shown, in a window, and at least one pixel of it is there.
bool in_sight(const QQuickItem& item);

// Calls `seen` at the first frame at which the item is in sight, before the frame's items are
// handed to the renderer, so that what it then asks to be drawn is in that same frame: a card
// scrolled back into view never shows a stale curve. It asks nothing of the frames while no
// wait is pending.
class SightWatch {
public:
    SightWatch(QQuickItem& item, std::function<void()> seen);
    ~SightWatch();
    SightWatch(const SightWatch&) = delete;
    SightWatch& operator=(const SightWatch&) = delete;

    // Until the item is in sight; again while waiting is a no-op. Whatever brings the item
    // into sight makes a frame, so a waiting item need not be asked again between frames.
    void wait();
    void cancel();
    bool waiting() const { return waiting_; }
    // The item moved to another window (or none): a pending wait follows it.
    void window_changed();

private:
    void frame();

    QQuickItem& item_;
    std::function<void()> seen_;
    bool waiting_ = false;
    QMetaObject::Connection frames_;
};

}  // namespace mirabex::ui::qt
