#include "window_gradient.h"

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QQmlListReference>
#include <QQuickWindow>
#include <QSGRenderNode>
#include <QSGRendererInterface>

#include <algorithm>
#include <cmath>

namespace mirabex::ui::qt {

namespace {

// The box's 135° gradient, from its top-left corner on the first stop to its bottom-right one
// on the last, as the window's LinearGradient fills it.
QLinearGradient box_gradient(const QSize& box, const QGradientStops& stops) {
    const qreal w = box.width();
    const qreal h = box.height();
    const qreal half_line = (w + h) / 4;
    QLinearGradient gradient(w / 2 - half_line, h / 2 - half_line, w / 2 + half_line, h / 2 + half_line);
    gradient.setStops(stops);
    return gradient;
}

}  // namespace

void GradientBand::make(const QSize& box, const QGradientStops& stops) {
    box_ = box;
    if (box.isEmpty()) {
        pixels_ = QImage();
        return;
    }
    // Band pixel (u, v) is the box's pixel at any (x, y) with x + y = u + v: one line painted
    // with the box's own gradient, whose value depends on x + y alone, and each row the line
    // moved left by its index. Each row painted with the gradient would not do: the painter
    // rounds the same x + y differently from one row to the next, and a pixel would then change
    // with the row of the band that a repaint happens to copy it from.
    const int length = box.width() + box.height() - 1;
    QImage line(length, 1, QImage::Format_RGB32);
    {
        QPainter painter(&line);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(line.rect(), box_gradient(box, stops));
    }
    const auto* from = reinterpret_cast<const QRgb*>(line.constScanLine(0));
    pixels_ = QImage(length, band_rows, QImage::Format_RGB32);
    for (int v = 0; v < band_rows; ++v) {
        auto* row = reinterpret_cast<QRgb*>(pixels_.scanLine(v));
        const int kept = std::max(0, length - v);
        std::copy_n(from + std::min(v, length), kept, row);
        // Past the box's last diagonal, never copied: the end stop.
        std::fill(row + kept, row + length, from[length - 1]);
    }
}

void GradientBand::draw(QPainter& painter, const QPoint& at, const QRect& rect) const {
    // Rows y0 .. y0 + n - 1 of the box, from x0, are band rows 0 .. n - 1 from x0 + y0.
    for (int y0 = rect.top(); y0 <= rect.bottom(); y0 += band_rows) {
        const int rows = std::min(band_rows, rect.bottom() + 1 - y0);
        painter.drawImage(at + QPoint(rect.left(), y0), pixels_, QRect(rect.left() + y0, 0, rect.width(), rows));
    }
}

namespace {

// Painted straight into the window by the software renderer, in the regions it repaints.
class GradientNode final : public QSGRenderNode {
public:
    explicit GradientNode(QQuickWindow* window) : window_(window) {}

    GradientBand band;
    QGradientStops stops;

    void render(const RenderState* state) override {
        if (band.pixels().isNull() || window_ == nullptr) return;
        auto* painter = static_cast<QPainter*>(
            window_->rendererInterface()->getResource(window_, QSGRendererInterface::PainterResource));
        if (painter == nullptr) return;
        const QTransform to_window = matrix()->toTransform();
        const QRect box(QPoint(0, 0), band.box());
        const QRegion* clip = state->clipRegion();
        const QRegion region = clip != nullptr && !clip->isEmpty() ? *clip : QRegion(to_window.mapRect(box));
        painter->save();
        const bool whole_pixels = to_window.type() <= QTransform::TxTranslate &&
                                  to_window.dx() == std::round(to_window.dx()) &&
                                  to_window.dy() == std::round(to_window.dy());
        if (whole_pixels && painter->device()->devicePixelRatio() == 1 && inheritedOpacity() >= 1) {
            painter->setTransform(QTransform());
            painter->setClipping(false);
            const QPoint at(static_cast<int>(to_window.dx()), static_cast<int>(to_window.dy()));
            for (const QRect& part : region) {
                const QRect inside = part.translated(-at) & box;
                if (!inside.isEmpty()) band.draw(*painter, at, inside);
            }
        } else {
            // Scaled or faded: filled as the Shape fills it.
            painter->setClipRegion(region, Qt::ReplaceClip);
            painter->setTransform(to_window);
            painter->setOpacity(inheritedOpacity());
            painter->fillRect(box, box_gradient(box.size(), stops));
        }
        painter->restore();
    }

    StateFlags changedStates() const override { return {}; }
    RenderingFlags flags() const override { return BoundedRectRendering | OpaqueRendering; }
    QRectF rect() const override { return QRectF(QPointF(0, 0), band.box()); }

private:
    QPointer<QQuickWindow> window_;
};

}  // namespace

WindowGradient::WindowGradient(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents, available());
}

bool WindowGradient::available() {
    // The scene graph chosen by the platform or by QT_QUICK_BACKEND; the graphics interface
    // itself is only known once a window renders.
    return QQuickWindow::sceneGraphBackend() == QLatin1String("software");
}

void WindowGradient::set_gradient(QObject* gradient) {
    if (gradient == gradient_) return;
    QObject::disconnect(updated_);
    gradient_ = gradient;
    // A Shape's gradient says `updated` when one of its stops changes.
    if (gradient != nullptr && gradient->metaObject()->indexOfSignal("updated()") >= 0) {
        updated_ = connect(gradient, SIGNAL(updated()), this, SLOT(read_stops()));
    }
    read_stops();
    emit gradientChanged();
}

QGradientStops WindowGradient::stops_of(QObject* gradient) {
    QGradientStops stops;
    if (gradient == nullptr) return stops;
    const QQmlListReference list(gradient, "stops");
    for (qsizetype i = 0; i < list.count(); ++i) {
        const QObject* stop = list.at(i);
        if (stop == nullptr) continue;
        stops.append({stop->property("position").toReal(), stop->property("color").value<QColor>()});
    }
    return stops;
}

void WindowGradient::read_stops() {
    stops_ = stops_of(gradient_);
    stale_ = true;
    update();
}

void WindowGradient::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickItem::geometryChange(now, before);
    if (now.size() == before.size()) return;
    stale_ = true;
    update();
}

QSGNode* WindowGradient::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    const bool software = window() != nullptr &&
                          window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
    if (!software || width() <= 0 || height() <= 0) {
        delete old;
        return nullptr;
    }
    auto* node = static_cast<GradientNode*>(old);
    if (node == nullptr) {
        node = new GradientNode(window());
        stale_ = true;
    }
    if (stale_) {
        node->stops = stops_;
        node->band.make(QSize(static_cast<int>(std::ceil(width())), static_cast<int>(std::ceil(height()))), stops_);
        node->markDirty(QSGNode::DirtyMaterial);
        stale_ = false;
    }
    return node;
}

}  // namespace mirabex::ui::qt
