#include "typography.h"

#include <QFontMetricsF>
#include <QRegularExpression>
#include <QTextLayout>
#include <QTextOption>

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

bool is_hyphen(QChar c) { return c == QLatin1Char('-') || c == QChar(0x2010); }

// A space a line may break at: not the no-break ones that keep a number with its unit.
bool is_breaking_space(QChar c) {
    return c.isSpace() && c != kNoBreakSpace && c != QChar(0x202F) && c != QChar(0x2007);
}

// Where the lines of `text` start, laid out as a wrapped Text item lays out a plain text.
QList<int> line_starts(const QString& text, const QFont& font, qreal width) {
    QString laid_out = text;
    laid_out.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laid_out, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    QList<int> starts;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        starts.push_back(line.textStart());
    }
    layout.endLayout();
    return starts;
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

QString Typography::keep_hyphenated_words(const QString& text, const QFont& font, qreal width) {
    if (width <= 0 || std::none_of(text.begin(), text.end(), is_hyphen)) return text;
    QString out = text;
    // Each pass moves the first cut word to the next line; the lines before it stay as they were.
    for (int from = 1;;) {
        const QList<int> starts = line_starts(out, font, width);
        int moved_to = -1;
        for (int i = from; i < starts.size() && moved_to < 0; ++i) {
            const int start = starts[i];
            if (start >= out.size() || !is_hyphen(out[start - 1]) || out[start].isSpace()) continue;
            int word = start - 1;
            while (word > 0 && !is_breaking_space(out[word - 1])) --word;
            // Only a word that began on the line before can move: one that began further up
            // is wider than a line, and the layout breaks it wherever it must.
            if (word > starts[i - 1] && (out[word - 1] == QLatin1Char(' ') || out[word - 1] == QLatin1Char('\t'))) {
                out[word - 1] = QChar::LineSeparator;
                moved_to = i;
            }
        }
        if (moved_to < 0) return out;
        from = moved_to;
    }
}

}  // namespace mirabex::ui::qt
