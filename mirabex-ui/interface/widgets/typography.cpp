#include "typography.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace mirabex::ui::qt {

int Typography::line_height(const QFont& font) {
    const QFontMetricsF metrics(font);
    return static_cast<int>(std::ceil(metrics.ascent() + metrics.descent() + std::max<qreal>(0, metrics.leading())));
}

}  // namespace mirabex::ui::qt
