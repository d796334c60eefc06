/*
 * An item's sight test runs in scene coordinates, and a one-shot wait repeats it at each frame
 * until it passes, following the item between windows.
 */
#include "sight_watch.h"

#include <QQuickWindow>

#include <utility>

namespace mirabex::ui::qt {

bool in_sight(const QQuickItem& item) {
    QQuickWindow* window = item.window();
    if (window == nullptr || !item.isVisible() || item.width() <= 0 || item.height() <= 0) return false;
    QRectF seen(QPointF(0, 0), QSizeF(window->size()));
    // Starts at the parent, so the item's own clip is ignored; a clip from y 120 in a window 100
    // high leaves nothing and ends the walk.
    for (const QQuickItem* at = item.parentItem(); at != nullptr && !seen.isEmpty(); at = at->parentItem()) {
        if (at->clip()) seen &= at->mapRectToScene(at->clipRect());
    }
    return seen.intersects(item.mapRectToScene(QRectF(0, 0, item.width(), item.height())));
}

SightWatch::SightWatch(QQuickItem& item, std::function<void()> seen) : item_(item), seen_(std::move(seen)) {}

SightWatch::~SightWatch() { cancel(); }

void SightWatch::wait() {
    if (waiting_) return;
    waiting_ = true;
    // Connects only because the flag is already set; with no window, the wait stays pending until
    // the next window_changed().
    window_changed();
}

void SightWatch::cancel() {
    waiting_ = false;
    QObject::disconnect(frames_);
    frames_ = {};
}

void SightWatch::window_changed() {
    QObject::disconnect(frames_);
    frames_ = {};
    if (!waiting_ || item_.window() == nullptr) return;
    // Emitted on the interface thread at every frame, after the animations have moved the items
    // and before they are synchronised with the renderer.
    frames_ = QObject::connect(item_.window(), &QQuickWindow::afterAnimating, &item_, [this] { frame(); },
                               Qt::DirectConnection);
}

void SightWatch::frame() {
    if (!waiting_ || !in_sight(item_)) return;
    // Before the call, so that a wait() made inside seen_ keeps its new connection.
    cancel();
    seen_();
}

}  // namespace mirabex::ui::qt
