#include "typography.h"

#include <QFontMetricsF>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace mirabex::ui::qt {
namespace {

constexpr QChar kNoBreakSpace(0x00A0);

// A digit, one space, then a unit of the program's texts that ends there (a letter or digit
// after it makes it a word: "5 s" is a duration, "5 secondes" is not glued).
const QRegularExpression& unit_space() {
    static const QRegularExpression expression(QStringLiteral(
        "(?<=\\d) (?=(?:%|°C|°|[kKMGT]?o|[KMGT]i?B|[kMG]?Hz|[mk]?Wh|[mk]?W|m?V|m?Ah|mA|ms|min|s|h)(?![\\p{L}\\p{N}]))"));
    return expression;
}

}  // namespace

int Typography::line_height(const QFont& font) {
    const QFontMetricsF metrics(font);
    return static_cast<int>(std::ceil(metrics.ascent() + metrics.descent() + std::max<qreal>(0, metrics.leading())));
}

QString Typography::keep_units(const QString& text) {
    if (!text.contains(QLatin1Char(' '))) return text;
    QString out = text;
    out.replace(unit_space(), QString(kNoBreakSpace));
    out.replace(QStringLiteral(" \u00b7"), QString(kNoBreakSpace) + QChar(0x00B7));
    return out;
}

}  // namespace mirabex::ui::qt
