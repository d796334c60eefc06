// The shared components of the pages, each on its own: sizes, positions, colours, wrapping and
// elision as the pages rely on them. Text sizes come from the fonts, so the checks are
// relations between measured heights, never glyph widths.
#include <QAccessible>
#include <QEasingCurve>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickImageProvider>
#include <QPainter>
#include <QQuickPaintedItem>
#include <QRawFont>
#include <QSet>
#include <QSignalSpy>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>

#include "../../interface/widgets/curve_shape.h"
#include "../../interface/widgets/curve_stroke.h"
#include "qt/record_list_model.h"
#include "support/widget_fixture.h"
#include "texts/ui_texts.h"

using namespace mirabex::ui;
using mirabex::ui::testing::WidgetTest;

namespace {

QString long_text(int words) {
    QString text;
    for (int i = 0; i < words; ++i) text += QStringLiteral("mot%1 ").arg(i);
    return text.trimmed();
}

int line_count(QQuickItem* text) { return text->property("lineCount").toInt(); }
bool truncated(QQuickItem* text) { return text->property("truncated").toBool(); }

// ---- PageHeader ---------------------------------------------------------------------------

TEST_F(WidgetTest, PageHeaderStacksItsTextsAndReportsTheirHeight) {
    QQuickItem* header = load(QStringLiteral(
        "PageHeader { width: 340; kicker: 'MIRABEX'; title: 'ThinkPad X1 Nano'; subtitle: 'Identité' }"));
    ASSERT_NE(header, nullptr);
    QQuickItem* kicker = part(header, "header_kicker");
    QQuickItem* title = part(header, "header_title");
    QQuickItem* subtitle = part(header, "header_subtitle");
    const double hk = kicker->height();
    const double ht = title->height();
    const double hs = subtitle->height();
    EXPECT_EQ(kicker->y(), 0);
    EXPECT_EQ(title->y(), hk + 6);
    EXPECT_EQ(subtitle->y(), hk + 6 + ht + 6);
    EXPECT_EQ(num(header, "implicitHeight"), hk + ht + hs + 12);
    for (QQuickItem* text : {kicker, title, subtitle}) {
        EXPECT_EQ(text->height(), std::ceil(text->height())) << "heights are whole pixels";
        EXPECT_EQ(text->width(), 340);
        EXPECT_EQ(text->property("textFormat").toInt(), 0) << "Text.PlainText";
    }
    EXPECT_EQ(kicker->property("color").value<QColor>(), QColor("#ef7d63"));
    EXPECT_EQ(title->property("color").value<QColor>(), QColor("#fff8f6"));
    EXPECT_EQ(subtitle->property("color").value<QColor>(), QColor("#9a8d8a"));

    // More height than it asks for stays empty below the subtitle.
    header->setHeight(400);
    settle();
    EXPECT_EQ(subtitle->y(), hk + 6 + ht + 6);

    // A long title wraps and the header grows by the extra lines; a wider header re-measures.
    header->setProperty("title", long_text(14));
    settle();
    const int lines = line_count(title);
    EXPECT_GT(lines, 1);
    EXPECT_GT(title->height(), ht * 1.5);
    EXPECT_EQ(num(header, "implicitHeight"), hk + title->height() + hs + 12);
    EXPECT_EQ(subtitle->y(), hk + 6 + title->height() + 6);
    header->setWidth(900);
    settle();
    EXPECT_LT(line_count(title), lines);

    // A kicker wider than the header stays on one line, without "…".
    header->setWidth(60);
    header->setProperty("kicker", QStringLiteral("DIAGNOSTICS ET COMPATIBILITÉ"));
    settle();
    EXPECT_EQ(line_count(kicker), 1);
    EXPECT_FALSE(truncated(kicker));
    EXPECT_EQ(kicker->height(), hk);
}

TEST_F(WidgetTest, SectionLabelStaysOnOneLine) {
    QQuickItem* label = load(QStringLiteral("SectionLabel { width: 40; text: 'PÉRIPHÉRIQUES PNP' }"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(line_count(label), 1);
    EXPECT_FALSE(truncated(label));
    EXPECT_GT(num(label, "implicitWidth"), 40);
    EXPECT_EQ(label->property("color").value<QColor>(), QColor("#9a8d8a"));
    EXPECT_EQ(label->property("font").value<QFont>().pixelSize(), 10);
}

// ---- InfoRow ------------------------------------------------------------------------------

TEST_F(WidgetTest, InfoRowHeightFollowsTheSource) {
    const struct {
        const char* source;
        double height;
    } cases[] = {{"", 32}, {" ", 48}, {"SMBIOS type 0 (BIOS) : Version", 48}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        QQuickItem* row = load(QStringLiteral("InfoRow { width: 400; label: 'Version BIOS'; value: 'N2WET38W' }"));
        ASSERT_NE(row, nullptr);
        row->setProperty("source", QString::fromUtf8(c.source));
        settle();
        EXPECT_EQ(row->height(), c.height);
        EXPECT_EQ(row->property("has_note").toBool(), c.height == 48);
        QQuickItem* note = part(row, "info_row_source");
        EXPECT_EQ(note->isVisible(), c.height == 48);

        // The divider is the row's last pixel line, across the whole row.
        const QRectF divider = rect_in(part(row, "info_row_divider"), row);
        EXPECT_EQ(divider, QRectF(0, c.height - 1, 400, 1));

        // Caption 132 px at the left over the full height, centred; in the column from 144 px
        // the value and the note are centred as a pair, and a value without a note is centred
        // alone, on the caption's line.
        QQuickItem* caption_text = part(row, "info_row_label");
        const QRectF caption = rect_in(caption_text, row);
        EXPECT_EQ(caption, QRectF(0, 0, 132, c.height));
        EXPECT_EQ(caption_text->property("verticalAlignment").toInt(), Qt::AlignVCenter);
        QQuickItem* value = part(row, "info_row_value");
        const QRectF value_box = rect_in(value, row);
        const QRectF note_box = rect_in(note, row);
        EXPECT_EQ(value_box.x(), 144);
        EXPECT_EQ(value_box.width(), 400 - 144);
        EXPECT_EQ(note_box.y(), value_box.bottom() + 2);
        if (c.height == 48) {
            EXPECT_DOUBLE_EQ(value_box.top() + note_box.bottom(), c.height);
        } else {
            EXPECT_DOUBLE_EQ(value_box.center().y(), c.height / 2);
        }
    }
}

TEST_F(WidgetTest, InfoRowCutsLongTextsOnOneLineWithAnEllipsis) {
    QQuickItem* row = load(QStringLiteral("InfoRow { width: 320 }"));
    ASSERT_NE(row, nullptr);
    row->setProperty("label", QStringLiteral("Version BIOS la plus récente publiée"));
    row->setProperty("value", long_text(30));
    row->setProperty("source", QStringLiteral("Win32_PnPEntity · ") + long_text(30));
    settle();
    QQuickItem* caption = part(row, "info_row_label");
    QQuickItem* value = part(row, "info_row_value");
    QQuickItem* note = part(row, "info_row_source");
    EXPECT_TRUE(truncated(value));
    EXPECT_TRUE(value->property("text").toString().endsWith(QStringLiteral("mot29")));  // the text itself is whole
    EXPECT_EQ(line_count(value), 1);
    EXPECT_TRUE(truncated(note));
    EXPECT_EQ(line_count(note), 1);
    // A caption wider than its column ends in "…" rather than half a letter; a screen reader
    // still gets all of it.
    EXPECT_GT(num(caption, "implicitWidth"), 132);
    EXPECT_TRUE(truncated(caption));
    EXPECT_EQ(line_count(caption), 1);
    EXPECT_EQ(caption->width(), 132);
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(caption);
    ASSERT_NE(spoken, nullptr);
    EXPECT_EQ(spoken->text(QAccessible::Name), QStringLiteral("Version BIOS la plus récente publiée"));
    row->setProperty("label", QStringLiteral("Fabricant"));
    settle();
    EXPECT_FALSE(truncated(caption));
    EXPECT_EQ(value->property("font").value<QFont>().family(), QStringLiteral("Consolas"));
}

// The delegate of the fact lists over the window's real row model: rows stack, a row with a
// source is 16 px taller, and a republished row updates its delegate in place.
TEST_F(WidgetTest, InfoRowTreeRepeatsOneRowPerModelEntry) {
    qt::RecordListModel<qt::DiagnosticRowItem> rows;
    rows.replace({{"Fabricant", "", "LENOVO"},
                  {"Version BIOS", "SMBIOS type 0 (BIOS) : Version", "N2WET38W"},
                  {"Date BIOS", "", "2023-05-04"}});
    QQuickItem* list = load(QStringLiteral(
        "Column { width: 500; property var rows; Repeater { model: parent.rows; InfoRowTree { width: 464 } } }"));
    ASSERT_NE(list, nullptr);
    list->setProperty("rows", QVariant::fromValue(static_cast<QObject*>(&rows)));
    settle();
    auto delegates = [&] {
        std::vector<QQuickItem*> out;
        for (QQuickItem* child : list->childItems()) {
            if (child->property("has_note").isValid()) out.push_back(child);
        }
        return out;
    };
    auto before = delegates();
    ASSERT_EQ(before.size(), 3U);
    const double expected_y[] = {0, 32, 80};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(before[i]->x(), 18);
        EXPECT_EQ(before[i]->y(), expected_y[i]);
        EXPECT_EQ(before[i]->width(), 464);
    }
    EXPECT_EQ(part(before[1], "info_row_value")->property("text").toString(), QStringLiteral("N2WET38W"));
    EXPECT_EQ(part(before[1], "info_row_source")->property("text").toString(),
              QStringLiteral("SMBIOS type 0 (BIOS) : Version"));

    rows.replace({{"Fabricant", "", "LENOVO"}, {"Version BIOS", "", "N2WET39W"}, {"Date BIOS", "", "2023-05-04"}});
    settle();
    auto after = delegates();
    ASSERT_EQ(after.size(), 3U);
    EXPECT_EQ(after[1], before[1]);
    EXPECT_EQ(after[1]->height(), 32);
    EXPECT_EQ(after[2]->y(), 64);
    EXPECT_EQ(part(after[1], "info_row_value")->property("text").toString(), QStringLiteral("N2WET39W"));
}

// ---- MetricCard ---------------------------------------------------------------------------

TEST_F(WidgetTest, MetricCardColoursTheCurveByExactKey) {
    const struct {
        const char* key;
        const char* colour;
    } cases[] = {{"cpu", "#ff8a72"},  {"ram", "#4da3ff"}, {"gpu", "#35d07f"}, {"temp", "#35d07f"},
                 {"freq", "#4da3ff"}, {"power", "#ffb020"}, {"", "#ffb020"}, {"CPU", "#ffb020"},
                 {"cpu ", "#ffb020"}};
    QQuickItem* card = load(QStringLiteral("MetricCard { width: 300; height: 200; card: ({ key: 'cpu' }) }"));
    ASSERT_NE(card, nullptr);
    for (const auto& c : cases) {
        QVariantMap data{{QStringLiteral("key"), QString::fromUtf8(c.key)}};
        card->setProperty("card", data);
        settle();
        EXPECT_EQ(card->property("curve_color").value<QColor>(), QColor(c.colour)) << "key '" << c.key << "'";
    }
}

TEST_F(WidgetTest, MetricCardGivesTheChartWhatTheTextsLeaveButNeverLessThan54) {
    QQuickItem* card = load(QStringLiteral(
        "MetricCard { width: 300; height: 100; card: ({ caption: 'PROCESSEUR', line: 'Intel Core i7', "
        "value: '42 %', note: 'Charge totale', key: 'cpu', curve: 'M 0 50 L 1000 50' }) }"));
    ASSERT_NE(card, nullptr);
    QQuickItem* chart = part(card, "metric_chart");
    QQuickItem* value = part(card, "metric_value");
    QQuickItem* caption = part(card, "metric_caption");
    QQuickItem* line = part(card, "metric_line");
    QQuickItem* note = part(card, "metric_note");
    const double heading = std::max(caption->height() + 3 + line->height(), value->height());
    EXPECT_EQ(num(card, "implicitHeight"), 18 + heading + 10 + 54 + 10 + note->height() + 18);
    EXPECT_EQ(chart->height(), 54);
    EXPECT_EQ(chart->y(), 18 + heading + 10);
    EXPECT_EQ(note->y(), chart->y() + 54 + 10);

    card->setHeight(260);
    settle();
    EXPECT_EQ(chart->height(), 260 - 36 - 20 - heading - note->height());
    EXPECT_EQ(note->y() + note->height() + 18, 260);
    EXPECT_EQ(rect_in(chart, card), QRectF(18, 18 + heading + 10, 300 - 36, chart->height()));

    // The value sits at the right end of the heading; the caption column takes the rest but an
    // 8 px gap.
    EXPECT_EQ(rect_in(value, card).right(), 300 - 18);
    EXPECT_EQ(caption->width() + 8 + value->width(), 300 - 36);
    // The value is the taller: the caption and the line share the spare height.
    const double spare = (heading - caption->height() - 3 - line->height()) / 2;
    EXPECT_EQ(line->y(), caption->height() + spare + 3);

    // Three grid lines: top, middle, last pixel line.
    const auto grid = parts(chart, "metric_grid_line");
    ASSERT_EQ(grid.size(), 3U);
    EXPECT_EQ(grid[0]->y(), 0);
    EXPECT_NEAR(grid[1]->y(), chart->height() / 2, 0.5);
    EXPECT_EQ(grid[2]->y(), chart->height() - 1);
}

// The value keeps its whole width; the texts beside it are cut where it begins, so that nothing
// is drawn under it.
TEST_F(WidgetTest, MetricCardCutsTheTextsBesideTheValueButNotTheValue) {
    QQuickItem* card = load(QStringLiteral("MetricCard { width: 240; height: 180 }"));
    ASSERT_NE(card, nullptr);
    card->setProperty("card", QVariantMap{{QStringLiteral("caption"), QStringLiteral("CONSOMMATION ÉLECTRIQUE")},
                                          {QStringLiteral("line"), long_text(20)},
                                          {QStringLiteral("value"), QStringLiteral("123456.7 W")},
                                          {QStringLiteral("note"), long_text(20)}});
    settle();
    EXPECT_TRUE(truncated(part(card, "metric_line")));
    EXPECT_TRUE(truncated(part(card, "metric_note")));
    EXPECT_TRUE(truncated(part(card, "metric_caption")));
    EXPECT_FALSE(truncated(part(card, "metric_value")));
    EXPECT_EQ(line_count(part(card, "metric_caption")), 1);
    EXPECT_LE(rect_in(part(card, "metric_caption"), card).right(), rect_in(part(card, "metric_value"), card).left());

    // With room to spare the caption is whole.
    card->setProperty("card", QVariantMap{{QStringLiteral("caption"), QStringLiteral("CONSOMMATION")},
                                          {QStringLiteral("value"), QStringLiteral("7.4 W")}});
    settle();
    EXPECT_FALSE(truncated(part(card, "metric_caption")));
}

// A card bound to the window's power_card reads the record's fields through Qt's value type.
TEST_F(WidgetTest, MetricCardShowsARecordOfTheWindow) {
    QQuickItem* card = load(QStringLiteral("MetricCard { width: 300; height: 180 }"));
    ASSERT_NE(card, nullptr);
    qt::MetricCardData data;
    data.caption = QStringLiteral("CONSOMMATION");
    data.value = QStringLiteral("7.4 W");
    data.line = QStringLiteral("BatteryState · powrprof");
    data.note = QStringLiteral("Décharge mesurée");
    data.key = QStringLiteral("power");
    data.curve = QStringLiteral("M 0 50 L 1000 50");
    card->setProperty("card", QVariant::fromValue(data));
    settle();
    EXPECT_EQ(part(card, "metric_caption")->property("text").toString(), data.caption);
    EXPECT_EQ(part(card, "metric_value")->property("text").toString(), data.value);
    EXPECT_EQ(part(card, "metric_line")->property("text").toString(), data.line);
    EXPECT_EQ(part(card, "metric_note")->property("text").toString(), data.note);
    EXPECT_EQ(card->property("curve_color").value<QColor>(), QColor("#ffb020"));
    EXPECT_TRUE(part(card, "metric_curve")->isVisible());
}

TEST_F(WidgetTest, MetricCardDrawsOnlyCompletePathData) {
    const struct {
        const char* curve;
        bool drawn;
    } cases[] = {
        {"M 0 100 L 16.9 80.0 L 33.9 75.5 M 101.7 20.0 L 118.6 30.0", true},
        {"M0,0L10,10", true},
        {"m 1 2 l 3 4 h 5 v 6 z", true},
        {"M 0 0", true},  // a move alone: valid, draws nothing visible
        {"M 0 0 C 1 2 3 4 5 6 Q 1 2 3 4", true},
        {"", false},
        {"<b>x</b><img src=a.png>", false},
        {"M 0", false},
        {"L 0 0", false},
        {"M 0 0 L 10", false},
        {"M 0 0 L 500 50 X 5 5", false},
        {"M 0 0 Z 4", false},
        {"M 0 0 L 1e3 5e1", true},
        {"M 0 0 L 10 10 #", false},
        {"M.5.5L-1-1", true},  // numbers run together as SVG allows
        {"M 0 0 L 1e 5", false},
        {"M 0 0 L - 5", false},
        {"M 0 0 L 5 5 Z M 1 1", true},
        {"M 0 0 L 1-2", true},       // a sign starts the next number
        {"M .5 .5 L 5. 5.", true},
        {"M 0 0 L 10 10 Z", true},
        {"M 0 0 L . 5", false},      // a point alone is no number
        {"M 5e 5", false},           // "e" without digits is a letter, and no command
        {"M 1e+2 2E-1", true},
        {"\tM\n0,0\u00a0L 1 1 ", true},
        {"M 0 0 L 10 10 M", false},  // a move without its point
    };
    QQuickItem* card = load(QStringLiteral("MetricCard { width: 300; height: 200 }"));
    ASSERT_NE(card, nullptr);
    for (const auto& c : cases) {
        card->setProperty("card", QVariantMap{{QStringLiteral("curve"), QString::fromUtf8(c.curve)}});
        settle();
        EXPECT_EQ(part(card, "metric_curve")->property("drawn").toBool(), c.drawn) << "'" << c.curve << "'";
    }
}

// The curve is stretched over the chart area (the grid lines mark 100 %, 50 % and 0 %) with a
// stroke that stays 2 px; an invalid path or a lone move draws no curve but the rest of the card.
TEST_F(WidgetTest, MetricCardStretchesTheCurveOverTheChart) {
    QQuickItem* card = load(QStringLiteral(
        "MetricCard { width: 420; height: 260; card: ({ caption: 'PROCESSEUR', value: '42 %', key: 'cpu', "
        "line: 'Intel', note: 'Charge' }) }"));
    ASSERT_NE(card, nullptr);
    const QColor curve("#ff8a72");
    QQuickItem* chart = part(card, "metric_chart");
    const QRectF area = rect_in(chart, window()->contentItem());
    ASSERT_GT(area.height(), 100);  // far from the 10:1 shape of the view box
    auto set_curve = [&](const char* path) {
        card->setProperty("card", QVariantMap{{QStringLiteral("caption"), QStringLiteral("PROCESSEUR")},
                                              {QStringLiteral("value"), QStringLiteral("42 %")},
                                              {QStringLiteral("key"), QStringLiteral("cpu")},
                                              {QStringLiteral("curve"), QString::fromUtf8(path)}});
        settle();
        return grab();
    };
    auto corner = [&](double fx, double fy) {
        const QPointF p(area.left() + fx * area.width(), area.top() + fy * area.height());
        return QRectF(p.x() - 3, p.y() - 3, 6, 6);
    };

    // 0 % runs along the bottom grid line and 100 % along the top one, from edge to edge.
    QImage image = set_curve("M 0 100 L 1000 100 M 0 0 L 1000 0");
    for (double fx : {0.02, 0.5, 0.98}) {
        EXPECT_GT(count_colour(image, corner(fx, 0.0), curve), 0) << "top at " << fx;
        EXPECT_GT(count_colour(image, corner(fx, 1.0), curve), 0) << "bottom at " << fx;
    }
    // A diagonal reaches both corners.
    image = set_curve("M 0 0 L 1000 100");
    EXPECT_GT(count_colour(image, corner(0.01, 0.01), curve), 0);
    EXPECT_GT(count_colour(image, corner(0.99, 0.99), curve), 0);
    // A level line at 50 % lies on the middle grid line, 2 px thick however tall the chart.
    image = set_curve("M 0 50 L 1000 50");
    // Coverage across the line, from the red channel over the card's fill (15 on black).
    const int x = static_cast<int>(area.center().x());
    double thickness = 0;
    for (int y = static_cast<int>(area.top()) + 2; y < static_cast<int>(area.bottom()) - 2; ++y) {
        thickness += (image.pixelColor(x, y).red() - 15) / (255.0 - 15);
    }
    EXPECT_NEAR(thickness, 2.0, 0.3);
    EXPECT_GT(count_colour(image, corner(0.5, 0.5), curve), 0);

    // Nothing of the curve for a lone move or broken data; texts and grid still there.
    for (const char* path : {"M 0 0", "M 0 50 L 1000 50 X"}) {
        image = set_curve(path);
        EXPECT_EQ(count_colour(image, area.adjusted(-2, -2, 2, 2), curve), 0) << path;
        EXPECT_EQ(part(card, "metric_value")->property("text").toString(), QStringLiteral("42 %"));
        EXPECT_TRUE(part(card, "metric_value")->isVisible());
        EXPECT_EQ(parts(chart, "metric_grid_line").size(), 3U);
        // The top grid line: white at alpha 0x26 over the card's white at alpha 0x0f, on black.
        EXPECT_GT(count_colour(image, QRectF(area.left() + 10, area.top(), 20, 1), QColor(51, 51, 51), 12), 15);
    }
}

// A curve's stroke paints only a band of rows around the curve, and there the very pixels of a
// painting of the whole stroke: nothing of the curve is lost at the band's edges or moved.
TEST_F(WidgetTest, CurveStrokePaintsItsCurvesRowsAsAWholeStrokeWould) {
    QQuickItem* stroke = load(QStringLiteral("CurveStroke { x: 10.5; y: 7.25; width: 301; height: 41.5; color: '#35d07f' }"));
    ASSERT_NE(stroke, nullptr);
    ASSERT_EQ(stroke->childItems().size(), 1);
    auto* band = qobject_cast<QQuickPaintedItem*>(stroke->childItems().front());
    ASSERT_NE(band, nullptr);
    const char* const paths[] = {
        "M 0 100.0 L 500.0 100.0 L 1000.0 100.0",  // along 0 %
        "M 0 0.0 L 1000.0 0.0",                    // along 100 %
        "M 0 50.0 L 1000.0 50.0",
        "M 0 0.0 L 1000.0 100.0",
        "M 0 97.5 L 16.9 91.0 L 33.9 99.9 L 50.8 12.0 L 67.8 98.0 M 101.7 60.0 L 118.6 61.0",
        "M 0 40.0 L 0.5 40.0 L 1.0 60.0 L 1.5 40.0",  // steep, short segments
        "M 0 0 C 300 100 600 0 1000 100",            // the general reader's flattening
    };
    const auto check = [&](const char* path) {
        SCOPED_TRACE(path);
        const QSize size(static_cast<int>(std::ceil(stroke->width())), static_cast<int>(std::ceil(stroke->height())));
        QImage whole(size, QImage::Format_ARGB32_Premultiplied);
        whole.fill(Qt::transparent);
        {
            const qreal m = mirabex::ui::qt::CurveStroke::margin();
            const QTransform to_box = QTransform::fromScale((stroke->width() - 2 * m) / 1000, (stroke->height() - 2 * m) / 100) *
                                      QTransform::fromTranslate(m, m);
            std::vector<QLineF> segments;
            mirabex::ui::qt::CurveShape(QString::fromLatin1(path)).segments(to_box, segments);
            QPainter painter(&whole);
            QPen pen(QColor("#35d07f"), 2);
            pen.setCapStyle(Qt::SquareCap);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(pen);
            painter.drawLines(segments.data(), static_cast<int>(segments.size()));
        }
        ASSERT_EQ(band->y(), std::floor(band->y()));
        ASSERT_EQ(band->width(), stroke->width());
        QImage part(size.width(), static_cast<int>(std::ceil(band->height())), QImage::Format_ARGB32_Premultiplied);
        part.fill(Qt::transparent);
        {
            QPainter painter(&part);
            painter.setRenderHint(QPainter::Antialiasing);
            band->paint(&painter);
        }
        const int top = static_cast<int>(band->y());
        int painted_rows = 0;
        for (int y = 0; y < size.height(); ++y) {
            const bool in_band = y >= top && y < top + part.height();
            const bool row_painted = [&] {
                for (int x = 0; x < size.width(); ++x) {
                    if (qAlpha(whole.pixel(x, y)) != 0) return true;
                }
                return false;
            }();
            painted_rows += row_painted ? 1 : 0;
            if (!in_band) {
                EXPECT_FALSE(row_painted) << "row " << y << " of the curve lies outside the band";
                continue;
            }
            for (int x = 0; x < size.width(); ++x) {
                ASSERT_EQ(part.pixel(x, y - top), whole.pixel(x, y)) << x << ", " << y;
            }
        }
        EXPECT_LE(part.height(), painted_rows + 6) << "the band is not much taller than the curve";
    };
    for (const char* path : paths) {
        stroke->setProperty("path", QString::fromLatin1(path));
        settle();
        check(path);
    }
    // A new size lays the band out again, within the stroke.
    stroke->setProperty("path", QString::fromLatin1(paths[3]));
    stroke->setSize(QSizeF(207.5, 23));
    settle();
    EXPECT_LE(band->y() + band->height(), stroke->height());
    check(paths[3]);
}

// Cards side by side line up whatever their values: a missing value ("—") takes no more
// height than a figure, so that the charts and their grid lines sit on the same rows.
TEST_F(WidgetTest, MetricCardsSideBySideKeepTheirGridLinesOnTheSameRows) {
    QQuickItem* row = load(QStringLiteral(
        "Row { spacing: 20\n"
        "  MetricCard { objectName: 'missing'; width: 300; height: 200; card: ({ caption: 'PUISSANCE', "
        "line: 'Batterie', value: '—', note: 'non disponible', key: 'power' }) }\n"
        "  MetricCard { objectName: 'figure'; width: 300; height: 200; card: ({ caption: 'PROCESSEUR', "
        "line: 'Intel Core i7', value: '47 %', note: 'Charge totale', key: 'cpu' }) } }"));
    ASSERT_NE(row, nullptr);
    QQuickItem* cards[] = {part(row, "missing"), part(row, "figure")};
    ASSERT_TRUE(cards[0] != nullptr && cards[1] != nullptr);
    for (const char* name : {"metric_value", "metric_caption", "metric_line", "metric_note", "metric_chart"}) {
        EXPECT_EQ(rect_in(part(cards[0], name), cards[0]).y(), rect_in(part(cards[1], name), cards[1]).y()) << name;
        EXPECT_EQ(part(cards[0], name)->height(), part(cards[1], name)->height()) << name;
    }

    // On screen: the rows of each chart's middle column that carry the grid's colour (white at
    // alpha 0x26 over the card's fill, on black).
    const QImage image = grab();
    const auto grid_rows = [&](QQuickItem* card) {
        const QRectF chart = rect_in(part(card, "metric_chart"), window()->contentItem());
        std::vector<int> rows;
        for (int y = static_cast<int>(chart.top()) - 4; y <= static_cast<int>(chart.bottom()) + 4; ++y) {
            if (count_colour(image, QRectF(chart.center().x() - 10, y, 20, 1), QColor(51, 51, 51), 12) == 20) {
                rows.push_back(y);
            }
        }
        return rows;
    };
    const std::vector<int> missing = grid_rows(cards[0]);
    EXPECT_EQ(missing.size(), 3U);
    EXPECT_EQ(missing, grid_rows(cards[1]));
}

// ---- StatTile -----------------------------------------------------------------------------

TEST_F(WidgetTest, StatTileSharesExtraHeightEquallyAmongItsTexts) {
    QQuickItem* tile = load(QStringLiteral(
        "StatTile { width: 200; caption: 'CHARGE MOYENNE'; value: '37 %'; note: 'sur 8 cœurs logiques' }"));
    ASSERT_NE(tile, nullptr);
    QQuickItem* bar = part(tile, "tile_accent");
    QQuickItem* caption = part(tile, "tile_caption");
    QQuickItem* value = part(tile, "tile_value");
    QQuickItem* note = part(tile, "tile_note");
    const double hc = caption->height();
    const double hv = value->height();
    const double hn = note->height();
    const double natural = 14 + 3 + 4 + hc + 4 + hv + 4 + hn + 14;
    EXPECT_EQ(num(tile, "implicitHeight"), natural);

    const struct {
        double extra;
        double shift;  // of each cell's height
    } cases[] = {{0, 0}, {30, 10}, {3, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extra);
        tile->setHeight(natural + c.extra);
        settle();
        EXPECT_EQ(rect_in(bar, tile), QRectF(14, 14, 24, 3));
        EXPECT_EQ(caption->y(), 21);
        EXPECT_EQ(value->y(), 21 + hc + c.shift + 4);
        EXPECT_EQ(note->y(), 21 + hc + 4 + hv + 4 + 2 * c.shift);
        // The note's cell ends 14 px above the bottom.
        EXPECT_EQ(note->y() + hn + c.shift + 14, tile->height());
        for (QQuickItem* text : {caption, value, note}) EXPECT_EQ(rect_in(text, tile).x(), 14);
    }
    EXPECT_EQ(bar->property("color").value<QColor>().alpha(), 0) << "no accent: transparent";
}

TEST_F(WidgetTest, StatTileWidthIgnoresTheNoteOnceItIsCut) {
    QQuickItem* tile = load(QStringLiteral("StatTile { caption: 'CŒUR'; value: '9 %'; note: 'x' }"));
    ASSERT_NE(tile, nullptr);
    const double with_short_note = num(tile, "implicitWidth");
    tile->setProperty("note", QStringLiteral("une note bien plus longue que la tuile"));
    settle();
    const double with_long_note = num(tile, "implicitWidth");
    tile->setProperty("note", long_text(20));
    settle();
    EXPECT_EQ(num(tile, "implicitWidth"), with_long_note);
    EXPECT_GE(with_long_note, with_short_note);

    // A caption wider than everything else sets the width alone: its width and 28 px.
    tile->setProperty("caption", QStringLiteral("UNE LÉGENDE TRÈS LONGUE POUR UNE TUILE"));
    settle();
    QQuickItem* caption = part(tile, "tile_caption");
    EXPECT_EQ(num(tile, "implicitWidth"), std::ceil(num(caption, "implicitWidth")) + 28);
    tile->setWidth(num(tile, "implicitWidth"));
    settle();
    EXPECT_TRUE(truncated(part(tile, "tile_note")));
    EXPECT_FALSE(truncated(caption));
    EXPECT_FALSE(truncated(part(tile, "tile_value")));
}

TEST_F(WidgetTest, StatTilesSideBySideKeepTheirTextsOnTheSameRows) {
    QQuickItem* row = load(QStringLiteral(
        "Row { spacing: 12\n"
        "  StatTile { objectName: 'missing'; width: 200; caption: 'PUISSANCE'; value: '—'; note: 'sur secteur' }\n"
        "  StatTile { objectName: 'figure'; width: 200; caption: 'CHARGE MOYENNE'; value: '47 %'; note: 'sur 8 cœurs' } }"));
    ASSERT_NE(row, nullptr);
    QQuickItem* missing = part(row, "missing");
    QQuickItem* figure = part(row, "figure");
    ASSERT_TRUE(missing != nullptr && figure != nullptr);
    EXPECT_EQ(missing->height(), figure->height());
    for (const char* name : {"tile_caption", "tile_value", "tile_note"}) {
        EXPECT_EQ(part(missing, name)->y(), part(figure, name)->y()) << name;
        EXPECT_EQ(part(missing, name)->height(), part(figure, name)->height()) << name;
    }
}

// ---- BulletRow ----------------------------------------------------------------------------

TEST_F(WidgetTest, BulletRowColoursBulletAndStatusByLevel) {
    const struct {
        int level;
        const char* colour;
    } cases[] = {{0, "#35d07f"}, {1, "#ffb020"}, {2, "#ff8a72"}, {-1, "#ff8a72"}, {7, "#ff8a72"}};
    QQuickItem* row = load(QStringLiteral(
        "BulletRow { width: 500; label: 'Usure batterie'; status: 'OK'; detail: 'Capacité 48 Wh' }"));
    ASSERT_NE(row, nullptr);
    for (const auto& c : cases) {
        row->setProperty("level", c.level);
        settle();
        EXPECT_EQ(part(row, "bullet_mark")->property("color").value<QColor>(), QColor(c.colour)) << c.level;
        EXPECT_EQ(part(row, "bullet_status")->property("color").value<QColor>(), QColor(c.colour)) << c.level;
    }
    EXPECT_EQ(part(row, "bullet_mark")->property("text").toString(), QString(QChar(0x25CF)));
    EXPECT_EQ(part(row, "bullet_label")->property("color").value<QColor>(), QColor("#ece7e5"));
}

TEST_F(WidgetTest, BulletRowGrowsWithItsDetailAndKeepsItAboveTheDivider) {
    QQuickItem* row = load(QStringLiteral(
        "BulletRow { width: 360; label: 'Température'; status: 'Non évaluable'; level: 2; detail: 'Aucune mesure' }"));
    ASSERT_NE(row, nullptr);
    QQuickItem* bullet = part(row, "bullet_mark");
    QQuickItem* label = part(row, "bullet_label");
    QQuickItem* status = part(row, "bullet_status");
    QQuickItem* detail = part(row, "bullet_detail");
    const double line = std::max({bullet->height(), label->height(), status->height()});
    auto check_layout = [&] {
        EXPECT_EQ(row->height(), line + 3 + detail->height() + 18);
        const QRectF divider = rect_in(part(row, "bullet_divider"), row);
        EXPECT_EQ(divider, QRectF(0, row->height() - 1, 360, 1));
        EXPECT_LE(rect_in(detail, row).bottom(), divider.top()) << "the detail is drawn inside the row";
        EXPECT_EQ(rect_in(label, row).x(), rect_in(bullet, row).right() + 8);
        EXPECT_EQ(rect_in(status, row).x(), rect_in(label, row).right() + 8);
        EXPECT_GE(rect_in(label, row).top(), 9);
    };
    check_layout();
    const double one_line = row->height();

    row->setProperty("detail", long_text(40));
    settle();
    EXPECT_GT(line_count(detail), 2);
    EXPECT_GT(row->height(), one_line + detail->height() / 2);
    check_layout();

    // A first line wider than the row stays one line, nothing cut.
    row->setProperty("label", long_text(12));
    settle();
    EXPECT_EQ(line_count(label), 1);
    EXPECT_FALSE(truncated(label));
    EXPECT_FALSE(truncated(status));
}

// ---- Theme --------------------------------------------------------------------------------

TEST_F(WidgetTest, ThemeColoursAndSharedConstants) {
    QQuickItem* probe = load(QStringLiteral(
        "Item { property color border: UiTheme.border; property color surface: UiTheme.surface;\n"
        "  property color accent: UiTheme.accent;\n"
        "  property int ease_duration: UiTheme.const_animation_150ms_ease_out.duration;\n"
        "  NumberAnimation { objectName: 'ease_out'; duration: UiTheme.const_animation_150ms_ease_out.duration;\n"
        "    easing.type: UiTheme.const_animation_150ms_ease_out.easing_type;\n"
        "    easing.bezierCurve: UiTheme.const_animation_150ms_ease_out.bezier_curve }\n"
        "  NumberAnimation { objectName: 'linear'; duration: UiTheme.const_animation_150ms.duration;\n"
        "    easing.type: UiTheme.const_animation_150ms.easing_type }\n"
        "  Image { objectName: 'arrow'; source: UiTheme.const_image_arrow_6x8; width: 12;\n"
        "    height: width * UiTheme.const_image_arrow_6x8_aspect } }"));
    ASSERT_NE(probe, nullptr);
    // #RRGGBBAA in the descriptions: white at alpha 0x26, not a colour with red 0x26.
    EXPECT_EQ(probe->property("border").value<QColor>(), QColor(255, 255, 255, 0x26));
    EXPECT_EQ(probe->property("surface").value<QColor>(), QColor(255, 255, 255, 0x0f));
    EXPECT_EQ(probe->property("accent").value<QColor>(), QColor("#ef7d63"));

    // cubic-bezier(0, 0, 0.58, 1): solve x(s) = t by bisection, compare y(s).
    auto css_ease_out = [](double t) {
        auto x = [](double s) { return 3 * (1 - s) * s * s * 0.58 + s * s * s; };
        auto y = [](double s) { return 3 * (1 - s) * (1 - s) * s * 0 + 3 * (1 - s) * s * s * 1 + s * s * s; };
        double lo = 0, hi = 1;
        for (int i = 0; i < 60; ++i) ((x((lo + hi) / 2) < t) ? lo : hi) = (lo + hi) / 2;
        return y((lo + hi) / 2);
    };
    QObject* ease_out = probe->findChild<QObject*>(QStringLiteral("ease_out"));
    ASSERT_NE(ease_out, nullptr);
    const auto curve = ease_out->property("easing").value<QEasingCurve>();
    EXPECT_EQ(ease_out->property("duration").toInt(), 150);
    for (double t : {0.1, 0.25, 0.5, 0.75, 0.9}) EXPECT_NEAR(curve.valueForProgress(t), css_ease_out(t), 0.01) << t;
    QObject* linear = probe->findChild<QObject*>(QStringLiteral("linear"));
    EXPECT_EQ(linear->property("duration").toInt(), 150);
    EXPECT_DOUBLE_EQ(linear->property("easing").value<QEasingCurve>().valueForProgress(0.3), 0.3);

    QQuickItem* arrow = part(probe, "arrow");
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->property("status").toInt(), 1);  // Image.Ready
    EXPECT_EQ(num(arrow, "implicitWidth"), 6);
    EXPECT_EQ(num(arrow, "implicitHeight"), 8);
    EXPECT_EQ(arrow->height(), 16);
}

// The Windows fonts are asked for by name; elsewhere the installed stand-ins draw them, and the
// texts that name no family get the same sans as the ones that name Segoe UI.
TEST_F(WidgetTest, TheWindowsFontsResolveToTheirStandIns) {
    const struct {
        const char* family;
        QStringList accepted;
    } cases[] = {{"Segoe UI", {"Segoe UI", "Open Sans"}}, {"Consolas", {"Consolas", "Anonymous Pro"}}};
    for (const auto& c : cases) {
        const QFontInfo info{QFont(QString::fromUtf8(c.family))};
        EXPECT_TRUE(c.accepted.contains(info.family())) << c.family << " drawn as " << info.family().toStdString();
        EXPECT_EQ(info.fixedPitch(), std::string(c.family) == "Consolas") << c.family;
    }
    QQuickItem* text = load(QStringLiteral("PlainText { text: 'Système' }"));
    EXPECT_EQ(QFontInfo(text->property("font").value<QFont>()).family(), QFontInfo(QFont(QStringLiteral("Segoe UI"))).family());
}

// Every character that the window may draw is in the font it is drawn in, normal and bold: a
// glyph taken from a fallback font brings that font's taller line and moves what lies below.
TEST_F(WidgetTest, TheStandInsHoldEveryCharacterOfTheTextsAndTheMachines) {
    QSet<char32_t> characters;
    const auto add = [&characters](const QString& text) {
        for (const char32_t c : text.toUcs4()) {
            if (c > 0x7e) characters.insert(c);
        }
    };
    for (const bool english : {false, true}) {
        const UiTexts& texts = UiTexts::select(english);
        for (std::size_t entry = 0; entry < texts.size(); ++entry) {
            const std::string_view text = texts[entry];
            add(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        }
    }
    // What the window draws beyond the table: a missing value, the cut of a long text, the
    // verdicts' signs and ranges, and the space that keeps a number with its unit.
    add(QStringLiteral("— … · ° − ≥ – « » \u00a0"));
    // The strings of the shipped machines: device names, event messages, sources.
    const std::function<void(const QJsonValue&)> walk = [&](const QJsonValue& value) {
        if (value.isString()) add(value.toString());
        if (value.isArray()) {
            for (const QJsonValue& v : value.toArray()) walk(v);
        }
        if (value.isObject()) {
            const QJsonObject object = value.toObject();
            for (auto it = object.begin(); it != object.end(); ++it) {
                add(it.key());
                walk(it.value());
            }
        }
    };
    int machine_files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(MIRABEX_MACHINES_DIR)) {
        if (entry.path().extension() != ".json") continue;
        QFile file(QString::fromStdString(entry.path().string()));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << entry.path();
        walk(QJsonDocument::fromJson(file.readAll()).object());
        ++machine_files;
    }
    ASSERT_GE(machine_files, 2);
    for (const char32_t c : {U'é', U'…', U'—', U'«'}) ASSERT_TRUE(characters.contains(c)) << "the set itself";

    QList<char32_t> sorted(characters.begin(), characters.end());
    std::sort(sorted.begin(), sorted.end());
    for (const char* family : {"Segoe UI", "Consolas"}) {
        for (const QFont::Weight weight : {QFont::Normal, QFont::Bold}) {
            QFont font{QString::fromUtf8(family)};
            font.setWeight(weight);
            // The font itself, not the fallbacks that QFontMetrics would also ask.
            const QRawFont drawn = QRawFont::fromFont(font);
            ASSERT_TRUE(drawn.isValid()) << family;
            QString lacking;
            for (const char32_t c : sorted) {
                if (!drawn.supportsCharacter(c)) {
                    lacking += QString::fromUcs4(&c, 1) + QStringLiteral(" U+%1 ").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0'));
                }
            }
            EXPECT_TRUE(lacking.isEmpty()) << family << (weight == QFont::Bold ? " bold" : "") << " as "
                                           << drawn.familyName().toStdString() << " lacks " << lacking.toStdString();
        }
    }
}

// What the window draws of a text: a number kept with its unit, a "·" kept with what it follows;
// nothing else of the text changes.
TEST_F(WidgetTest, NumbersKeepTheirUnitsWhereTheWindowDrawsThem) {
    QQuickItem* probe = load(QStringLiteral("Item { property string given; property string shown: Typography.keep_units(given) }"));
    ASSERT_NE(probe, nullptr);
    const QString nb(QChar(0x00a0));
    const struct {
        const char* given;
        QString shown;
    } cases[] = {
        {"8 Go", "8" + nb + "Go"},
        {"512 Go · SSD", "512" + nb + "Go" + nb + "· SSD"},
        {"2.0 To", "2.0" + nb + "To"},
        {"charge 47 %, performance 61 %", "charge 47" + nb + "%, performance 61" + nb + "%"},
        {"Cause probable : thermique — 95.5 °C (seuil 90 °C)",
         "Cause probable : thermique — 95.5" + nb + "°C (seuil 90" + nb + "°C)"},
        {"3200 MHz · 1.2 GHz", "3200" + nb + "MHz" + nb + "· 1.2" + nb + "GHz"},
        {"48.0 Wh sur 57.0 Wh, 7.4 W", "48.0" + nb + "Wh sur 57.0" + nb + "Wh, 7.4" + nb + "W"},
        {"toutes les 5 s pendant 12 min", "toutes les 5" + nb + "s pendant 12" + nb + "min"},
        {"-10 mV", "-10" + nb + "mV"},
        // A number before a word, or a unit's letters that start a word, stay apart.
        {"toutes les 5 secondes", "toutes les 5 secondes"},
        {"ThinkPad X1 Nano Gen 1 Intel", "ThinkPad X1 Nano Gen 1 Intel"},
        {"2 barrette(s) · DDR4", "2 barrette(s)" + nb + "· DDR4"},
        {"8 Gops", "8 Gops"},
        // Only after a digit: a unit after a word keeps its space.
        {"charge in %", "charge in %"},
        {"seuil °C", "seuil °C"},
        {"Go 8", "Go 8"},
        {"", ""},
    };
    for (const auto& c : cases) {
        probe->setProperty("given", QString::fromUtf8(c.given));
        EXPECT_EQ(probe->property("shown").toString().toStdString(), c.shown.toStdString()) << c.given;
    }
}

// A core card's fields notify a change only: a missing load (NaN) written again every second is
// no change, neither of the latest value nor of the one shown.
TEST_F(WidgetTest, ACoreCardsLatestLoadNotifiesOnlyWhenItChanges) {
    QQuickItem* card = load(QStringLiteral("CoreRowFields {}"));
    ASSERT_NE(card, nullptr);
    QSignalSpy latest(card, SIGNAL(latestChanged()));
    QSignalSpy shown(card, SIGNAL(shown_latestChanged()));
    const double missing = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double value;
        int notified;  // in all, after this write
    } writes[] = {{missing, 1}, {missing, 1}, {37.0, 2}, {37.0, 2}, {missing, 3}};
    for (const auto& w : writes) {
        card->setProperty("latest", w.value);
        settle();
        EXPECT_EQ(latest.count(), w.notified) << w.value;
        EXPECT_EQ(shown.count(), w.notified) << w.value;
    }
    EXPECT_TRUE(std::isnan(card->property("shown_latest").toDouble()));
}

// Where nothing can be kept whole the text is drawn as it is: no hyphen, no width yet, or a
// hyphenated word wider than the whole line (the layout breaks it wherever it must). A word
// that can move goes to the next line in place of the space before it, and only that changes.
TEST_F(WidgetTest, AHyphenatedWordMovesWholeOrNotAtAll) {
    QQuickItem* probe = load(QStringLiteral("WrappedText { width: 120; font.family: \"Consolas\"; font.pixelSize: 12 }"));
    ASSERT_NE(probe, nullptr);
    // Wide enough for this much of the text on the first line, and no more.
    const QFontMetricsF metrics(probe->property("font").value<QFont>());
    const auto room_for = [&metrics](const char* first_line) { return std::ceil(metrics.horizontalAdvance(QString::fromUtf8(first_line))) + 1; };
    const struct {
        const char* given;
        double width;
        const char* shown;
    } cases[] = {
        {"", 120, ""},
        {"SK Hynix HMA82GU6DJR8N-XN", 0, "SK Hynix HMA82GU6DJR8N-XN"},
        {"16 Go · DDR4 · 2933 MHz (max 3200)", 120, "16 Go · DDR4 · 2933 MHz (max 3200)"},
        {"SK Hynix HMA82GU6DJR8N-XN", room_for("SK Hynix HMA82GU6DJR8N-"), "SK Hynix\u2028HMA82GU6DJR8N-XN"},
        {"SK\nHynix HMA82GU6DJR8N-XN", room_for("Hynix HMA82GU6DJR8N-"), "SK\nHynix\u2028HMA82GU6DJR8N-XN"},
        {"HMA82GU6DJR8N-XN-HMA82GU6DJR8N-XN", room_for("HMA82GU6DJR8N-XN-"), "HMA82GU6DJR8N-XN-HMA82GU6DJR8N-XN"},
        {"SK HMA82GU6DJR8N-XN-HMA82GU6DJR8N-XN", room_for("SK HMA82GU6DJR8N-XN-"), "SK\u2028HMA82GU6DJR8N-XN-HMA82GU6DJR8N-XN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        probe->setWidth(c.width);
        probe->setProperty("given", QString::fromUtf8(c.given));
        EXPECT_EQ(probe->property("text").toString().toStdString(), c.shown) << c.width << " px";
    }
}

// ---- Outside data is shown as plain text -------------------------------------------------

// Counts every image that a text asks for.
class ProbeImages final : public QQuickImageProvider {
public:
    ProbeImages() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString&, QSize* size, const QSize&) override {
        ++requests;
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        if (size != nullptr) *size = image.size();
        return image;
    }
    std::atomic<int> requests{0};
};

TEST_F(WidgetTest, MarkupInOutsideDataIsDrawnAsPlainText) {
    auto* probe = new ProbeImages;  // the engine owns it
    engine().addImageProvider(QStringLiteral("probe"), probe);
    const QString markup = QStringLiteral("<b>x</b><img src=\"image://probe/leak\" width=80 height=80>");

    // A Text left to guess its format would render the markup and load the picture.
    QQuickItem* guessing = load(QStringLiteral("Text { property string shown; text: shown }"));
    guessing->setProperty("shown", markup);
    settle();
    grab();
    ASSERT_GT(probe->requests.load(), 0) << "the probe must see what a rich text loads";
    guessing->setVisible(false);
    probe->requests = 0;

    const struct {
        const char* qml;
        const char* text_part;
    } cases[] = {
        {"PageHeader { width: 400; title: shown; subtitle: shown; kicker: shown }", "header_title"},
        {"PageHeader { width: 400; subtitle: shown }", "header_subtitle"},
        {"SectionLabel { text: shown }", ""},
        {"InfoRow { width: 600; value: shown; source: 'x' }", "info_row_value"},
        {"InfoRow { width: 600; label: shown }", "info_row_label"},
        {"InfoRow { width: 600; source: shown }", "info_row_source"},
        {"MetricCard { width: 600; height: 200; card: ({ caption: shown }) }", "metric_caption"},
        {"MetricCard { width: 600; height: 200; card: ({ value: shown }) }", "metric_value"},
        {"MetricCard { width: 600; height: 200; card: ({ line: shown, note: shown }) }", "metric_note"},
        {"StatTile { width: 600; note: shown; value: shown; caption: shown }", "tile_value"},
        {"BulletRow { width: 600; label: shown; status: shown; detail: shown }", "bullet_detail"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.qml);
        QQuickItem* item = load(QStringLiteral("Item { width: 700; height: 300; property string shown\n") +
                                QString::fromUtf8(c.qml) + QStringLiteral("\n}"));
        ASSERT_NE(item, nullptr);
        item->setProperty("shown", markup);
        settle();
        grab();
        QQuickItem* widget = item->childItems().value(0);
        QQuickItem* text = *c.text_part ? part(widget, c.text_part) : widget;
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->property("text").toString(), markup);
        EXPECT_EQ(text->property("textFormat").toInt(), 0) << "Text.PlainText";
        // Drawn as the characters it holds: as wide as the whole string, not as the bold "x".
        const QFontMetricsF metrics(text->property("font").value<QFont>());
        EXPECT_GT(num(text, "implicitWidth"), metrics.horizontalAdvance(QStringLiteral("<b>x</b><img src=")));
        item->setVisible(false);
    }
    EXPECT_EQ(probe->requests.load(), 0);
}

}  // namespace
