// Counting the pixels of a colour in a grabbed window, for the tests that look at what is drawn.
#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>

#include <cstdlib>

namespace mirabex::ui::testing {

// Pixels of `image` inside `area` (scene coordinates) within `tolerance` of `colour`.
inline int count_colour(const QImage& image, const QRectF& area, const QColor& colour, int tolerance = 60) {
    int count = 0;
    const QRect box = area.toAlignedRect().intersected(image.rect());
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue()) <
                tolerance) {
                ++count;
            }
        }
    }
    return count;
}

}  // namespace mirabex::ui::testing
