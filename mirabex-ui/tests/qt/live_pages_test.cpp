// The Monitoring, Performance, Thermal and Battery pages inside the real window: how their
// blocks are placed and sized from the window, what each shows of the window's properties and
// models, the colours chosen by level and load, and what scrolling reaches.
#include <QAccessible>
#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QVariant>
#include <QtQuick/private/qquickwindow_p.h>
#include <QtQuick/private/qsgabstractsoftwarerenderer_p.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "qt/records_qt.h"
#include "support/bounds.h"
#include "support/colours.h"
#include "support/page_fixture.h"
#include "support/pixels.h"
#include "texts/ui_texts.h"
#include "window/ui_records.h"

using namespace mirabex::ui;
using mirabex::ui::testing::colour;
using mirabex::ui::testing::kBoundMs;
using mirabex::ui::testing::count_colour;
using mirabex::ui::testing::PageFixture;

namespace {

// Builds one card; the note and the line are the same for each. In a curve x runs from 0 to 1000
// and y counts down from the top, so y = 0 is 100 %: the default curve reads 40 %, 60 %, then 50
// %.
MetricCardData curve_card(std::string key, std::string caption, std::string value,
                          std::string curve = "M 0 60.0 L 500.0 40.0 L 1000.0 50.0") {
    MetricCardData card;
    card.curve = std::move(curve);
    card.note = "60 dernières secondes";
    card.line = "11th Gen Intel(R) Core(TM) i7-1180G7";
    card.key = std::move(key);
    card.caption = std::move(caption);
    card.value = std::move(value);
    return card;
}

// The order matters to the tests, which change cards by index: 0 is "cpu", 1 "ram", 2 "gpu" and 3
// "power", the one that pop_back() removes.
std::vector<MetricCardData> four_curves() {
    return {curve_card("cpu", "Processeur", "23 %"), curve_card("ram", "Mémoire", "58 %"),
            curve_card("gpu", "GPU", "9 %"), curve_card("power", "Consommation", "7.4 W")};
}

// One alert for each of the levels 0, 1 and 2, in that order; the tests read back the texts of the
// one at index 1.
std::vector<HealthAlertItem> three_alerts() {
    return {{"Batterie très usée", "usure 12.0 %", "OK", 0},
            {"Température élevée", "zone CPU à 91.0 °C (seuil 90 °C)", "Alerte", 1},
            {"Chargeur insuffisant", "sur batterie", "Non évaluable", 2}};
}

// `frequencies` chooses between a short line and a long one, and so how wide a card must be.
// `load` goes in twice, as text cut to a whole number and as the value that decides the colour:
// the default 37 gives "37 %" and green.
std::vector<CoreLoadRow> cores(int count, bool frequencies, float load = 37.0F) {
    std::vector<CoreLoadRow> rows;
    for (int i = 0; i < count; ++i) {
        rows.push_back({"M 0 50.0 L 1000.0 63.0", frequencies ? "2.40 GHz" : "non disponible sur cette machine",
                        "Cœur " + std::to_string(i), std::to_string(static_cast<int>(load)) + " %", load});
    }
    return rows;
}

// The source is filled on purpose: a row with one is 48 px high, a row whose source is cleared is
// 32 px. The layout tests count on both heights.
std::vector<DiagnosticRowItem> rows_with_sources(int count) {
    std::vector<DiagnosticRowItem> rows;
    for (int i = 0; i < count; ++i) rows.push_back({"Donnée " + std::to_string(i), "Win32_Processor", "valeur"});
    return rows;
}

// Drives the real window through its contract. A test opens it at a size, publishes models or
// properties, selects a page and then measures the items it finds by object name. The helpers that
// change something end with settle(), so positions can be read straight after them; a test that
// writes to the contract itself has to call settle() first.
class LivePageTest : public PageFixture {
protected:
    void open_at(int width, int height, bool english = false) {
        open(english, false);
        resize(width, height);
    }

    void resize(int width, int height) {
        window()->resize(width, height);
        settle();
    }

    void show_page(int page) {
        contract().setProperty("page_index", page);
        settle();
    }

    // Sections 3, 4 and 5 as given; every other entry empty.
    void publish_sections(std::vector<DiagnosticRowItem> performance, std::string performance_note,
                          std::vector<DiagnosticRowItem> thermal, std::string thermal_note,
                          std::vector<DiagnosticRowItem> battery) {
        // The list is built afresh on each call, so an argument left empty clears that page's rows
        // or note instead of keeping what an earlier call published.
        std::vector<PageSection> sections(12);
        sections[3] = {std::move(performance_note), std::move(performance)};
        sections[4] = {std::move(thermal_note), std::move(thermal)};
        sections[5] = {"", std::move(battery)};
        contract().set_page_sections(sections);
        settle();
    }

    // Pages 2 to 5 are the ones meant here: the default branch serves page 5, and any other number
    // would give the battery slot as well.
    static const char* slot_of(int page) {
        switch (page) {
        case 2: return "monitoring_page_slot";
        case 3: return "performance_page_slot";
        case 4: return "thermal_page_slot";
        default: return "battery_page_slot";
        }
    }

    // The item belongs to the current selection. Ask for it again after another page was shown,
    // since leaving a page destroys it.
    QQuickItem* page_item(int page) const { return slot_item(slot_of(page)); }

    // The Flickable that the page's ScrollView scrolls.
    static QQuickItem* page_flickable(QQuickItem* page) {
        // The page offers its ScrollView as the `scroll_view` property, and the Flickable is that
        // view's contentItem. A page without the property gives nullptr.
        auto* view = page->property("scroll_view").value<QQuickItem*>();
        return view == nullptr ? nullptr : view->property("contentItem").value<QQuickItem*>();
    }

    // The whole scrollable height, margins included. The page must have its scroll view, because
    // the Flickable is used without a check.
    static double content_height(QQuickItem* page) {
        return page_flickable(page)->property("contentHeight").toDouble();
    }

    // The delegates called `name` under `parent`, in model order.
    static std::vector<QQuickItem*> delegates(QQuickItem* parent, const char* name) {
        std::vector<QQuickItem*> found;
        // Direct children only, not the whole tree. That is why callers pass the parentItem() of a
        // named item such as "alert_rows": the delegates are its siblings, not its children.
        for (QQuickItem* child : parent->childItems()) {
            if (child->objectName() == QLatin1String(name)) found.push_back(child);
        }
        // childItems() follows the item tree and promises no model order, so the delegates are
        // sorted by their own `index`. Tests can then pair the i-th delegate with the i-th row
        // they published.
        std::sort(found.begin(), found.end(), [](QQuickItem* a, QQuickItem* b) {
            return a->property("index").toInt() < b->property("index").toInt();
        });
        return found;
    }

    static QQuickItem* child(QQuickItem* root, const char* name) { return find_in(root, QString::fromUtf8(name)); }

    // Counted in the parent's coordinates, so two results can be compared only for items with the
    // same parent.
    static double bottom(QQuickItem* item) { return item->y() + item->height(); }

    QRectF in_window(QQuickItem* item) const { return rect_in(item, window()->contentItem()); }

    // A drawing of the whole window. The software scene graph's grab draws only what changed
    // since its last frame, over that frame, so its renderer is first told that all changed.
    QImage whole_drawing() const {
        if (window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software) {
            // The cast holds for the software renderer alone, hence the check of the graphics API
            // before it. Other back ends go straight to the grab.
            static_cast<QSGAbstractSoftwareRenderer*>(QQuickWindowPrivate::get(window())->renderer)->markDirty();
        }
        return window()->grabWindow();
    }
};

// ---- Monitoring ---------------------------------------------------------------------------

TEST_F(LivePageTest, MonitoringWidthsFollowTheWindowAndAnOddCardStartsTheNextRowOnTheLeft) {
    // The widths follow from the window's: 1120 - 236 leaves a page of 884, less 30 px on each
    // side is 824; two cards with 14 px between them get (824 - 14) / 2 = 405, and an alert row
    // loses 20 px on each side, 784.
    const struct {
        int width;
        int height;
        double inner;
        double card;
        double alert_row;
    } cases[] = {
        {1120, 720, 824, 405, 784},
        {860, 560, 564, 275, 524},
        {1400, 1000, 1104, 545, 1064},
    };
    open_at(1120, 720);
    contract().set_health_alerts(three_alerts());
    auto curves = four_curves();
    // Three cards, so that the second row has an empty place on the right.
    curves.pop_back();
    contract().set_metric_curves(curves);
    show_page(2);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        resize(c.width, c.height);
        QQuickItem* page = page_item(2);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->width(), c.width - 236);
        QQuickItem* card = find("alerts_card");
        EXPECT_EQ(card->x(), 30);
        EXPECT_EQ(card->width(), c.inner);
        EXPECT_EQ(find("monitoring_header")->width(), c.inner);
        EXPECT_EQ(find("curves_note")->width(), c.inner);
        // Found afresh at each size. The row's x is taken relative to the card because its own x
        // counts from an item nested inside it.
        for (QQuickItem* row : delegates(child(card, "alert_rows")->parentItem(), "alert_row")) {
            EXPECT_EQ(rect_in(row, card).x(), 20);
            EXPECT_EQ(row->width(), c.alert_row);
        }
        const auto cards = delegates(find("curve_grid"), "curve_card");
        ASSERT_EQ(cards.size(), 3U);
        for (QQuickItem* item : cards) EXPECT_EQ(item->width(), c.card);
        EXPECT_EQ(cards[1]->x(), c.card + 14);
        EXPECT_EQ(cards[1]->y(), cards[0]->y());
        EXPECT_EQ(cards[2]->x(), 0) << "the third card starts the next row in the left column";
        EXPECT_EQ(cards[2]->y(), bottom(cards[0]) + 14);
        EXPECT_EQ(cards[0]->height(), 200) << "a card that needs less is 200 px high";
        // The note is the last block, and 30 px are left below it.
        const double measured = bottom(find("curves_note")) + 30;
        // The largest of three wins: the window's height, a floor of 820, and the measured
        // content. At 860x560 the floor alone already makes the page scroll; at 1400x1000 the
        // window's height lifts the least value to 1000.
        EXPECT_EQ(content_height(page), std::max({double(c.height), 820.0, std::ceil(measured)}));
    }
}

// A card whose value is missing ("—") sits level with its neighbour: same chart rows, and texts
// as tall as their fonts' lines on both; the alerts show their details.
TEST_F(LivePageTest, MonitoringCardsSideBySideLineUpWhenAValueIsMissing) {
    open_at(860, 560);
    contract().set_health_alerts(three_alerts());
    auto curves = four_curves();
    curves[2].value = "47 %";
    curves[3].value = "—";
    contract().set_metric_curves(curves);
    show_page(2);
    const auto cards = delegates(find("curve_grid"), "curve_card");
    ASSERT_EQ(cards.size(), 4U);
    QQuickItem* content = window()->contentItem();
    // Neighbours in a grid of two columns: cards 0 and 1, then 2 and 3. The second pair is the one
    // that sets a value beside a dash.
    for (const auto& [left, right] : {std::pair{cards[0], cards[1]}, std::pair{cards[2], cards[3]}}) {
        // A pair must really share a row, otherwise comparing the charts' tops would say nothing.
        ASSERT_EQ(left->y(), right->y());
        // The charts sit inside different cards, so their tops are compared in the window's
        // coordinates.
        EXPECT_EQ(rect_in(find_in(left, QStringLiteral("metric_chart")), content).top(),
                  rect_in(find_in(right, QStringLiteral("metric_chart")), content).top());
        EXPECT_EQ(find_in(left, QStringLiteral("metric_chart"))->height(), find_in(right, QStringLiteral("metric_chart"))->height());
    }
    for (QQuickItem* card : cards) {
        // The floor also holds for the card that shows "—": a line whose height came from the
        // glyphs alone could shrink there and shift the chart.
        EXPECT_GE(find_in(card, QStringLiteral("metric_value"))->height(), 28);
        EXPECT_GE(find_in(card, QStringLiteral("metric_line"))->height(), 12);
    }
    for (QQuickItem* row : all("alert_row")) {
        EXPECT_FALSE(find_in(row, QStringLiteral("bullet_detail"))->property("text").toString().isEmpty());
    }
}

TEST_F(LivePageTest, MonitoringWithoutAlertsOrCurvesKeepsTheHeadingAndTheSpacing) {
    open_at(1120, 720);
    show_page(2);
    // These pointers are used again after the alerts arrive: publishing a model changes the page
    // in place and does not replace these items.
    QQuickItem* card = find("alerts_card");
    QQuickItem* heading = find("alerts_heading");
    QQuickItem* grid = find("curve_grid");
    EXPECT_EQ(rect_in(heading, card).y(), 20);
    // With no row, the card is its heading and 20 px above and below, with no gap kept for rows
    // that are not there.
    EXPECT_EQ(card->height(), 20 + heading->height() + 20);
    EXPECT_EQ(grid->height(), 0);
    EXPECT_EQ(grid->y(), bottom(card) + 16);
    // The grid is 0 px high here, so its y is also its bottom, and the usual gap of 16 px is
    // counted from there.
    EXPECT_EQ(find("curves_note")->y(), grid->y() + 16);

    contract().setProperty("health_alerts_title", QStringLiteral("ALERTES"));
    contract().set_health_alerts(three_alerts());
    settle();
    EXPECT_EQ(heading->property("text").toString(), QStringLiteral("ALERTES"));
    const auto rows = delegates(heading->parentItem(), "alert_row");
    ASSERT_EQ(rows.size(), 3U);
    // Walks down the card: `expected` is the bottom of the block above, and the next row must
    // start 10 px lower. The heights are summed on the way because they depend on the texts.
    double expected = heading->y() + heading->height();
    double sum = 0;
    for (QQuickItem* row : rows) {
        EXPECT_EQ(row->y(), expected + 10);
        expected = bottom(row);
        sum += row->height();
    }
    // 40 is the padding, 20 px above and 20 below; 3 * 10 are the gaps, one before each row, the
    // first one separating it from the heading.
    EXPECT_EQ(card->height(), 40 + heading->height() + 3 * 10 + sum);
    EXPECT_EQ(rows[1]->property("label").toString(), QStringLiteral("Température élevée"));
    EXPECT_EQ(rows[1]->property("detail").toString(), QStringLiteral("zone CPU à 91.0 °C (seuil 90 °C)"));
    EXPECT_EQ(rows[1]->property("status").toString(), QStringLiteral("Alerte"));
}

TEST_F(LivePageTest, MonitoringColoursCardsByKeyAndAlertsByLevel) {
    open_at(1120, 720);
    // Four keys have a card among the usual ones, "temp" and "freq" come from the thermal page.
    // "CPU" shows that the match is exact in case, and like the empty key it falls back to
    // #ffb020, which is also the colour of "power".
    const struct {
        const char* key;
        const char* accent;
    } keys[] = {{"cpu", "#ff8a72"}, {"ram", "#4da3ff"}, {"gpu", "#35d07f"}, {"power", "#ffb020"},
                {"temp", "#35d07f"}, {"freq", "#4da3ff"}, {"CPU", "#ffb020"}, {"", "#ffb020"}};
    std::vector<MetricCardData> curves;
    for (const auto& k : keys) curves.push_back(curve_card(k.key, "X", "1 %"));
    // 0 is green and 1 orange; 2, and equally the out-of-range 3 and -1, take the red, so an
    // unknown level is not shown as a good one.
    const struct {
        int level;
        const char* colour;
    } levels[] = {{0, "#35d07f"}, {1, "#ffb020"}, {2, "#ff8a72"}, {3, "#ff8a72"}, {-1, "#ff8a72"}};
    std::vector<HealthAlertItem> alerts;
    for (const auto& l : levels) alerts.push_back({"Alerte", "détail", "statut", l.level});
    contract().set_metric_curves(curves);
    contract().set_health_alerts(alerts);
    show_page(2);

    const auto cards = delegates(find("curve_grid"), "curve_card");
    // The sizes must agree before the loop, which uses the same index for the cards and for the
    // table.
    ASSERT_EQ(cards.size(), std::size(keys));
    for (std::size_t i = 0; i < cards.size(); ++i) {
        EXPECT_EQ(colour(cards[i], "curve_color"), QColor(keys[i].accent)) << "key '" << keys[i].key << "'";
    }
    const auto rows = delegates(find("alerts_heading")->parentItem(), "alert_row");
    ASSERT_EQ(rows.size(), std::size(levels));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(levels[i].level);
        EXPECT_EQ(colour(child(rows[i], "bullet_mark")), QColor(levels[i].colour));
        EXPECT_EQ(colour(child(rows[i], "bullet_status")), QColor(levels[i].colour));
    }
}

// Every second the core republishes all four cards: the delegates stay, a card whose curve
// text did not change does not hand its path to the renderer again, and the whole
// publication is drawn in one frame, not one per field written.
TEST_F(LivePageTest, MonitoringUpdatesCardsInPlaceAndRedrawsOnlyChangedCurves) {
    open_at(1120, 720);
    auto curves = four_curves();
    contract().set_metric_curves(curves);
    show_page(2);
    const auto before = delegates(find("curve_grid"), "curve_card");
    ASSERT_EQ(before.size(), 4U);
    // A QPointer turns null when its item is destroyed. A plain pointer could compare equal to a
    // new delegate made at the same address, and a rebuild would go unnoticed.
    std::vector<QPointer<QQuickItem>> kept(before.begin(), before.end());
    // The signal is named as text because the item is held as a QQuickItem, which has no
    // pathChanged; it is looked up when the test runs.
    QSignalSpy cpu_path(child(before[0], "metric_curve"), SIGNAL(pathChanged()));
    QSignalSpy ram_path(child(before[1], "metric_curve"), SIGNAL(pathChanged()));
    // Created once the page has settled, so frames from opening and selecting it are not counted.
    QSignalSpy frames(window(), &QQuickWindow::afterRendering);

    // Each card tests something else: the first gets a new value with the old curve, the second a
    // new curve alone, the third a new note, the fourth both a value and a curve.
    curves[0].value = "24 %";
    curves[1].curve = "M 0 40.0 L 1000.0 41.0";
    curves[2].note = "non disponible sur cette machine";
    curves[3].value = "7.9 W";
    curves[3].curve = "M 0 30.0 L 1000.0 35.0";
    contract().set_metric_curves(curves);
    settle();
    // Five fields on four cards changed, and still one frame shows them together.
    EXPECT_EQ(frames.count(), 1);
    const auto after = delegates(find("curve_grid"), "curve_card");
    ASSERT_EQ(after.size(), 4U);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(after[i], kept[i].data()) << "card " << i << " rebuilt";
    EXPECT_EQ(child(after[0], "metric_value")->property("text").toString(), QStringLiteral("24 %"));
    // The whole list was handed over again, the first curve included. An equal text must raise no
    // signal, while the second card's new curve raises exactly one.
    EXPECT_EQ(cpu_path.count(), 0);
    EXPECT_EQ(ram_path.count(), 1);
}

TEST_F(LivePageTest, AReselectedPageIsANewInstanceScrolledToTheTop) {
    open_at(860, 560);
    contract().set_metric_curves(four_curves());
    contract().set_health_alerts(three_alerts());
    // 64 cards with the long line make the page much higher than the window; the other pages get
    // enough content to scroll as well.
    contract().set_core_rows(cores(64, false));
    contract().setProperty("logical_core_count", 64);
    publish_sections(rows_with_sources(6), "note", rows_with_sources(3), "note", rows_with_sources(7));
    for (int page : {2, 3, 4, 5}) {
        SCOPED_TRACE(page);
        show_page(page);
        // Watches the instance itself: once the page is destroyed the pointer is null, which the
        // check after show_page(0) relies on.
        QPointer<QQuickItem> first = page_item(page);
        ASSERT_FALSE(first.isNull());
        QQuickItem* flick = page_flickable(first);
        scroll_to_end(flick);
        // The page must have moved, otherwise finding the new instance at 0 would prove nothing.
        ASSERT_GT(flick->property("contentY").toDouble(), 0);
        show_page(0);
        EXPECT_TRUE(first.isNull()) << "the page is dropped when another is chosen";
        show_page(page);
        QQuickItem* second = page_item(page);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(page_flickable(second)->property("contentY").toDouble(), 0);
    }
}

// ---- Performance --------------------------------------------------------------------------

TEST_F(LivePageTest, PerformanceTilesAndCoreGridFitTheWindowForEveryCoreCount) {
    open_at(1120, 720);
    publish_sections(rows_with_sources(6), "note", {}, "", {});
    show_page(3);
    // The grid's columns by window and core count: four short cards always fit (as many as
    // there are cards, up to four); cards with the long "non disponible sur cette machine" line
    // fit three to a row at 1120 px, two at 860 px.
    const struct {
        int width;
        int height;
        int cores;
        int columns_with_frequency;
        int columns_without;
    } grids[] = {
        {1120, 720, 1, 1, 1}, {1120, 720, 4, 4, 3}, {1120, 720, 5, 4, 3},
        {1120, 720, 8, 4, 3}, {1120, 720, 16, 4, 3}, {1120, 720, 64, 4, 3},
        {860, 560, 1, 1, 1},  {860, 560, 4, 4, 2},  {860, 560, 5, 4, 2},
        {860, 560, 8, 4, 2},  {860, 560, 16, 4, 2}, {860, 560, 64, 4, 2},
    };
    for (const auto& g : grids) {
        // The table is grouped by size, so the window is resized once for each group and not for
        // each core count.
        if (window()->width() != g.width) resize(g.width, g.height);
        // 296 is the 236 px beside the page and its two margins of 30: 824 px at 1120, 564 px at
        // 860.
        const double inner = g.width - 296;
        const int n = g.cores;
        for (const bool frequencies : {true, false}) {
            SCOPED_TRACE(std::to_string(g.width) + " px, " + std::to_string(n) + " cores" +
                         (frequencies ? "" : ", no frequency"));
            contract().set_core_rows(cores(n, frequencies));
            contract().setProperty("logical_core_count", n);
            settle();
            QQuickItem* page = page_item(3);
            QQuickItem* average = find("average_load_tile");
            QQuickItem* busiest = find("busiest_core_tile");
            // Two tiles with 12 px between them share the inner width: (824 - 12) / 2 = 406 at
            // 1120 px, so the second one starts at 418.
            EXPECT_EQ(average->width(), (g.width - 308) / 2.0);
            EXPECT_EQ(busiest->width(), (g.width - 308) / 2.0);
            EXPECT_EQ(busiest->x(), (g.width - 308) / 2.0 + 12);
            EXPECT_EQ(child(average, "tile_note")->property("text").toString(),
                      QStringLiteral("%1 cœurs logiques").arg(n));

            QQuickItem* grid = find("core_grid");
            const auto cards = delegates(grid, "core_card");
            ASSERT_EQ(cards.size(), std::size_t(n));
            const int columns = grid->property("columns").toInt();
            EXPECT_EQ(columns, frequencies ? g.columns_with_frequency : g.columns_without);
            double widest = 0;
            for (QQuickItem* card : cards) widest = std::max(widest, card->property("min_width").toDouble());
            // Guards against a grid that is too cautious. With fewer columns than the limit, one
            // more must not fit: at three columns in 824 px, 4 * widest + 3 * 10 has to exceed
            // 824, so the widest card needs more than 198.5 px.
            if (columns < std::min(4, n)) {
                EXPECT_GT((columns + 1) * widest + columns * 10, inner) << "one more column would not fit";
            }
            // Rounds up: 5 cards in 4 columns give (5 + 3) / 4 = 2 rows, and a height of 2 * 112 +
            // 10 = 234.
            const int grid_rows = (n + columns - 1) / columns;
            EXPECT_EQ(grid->height(), grid_rows * 112 + (grid_rows - 1) * 10);
            QQuickItem* flick = page_flickable(page);
            for (QQuickItem* card : cards) {
                EXPECT_EQ(card->height(), 112);
                // Half a pixel of tolerance, because dividing the width by the columns need not
                // give whole pixels.
                EXPECT_GE(card->width(), card->property("min_width").toDouble() - 0.5);
                // A card needs its name and load side by side, or its frequency line, whichever
                // is wider, and 12 px on each side.
                const double header = child(card, "core_name")->width() + child(card, "core_load")->width();
                EXPECT_GE(card->width(), 24 + std::max(header, child(card, "core_frequency")->width()) - 0.5);
                // Measured against the Flickable, whose right edge is the page's; the 30 px are
                // the margin there.
                EXPECT_LE(rect_in(card, flick).right(), flick->width() - 30 + 0.5) << "card past the right edge";
            }
            // The last card of the first row must end where the grid ends. The index exists
            // because the grid has no more columns than cards.
            EXPECT_EQ(rect_in(cards[std::size_t(columns) - 1], grid).right(), inner) << "the columns share the width";
            // A floor that counts four cards to a row whatever the columns are: for 64 cores, 300
            // + 16 * 122 + 6 * 50 = 2552, where 122 is a card and its gap. The next line covers
            // grids with fewer columns, which are taller.
            EXPECT_GE(content_height(page), 300 + std::ceil(n / 4.0) * 122 + 6 * 50);
            EXPECT_GE(content_height(page), bottom(find("performance_note")) + 30);
        }
    }
}

// Every second the core republishes every row; a card follows its row in place.
TEST_F(LivePageTest, PerCoreCardsFollowTheirRowsInPlace) {
    open_at(1120, 720);
    auto rows = cores(8, true);
    contract().set_core_rows(rows);
    show_page(3);
    const auto before = delegates(find("core_grid"), "core_card");
    ASSERT_EQ(before.size(), 8U);
    std::vector<QPointer<QQuickItem>> kept(before.begin(), before.end());
    // Watches a card whose row stays the same; the whole list is published again, and its curve
    // must still not be set anew.
    QSignalSpy first_path(child(before[0], "core_curve"), SIGNAL(pathChanged()));

    // Text, value and curve are separate fields and change together here. The colour follows
    // `latest`: 91 is above 80, so the card turns red.
    rows[3].load = "91 %";
    rows[3].latest = 91.0F;
    rows[3].curve = "M 0 9.0 L 1000.0 9.0";
    rows[5].frequency = "non disponible sur cette machine";
    contract().set_core_rows(rows);
    settle();
    const auto after = delegates(find("core_grid"), "core_card");
    ASSERT_EQ(after.size(), 8U);
    // The pointers kept before must still be alive and in the same order; a rebuilt card would
    // have left a null behind.
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(after[i], kept[i].data()) << "card " << i << " rebuilt";
    EXPECT_EQ(child(after[3], "core_load")->property("text").toString(), QStringLiteral("91 %"));
    EXPECT_EQ(child(after[3], "core_curve")->property("path").toString(), QStringLiteral("M 0 9.0 L 1000.0 9.0"));
    EXPECT_EQ(colour(after[3], "load_color"), QColor("#ff8a72"));
    EXPECT_EQ(child(after[5], "core_frequency")->property("text").toString(),
              QStringLiteral("non disponible sur cette machine"));
    EXPECT_EQ(first_path.count(), 0);
}

// A card whose row changes while it is scrolled out of the page is neither laid out nor drawn
// again, and no frame is drawn for it; scrolled back, it shows its latest row in the very frame
// that brings it in.
TEST_F(LivePageTest, ACardOutOfViewWaitsAndIsCurrentInTheFrameThatShowsIt) {
    open_at(1120, 720);
    auto rows = cores(64, true);
    // The curves run at 5 %, close to the bottom of the chart. The one published later runs at 95
    // %, close to the top, so a third of the chart is enough to tell which of them was drawn.
    for (auto& row : rows) row.curve = "M 0 95.0 L 1000.0 95.0";
    contract().set_core_rows(rows);
    contract().setProperty("logical_core_count", 64);
    show_page(3);
    QQuickItem* flick = page_flickable(page_item(3));
    const auto cards = delegates(find("core_grid"), "core_card");
    ASSERT_EQ(cards.size(), 64U);
    QQuickItem* last = cards.back();
    // False for both parts means that the card's top lies at or below the view's bottom edge: no
    // pixel of it shows, not merely a part.
    ASSERT_FALSE(wholly_in_view(last, flick) || rect_in(last, flick).top() < flick->height()) << "starts out of view";

    // The texts it will show once seen are ones other cards have shown already.
    rows[0].load = "8 %";
    // Shown by the first card, so that these texts have been measured. A text never seen before
    // would be laid out at once even out of view, and the check for zero frames would then fail.
    rows[0].frequency = "1.20 GHz";
    contract().set_core_rows(rows);
    settle();
    // Starts after the first card's change has been drawn; from here on the last row is the only
    // one that differs.
    QSignalSpy frames(window(), &QQuickWindow::afterRendering);
    // `latest` stays at 37 although the text says 8 %, so the curve keeps its green, the colour
    // counted in the picture below.
    rows.back().curve = "M 0 5.0 L 1000.0 5.0";
    rows.back().load = "8 %";
    rows.back().frequency = "1.20 GHz";
    contract().set_core_rows(rows);
    settle();
    EXPECT_EQ(frames.count(), 0) << "a frame was drawn for a card no one sees";
    // The old text is what proves that the card waited: its row already holds "8 %" while the item
    // still shows 37 %.
    EXPECT_EQ(child(last, "core_load")->property("text").toString(), QStringLiteral("37 %")) << "laid out unseen";

    // Scrolled to the end and drawn at once, without a frame in between.
    flick->setProperty("contentY", std::max(0.0, content_height(page_item(3)) - flick->height()));
    // No settle() between the scroll and the grab, since that could draw a frame in which the card
    // catches up; the picture must be the first one with the card in it.
    const QImage shot = window()->grabWindow();
    ASSERT_TRUE(wholly_in_view(last, flick));
    const QRectF curve = in_window(child(last, "core_curve"));
    const QColor green("#35d07f");
    EXPECT_GT(count_colour(shot, QRectF(curve.left(), curve.top(), curve.width(), curve.height() / 3), green), 0)
        << "the latest curve, along the top";
    // The old curve ran through the bottom third. Two more pixels are searched below it, so that a
    // line along the edge is not missed.
    EXPECT_EQ(count_colour(shot, QRectF(curve.left(), curve.bottom() - curve.height() / 3, curve.width(),
                                     curve.height() / 3 + 2), green),
              0)
        << "the curve of before, along the bottom";
    EXPECT_EQ(child(last, "core_load")->property("text").toString(), QStringLiteral("8 %"));
    EXPECT_EQ(child(last, "core_frequency")->property("text").toString(), QStringLiteral("1.20 GHz"));
}

// The grid keeps every card as wide as its latest texts need, out of view too: a text never
// shown before is shown at once to be measured, one already measured is counted unseen.
TEST_F(LivePageTest, TheGridCountsTheLatestTextsOfCardsOutOfView) {
    open_at(860, 560);
    auto rows = cores(64, true);
    contract().set_core_rows(rows);
    contract().setProperty("logical_core_count", 64);
    show_page(3);
    QQuickItem* grid = find("core_grid");
    const auto cards = delegates(grid, "core_card");
    ASSERT_EQ(cards.size(), 64U);
    QQuickItem* last = cards.back();
    // The starting point: with short texts four columns fit even in the smallest window, so a
    // later drop can come only from the long line.
    ASSERT_EQ(grid->property("columns").toInt(), 4);
    const QString missing = QStringLiteral("non disponible sur cette machine");

    rows.back().frequency = "non disponible sur cette machine";
    contract().set_core_rows(rows);
    settle();
    EXPECT_EQ(child(last, "core_frequency")->property("text").toString(), missing) << "a new text, measured";
    // The number is kept rather than written down; the last step must come back to it.
    const int narrow = grid->property("columns").toInt();
    EXPECT_LT(narrow, 4) << "the long frequency line needs wider columns";

    // Back to a text that was measured before. The grid has to widen its count again from the
    // row's data, though the card is out of view.
    rows.back().frequency = "2.40 GHz";
    contract().set_core_rows(rows);
    settle();
    EXPECT_EQ(grid->property("columns").toInt(), 4) << "the latest texts count, not the ones shown";
    // The same long line for the second time, known by now: the columns must follow it exactly as
    // when it was new.
    rows.back().frequency = "non disponible sur cette machine";
    contract().set_core_rows(rows);
    settle();
    EXPECT_EQ(grid->property("columns").toInt(), narrow);
    // Whatever the column count, no card may end up narrower than its own texts need, the unseen
    // ones included.
    for (QQuickItem* card : cards) {
        EXPECT_GE(card->width(), card->property("min_width").toDouble() - 0.5);
    }
}

// Curves under the footer are cut at the page's edge like the rest of their card: the footer
// keeps its own look, while the part of the curve above it is drawn.
TEST_F(LivePageTest, NoCurveIsDrawnOverTheFooter) {
    // For each page, the grid, its cards, the one to bring to the bottom edge and its curve. The
    // index is past the first row, so there is room to scroll the card down to the edge: core 20
    // in four columns is in the sixth row.
    const struct {
        int page;
        const char* grid;
        const char* card;
        std::size_t index;
        const char* curve;
    } cases[] = {
        {2, "curve_grid", "curve_card", 2, "metric_curve"},
        {3, "core_grid", "core_card", 20, "core_curve"},
        {11, "metric_grid", "diagnostics_metric_card", 2, "metric_curve"},
    };
    const QColor green("#35d07f");
    open_at(1120, 720);
    // Every curve a diagonal from 100 % down to 0 %, green (a graphics card, a core at 37 %).
    auto curves = four_curves();
    for (auto& card : curves) {
        // The key gives green here, and the default load of 37 does so for the cores: one colour
        // can then be searched for on all three pages.
        card.key = "gpu";
        card.curve = "M 0 0.0 L 1000.0 100.0";
    }
    contract().set_metric_curves(curves);
    auto rows = cores(64, true);
    for (auto& row : rows) row.curve = "M 0 0.0 L 1000.0 100.0";
    contract().set_core_rows(rows);
    contract().setProperty("logical_core_count", 64);
    // A strip 30 px high along the bottom of the window: from y = 690 to 720 here.
    const QRectF footer(0, window()->height() - 30, window()->width(), 30);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        show_page(c.page);
        const auto cards = delegates(find(c.grid), c.card);
        ASSERT_GT(cards.size(), c.index);
        QQuickItem* card = cards[c.index];
        QQuickItem* flick = flickable_of(card);
        ASSERT_NE(flick, nullptr);
        // The curve's middle just below the page's bottom edge, under the footer.
        QQuickItem* curve = child(card, c.curve);
        QQuickItem* content = flick->property("contentItem").value<QQuickItem*>();
        // Taken in the content's coordinates, which do not change with scrolling, so the new
        // contentY can be computed directly from it.
        const QRectF in_content = curve->mapRectToItem(content, QRectF(0, 0, curve->width(), curve->height()));
        // Puts the middle of the curve 8 px below the view: with the middle at 1000 and a view 600
        // px high, contentY becomes 392 and the middle appears at 608.
        flick->setProperty("contentY", in_content.center().y() - flick->height() - 8);
        settle();
        // A few seconds of moving curves, each frame painting only what changed; then what the
        // window shows, as the frames left it (not a new drawing of the whole window).
        for (const char* path : {"M 0 10.0 L 1000.0 90.0", "M 0 0.0 L 1000.0 100.0"}) {
            for (auto& card : curves) card.curve = path;
            for (auto& row : rows) row.curve = path;
            contract().set_metric_curves(curves);
            contract().set_core_rows(rows);
            settle();
        }
        // Reads the window back through the screen. QQuickWindow::grabWindow() would draw it anew
        // and hide what the partial frames left behind.
        const QImage shot = window()->screen()->grabWindow(window()->winId()).toImage();
        ASSERT_FALSE(shot.isNull());
        const QRectF drawn = in_window(curve);
        // Without this, a curve that ended above the footer would pass the count of zero for no
        // reason.
        ASSERT_GT(drawn.bottom(), footer.top()) << "the curve reaches under the footer";
        EXPECT_EQ(count_colour(shot, footer, green), 0);
        EXPECT_GT(count_colour(shot, QRectF(drawn.left(), drawn.top(), drawn.width(), footer.top() - drawn.top()), green),
                  0)
            << "the part above the footer is drawn";
    }
}

// The window's gradient runs at 135° from the top-left corner on the first stop to the
// bottom-right corner on the last, at every size, and is the same in the frames that repaint only
// what changed as in a drawing of the whole window.
TEST_F(LivePageTest, TheBackgroundGradientIsWholeInFramesThatRepaintAPart) {
    const std::pair<qreal, QColor> stops[] = {
        {0.0, QColor("#2a1a22")}, {0.45, QColor("#120e12")}, {0.80, QColor("#1c1410")}, {1.0, QColor("#2a1812")}};
    // One step of difference in each channel is allowed, since two ways of computing the same
    // gradient may round differently.
    const auto close_to = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 &&
               std::abs(a.blue() - b.blue()) <= 1;
    };
    open_at(1120, 720);
    show_page(2);
    for (const QSize size : {QSize(1120, 720), QSize(860, 560), QSize(1400, 900)}) {
        SCOPED_TRACE(size.width());
        resize(size.width(), size.height());
        // The gradient as a painter fills the whole window with it.
        QImage expected(size, QImage::Format_RGB32);
        {
            // For 1120x720, half is 460 and the line runs from (100, -100) to (1020, 820). At 135°
            // the colour depends on x + y alone: the start has 0, like the top-left corner, and
            // the end 1840, like the bottom-right one.
            const qreal half = (size.width() + size.height()) / 4.0;
            QLinearGradient gradient(size.width() / 2.0 - half, size.height() / 2.0 - half,
                                     size.width() / 2.0 + half, size.height() / 2.0 + half);
            for (const auto& [position, colour] : stops) gradient.setColorAt(position, colour);
            // The inner block ends the painter before the image is read.
            QPainter painter(&expected);
            painter.fillRect(expected.rect(), gradient);
        }
        // Curves that move: each frame repaints the cards and what lies under them.
        auto curves = four_curves();
        for (const char* path : {"M 0 10.0 L 1000.0 90.0", "M 0 90.0 L 1000.0 10.0", "M 0 50.0 L 1000.0 50.0"}) {
            for (auto& card : curves) card.curve = path;
            // Created before the curves are published, so a frame swapped while settle() runs is
            // counted as well.
            QSignalSpy frame(window(), &QQuickWindow::frameSwapped);
            contract().set_metric_curves(curves);
            settle();
            // Asked for, not necessarily made yet on a loaded machine.
            ASSERT_TRUE(!frame.isEmpty() || frame.wait(kBoundMs)) << "no frame shows " << path;
        }
        // Taken before whole_drawing(), which marks everything as changed and repaints it;
        // afterwards the result of the partial frames would be gone. Both are brought to one
        // format so that raw pixels can be compared.
        const QImage frames = window()->screen()->grabWindow(window()->winId()).toImage().convertToFormat(
            QImage::Format_RGB32);
        const QImage whole = whole_drawing().convertToFormat(QImage::Format_RGB32);
        // Equal sizes are required before the loops, which read both images by the same
        // coordinates.
        ASSERT_EQ(frames.size(), size);
        ASSERT_EQ(whole.size(), size);
        // Where nothing covers it: the page's left margin, beside the header and the cards.
        int wrong = 0;
        for (int y = 0; y < size.height() - 30; y += 3) {
            // The page begins at x = 236 and its blocks at 266, so these columns lie in the bare
            // margin. The rows stop 30 px short of the bottom, where the footer begins.
            for (int x = 237; x < 262; ++x) wrong += close_to(frames.pixelColor(x, y), expected.pixelColor(x, y)) ? 0 : 1;
        }
        EXPECT_EQ(wrong, 0);
        // Everywhere, cards and curves included, the frames show what a whole drawing shows.
        int differ = 0;
        for (int y = 0; y < size.height(); ++y) {
            // Exact equality this time, with no tolerance: the same renderer made both, so a
            // single pixel left over from an older frame counts.
            for (int x = 0; x < size.width(); ++x) differ += frames.pixel(x, y) == whole.pixel(x, y) ? 0 : 1;
        }
        EXPECT_EQ(differ, 0);
    }
}

TEST_F(LivePageTest, PerCoreCurvesTakeTheColourOfTheirLoad) {
    // The limits belong to the upper band: 49.9 is still green and 50.0 orange, 79.9 orange and
    // 80.0 red. NaN is not below any limit, so it ends in the last colour.
    const struct {
        float load;
        const char* colour;
    } cases[] = {
        {0.0F, "#35d07f"},  {49.9F, "#35d07f"}, {50.0F, "#ffb020"},  {79.9F, "#ffb020"},
        {80.0F, "#ff8a72"}, {100.0F, "#ff8a72"}, {std::numeric_limits<float>::quiet_NaN(), "#ff8a72"},
    };
    open_at(1120, 720);
    std::vector<CoreLoadRow> rows;
    for (const auto& c : cases) rows.push_back({"M 0 50.0 L 1000.0 50.0", "2.40 GHz", "Cœur", "x", c.load});
    rows[0].load = "—";  // the latest reading failed: the core sends 0
    contract().set_core_rows(rows);
    show_page(3);
    const auto cards = delegates(find("core_grid"), "core_card");
    // The loop reads the table by the card's index, so the counts have to match first.
    ASSERT_EQ(cards.size(), std::size(cases));
    for (std::size_t i = 0; i < cards.size(); ++i) {
        SCOPED_TRACE(cases[i].load);
        EXPECT_EQ(colour(cards[i], "load_color"), QColor(cases[i].colour));
        EXPECT_EQ(child(cards[i], "core_curve")->property("color").value<QColor>(), QColor(cases[i].colour));
        EXPECT_EQ(colour(child(cards[i], "core_load")), QColor("#fff8f6")) << "the texts keep their colours";
    }
}

TEST_F(LivePageTest, TheNoCounterNoticeShowsOnlyWithoutPerCoreRows) {
    open_at(1120, 720);
    show_page(3);
    QQuickItem* heading = find("per_core_heading");
    QQuickItem* grid = find("core_grid");
    QQuickItem* notice = find("no_core_counters");
    const struct {
        int rows;
        // Goes back to 0 after one row, so the notice must also return and not merely vanish once;
        // 8 rows then remove it again.
        bool notice;
    } cases[] = {{0, true}, {1, false}, {0, true}, {8, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        contract().set_core_rows(cores(c.rows, true));
        settle();
        EXPECT_EQ(notice->property("active").toBool(), c.notice);
        if (c.notice) {
            // Three blocks, 16 px apart: heading, notice, empty grid. Without the notice the grid
            // moves up to take its place directly under the heading.
            EXPECT_EQ(notice->y(), bottom(heading) + 16);
            EXPECT_EQ(child(notice, "no_core_counters_text")->property("text").toString(),
                      QStringLiteral("Les compteurs par cœur ne sont pas exposés sur cette machine."));
            EXPECT_EQ(notice->width(), 824);
            EXPECT_EQ(grid->height(), 0);
            EXPECT_EQ(grid->y(), bottom(notice) + 16);
        } else {
            EXPECT_EQ(grid->y(), bottom(heading) + 16) << "no room is left for the absent notice";
        }
        if (c.rows == 1) {
            EXPECT_EQ(delegates(grid, "core_card").front()->width(), 824) << "one card spans the grid";
        }
    }
}

TEST_F(LivePageTest, PerformanceDetailsListSectionThreeAndAnEmptyNoteKeepsItsPlace) {
    open_at(1120, 720);
    std::vector<DiagnosticRowItem> rows = rows_with_sources(6);
    // One row without a source among six, which makes it 32 px high and shifts the rows after it.
    rows[2].source.clear();
    publish_sections(rows, "", {}, "", {});
    show_page(3);
    QQuickItem* card = find("details_card");
    const auto shown = delegates(child(card, "detail_rows")->parentItem(), "detail_row");
    ASSERT_EQ(shown.size(), 6U);
    // 6 px above and below the rows, five rows of 48 and one of 32: 284 px.
    EXPECT_EQ(card->height(), 12 + 5 * 48 + 32);
    EXPECT_EQ(rect_in(shown[0], card).topLeft(), QPointF(18, 6));
    EXPECT_EQ(shown[0]->width(), 1120 - 332);
    // y counts from the rows' own container, which starts 6 px below the card's top. In the card
    // the fourth row begins at 134, so its own y is 134 - 6 = 128.
    EXPECT_EQ(shown[3]->y(), 6 + 48 + 48 + 32 - 6);
    QQuickItem* note = find("performance_note");
    EXPECT_FALSE(note->isVisible());
    // Hidden, the note still has its place under the card, and it must be in the same place once
    // it has a text.
    EXPECT_EQ(note->y(), bottom(card) + 16);
    publish_sections(rows, "Charge et fréquence sont rapportées par Windows.", {}, "", {});
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->y(), bottom(card) + 16);
}

// ---- Thermal ------------------------------------------------------------------------------

TEST_F(LivePageTest, TheVerdictTakesTheColourOfItsLevel) {
    open_at(1120, 720);
    show_page(4);
    // Not the order used for the alerts: here 1 is the red and 2 the orange, and a level outside
    // the range is orange too, the same as 2.
    const struct {
        int level;
        const char* colour;
    } cases[] = {{0, "#35d07f"}, {1, "#ff8a72"}, {2, "#ffb020"}, {-1, "#ffb020"}, {7, "#ffb020"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        contract().setProperty("throttle_verdict_level", c.level);
        settle();
        EXPECT_EQ(colour(find("throttle_bullet")), QColor(c.colour));
        EXPECT_EQ(colour(find("throttle_verdict")), QColor(c.colour));
    }
}

TEST_F(LivePageTest, AnEmptyCauseIsHiddenWithoutMovingTheRule) {
    open_at(860, 560);
    contract().setProperty("throttle_detail", QStringLiteral("charge moyenne 93 %, performance 61 % de la nominale"));
    contract().setProperty("throttle_rule_text", QStringLiteral("Verdict sur les 3 derniers relevés (15 s)."));
    show_page(4);
    QQuickItem* cause = find("throttle_cause");
    QQuickItem* rule = find("throttle_rule");
    // The cause is hidden by its opacity and stays in the layout, which is why its place can still
    // be measured while it is empty.
    EXPECT_EQ(cause->opacity(), 0);
    // The position and the height are taken while the cause is empty and compared again once it
    // has a text.
    const double rule_y = rule->y();
    const double card_height = find("verdict_card")->height();
    EXPECT_EQ(cause->y(), bottom(find("throttle_detail")) + 8);
    EXPECT_EQ(rule_y, bottom(cause) + 8);

    contract().setProperty("throttle_cause", QStringLiteral("Cause probable : thermique — 95.5 °C (seuil 90 °C)"));
    settle();
    EXPECT_EQ(cause->opacity(), 1);
    EXPECT_EQ(colour(cause), QColor("#ece7e5"));
    EXPECT_EQ(rule->y(), rule_y);
    EXPECT_EQ(find("verdict_card")->height(), card_height);
    // 336 is the 296 px around the page's blocks and the card's padding of 20 px on each side: 524
    // px.
    EXPECT_EQ(cause->width(), 860 - 336);
}

TEST_F(LivePageTest, TheHistoryNoteShowsTheLastOutcomeBeforeTheChartsNote) {
    open_at(1120, 720);
    show_page(4);
    const QString chart_note = contract().property("thermal_note").toString();
    ASSERT_FALSE(chart_note.isEmpty());
    // A status replaces the chart's note, and clearing it brings the note back. A single space
    // counts as a status: the text is tested for being empty and not trimmed.
    const struct {
        const char* status;
        QString shown;
    } cases[] = {
        {"", chart_note},
        {"CSV enregistré : C:\\Users\\x\\thermique1793707200.csv",
         QStringLiteral("CSV enregistré : C:\\Users\\x\\thermique1793707200.csv")},
        {" ", QStringLiteral(" ")},
        {"", chart_note},
    };
    for (const auto& c : cases) {
        contract().setProperty("thermal_status", QString::fromUtf8(c.status));
        settle();
        EXPECT_EQ(find("history_note")->property("text").toString(), c.shown) << "status '" << c.status << "'";
    }
    QQuickItem* note = find("history_note");
    EXPECT_EQ(note->property("elide").toInt(), Qt::ElideRight);
    // The note takes what the two buttons and the two gaps of 12 px leave: 824 - 12 - 180 - 12 -
    // 140 = 480. A longer path is cut at its right end.
    EXPECT_EQ(note->width(), 824 - 12 - 180 - 12 - 140);
    EXPECT_EQ(find("export_csv_button")->width(), 180);
    EXPECT_EQ(find("reset_history_button")->width(), 140);
    EXPECT_EQ(find("export_csv_button")->height(), 36);
}

TEST_F(LivePageTest, TheHistoryButtonsRaiseTheirCallbacksOnEveryClickAlsoInReadOnlyMode) {
    open_at(1120, 720);
    int exports = 0;
    int resets = 0;
    contract().on_export_thermal_csv([&] { ++exports; });
    contract().on_reset_thermal_history([&] { ++resets; });
    show_page(4);
    EXPECT_EQ(find("export_csv_button_label")->property("text").toString(), QStringLiteral("Exporter en CSV"));
    EXPECT_EQ(find("reset_history_button_label")->property("text").toString(), QStringLiteral("Réinitialiser"));

    // A screen reader finds each as one push button named by its label, and presses it.
    QAccessibleInterface* export_button = QAccessible::queryAccessibleInterface(find("export_csv_button"));
    QAccessibleInterface* reset_button = QAccessible::queryAccessibleInterface(find("reset_history_button"));
    ASSERT_NE(export_button, nullptr);
    ASSERT_NE(reset_button, nullptr);
    const struct {
        QAccessibleInterface* iface;
        QString name;
    } buttons[] = {{export_button, QStringLiteral("Exporter en CSV")}, {reset_button, QStringLiteral("Réinitialiser")}};
    for (const auto& b : buttons) {
        EXPECT_EQ(b.iface->role(), QAccessible::Button);
        EXPECT_EQ(b.iface->text(QAccessible::Name), b.name);
        EXPECT_EQ(b.iface->childCount(), 0) << "the label is told through the button";
        ASSERT_NE(b.iface->actionInterface(), nullptr);
        // Counted, so that the press action is offered once and not twice.
        EXPECT_EQ(b.iface->actionInterface()->actionNames().count(QAccessibleActionInterface::pressAction()), 1);
    }
    // Goes through the accessibility action and sends no mouse event, so it tests a second way to
    // the same callback.
    const auto press = [](QAccessibleInterface* iface) {
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    };

    for (const bool read_only : {false, true}) {
        SCOPED_TRACE(read_only ? "read-only" : "read-write");
        contract().setProperty("read_only", read_only);
        // The counters start again for each mode, so the same totals hold for both.
        exports = 0;
        resets = 0;
        // Two clicks in a row must both count: after the first one the button is neither disabled
        // nor busy.
        click(find("export_csv_button"));
        click(find("export_csv_button"));
        click(find("reset_history_button"));
        EXPECT_EQ(exports, 2);
        EXPECT_EQ(resets, 1);
        press(export_button);
        press(reset_button);
        press(reset_button);
        // Two clicks and one press make 3 exports; one click and two presses make 3 resets.
        EXPECT_EQ(exports, 3);
        EXPECT_EQ(resets, 3);
    }
}

TEST_F(LivePageTest, ThermalChartsShareTheRowAndTheReadingsCardFitsItsRows) {
    open_at(1120, 720);
    contract().set_thermal_chart({curve_card("temp", "Température processeur", "58.0 °C"),
                                  curve_card("freq", "Fréquence processeur", "1900 MHz")});
    // The middle row has no source and is therefore the lower one, which gives heights of 48, 32
    // and 48.
    publish_sections({}, "", {{"Température CPU (MSR)", "MSR 0x1A2 / 0x19C · PawnIO (lecture seule)", "57.5 °C"},
                              {"Donnée", "", "non disponible sur cette machine"},
                              {"THM0", "MSAcpi_ThermalZoneTemperature", "58.0 °C"}},
                     "Zones thermiques ACPI du firmware.", {});
    show_page(4);
    QQuickItem* chart = find("chart_row");
    auto cards = delegates(chart, "chart_card");
    ASSERT_EQ(cards.size(), 2U);
    // (824 - 12) / 2 = 406, and the second card starts at 406 + 12 = 418. The gap is 12 px here,
    // against 14 between the monitoring cards.
    EXPECT_EQ(cards[0]->width(), 406);
    EXPECT_EQ(cards[1]->x(), 418);
    EXPECT_EQ(cards[1]->height(), 230);
    EXPECT_EQ(colour(cards[0], "curve_color"), QColor("#35d07f"));
    EXPECT_EQ(colour(cards[1], "curve_color"), QColor("#4da3ff"));

    QQuickItem* readings = find("readings_card");
    const auto rows = delegates(child(readings, "reading_rows")->parentItem(), "reading_row");
    ASSERT_EQ(rows.size(), 3U);
    EXPECT_EQ(readings->height(), 12 + 48 + 32 + 48);
    // The third row starts below the padding of 6 and the two rows above it: 6 + 48 + 32 = 86.
    EXPECT_EQ(rect_in(rows[2], readings), QRectF(18, 6 + 48 + 32, 1120 - 332, 48));
    QQuickItem* page = page_item(4);
    EXPECT_EQ(content_height(page), std::max(1010.0, std::ceil(bottom(find("readings_note")) + 30)));
    EXPECT_TRUE(find("readings_note")->isVisible());

    // After a reset: no card, and the row keeps its height.
    contract().set_thermal_chart({});
    publish_sections({}, "", {}, "", {});
    settle();
    EXPECT_TRUE(delegates(chart, "chart_card").empty());
    // The row has a height of its own, so the buttons and the readings below stay where they were
    // when the charts disappear.
    EXPECT_EQ(chart->height(), 230);
    EXPECT_EQ(find("history_row")->y(), bottom(chart) + 16);
    // Without rows, the padding is what remains: 6 px above and 6 below.
    EXPECT_EQ(readings->height(), 12);
    EXPECT_FALSE(find("readings_note")->isVisible());
}

// ---- Battery ------------------------------------------------------------------------------

TEST_F(LivePageTest, TheChargingBadgeIsHiddenWithoutMovingTheHeader) {
    open_at(1120, 720);
    show_page(5);
    // The last case has the badge hidden while its text is still "sur batterie": an unknown status
    // affects whether the badge shows, not what it says.
    const struct {
        bool known;
        bool charging;
        bool shown;
        const char* text;
    } cases[] = {
        {true, true, true, "en charge"},
        {true, false, true, "sur batterie"},
        {false, false, false, "sur batterie"},
    };
    // -1 means not measured yet; a real width cannot be negative.
    double header_width = -1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        contract().setProperty("power_status_known", c.known);
        contract().setProperty("battery_charging", c.charging);
        settle();
        QQuickItem* badge = find("charging_badge");
        EXPECT_EQ(badge->isVisible(), c.shown);
        EXPECT_EQ(find("charging_badge_text")->property("text").toString(), QString::fromUtf8(c.text));
        EXPECT_EQ(badge->height(), 30);
        EXPECT_EQ(badge->y(), 0);
        // The badge stays against the right edge of the 824 px wide block, whatever its own width
        // is.
        EXPECT_EQ(badge->x() + badge->width(), 824);
        // The header's width depends on the badge's text, so only the two cases with the same text
        // are compared: the shown one is measured first and the hidden one must match it.
        if (!c.charging) {
            if (header_width < 0) header_width = find("battery_header")->width();
            EXPECT_EQ(find("battery_header")->width(), header_width) << "the hidden badge keeps its width";
        }
    }
}

TEST_F(LivePageTest, TheTileNotesDependOnWhetherThePowerStatusIsKnown) {
    open_at(1120, 720);
    show_page(5);
    // The power tile names its source once the status is known. The charge tile repeats the
    // runtime text instead, even when that is a dash; while the status is unknown both show the
    // same notice.
    const struct {
        bool known;
        const char* runtime;
        const char* power_note;
        const char* charge_note;
    } cases[] = {
        {false, "—", "non disponible sur cette machine", "non disponible sur cette machine"},
        {true, "212 min", "BatteryState · powrprof", "212 min"},
        {true, "—", "BatteryState · powrprof", "—"},
    };
    // Set once before the loop: the values are shown as given in each case, and only the notes
    // react to whether the status is known.
    contract().setProperty("power_source_text", QStringLiteral("7.4 W"));
    contract().setProperty("battery_percent_text", QStringLiteral("64 %"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.runtime);
        contract().setProperty("power_status_known", c.known);
        contract().setProperty("power_rate_text", QString::fromUtf8(c.runtime));
        settle();
        EXPECT_EQ(child(find("power_tile"), "tile_note")->property("text").toString(), QString::fromUtf8(c.power_note));
        EXPECT_EQ(child(find("charge_tile"), "tile_note")->property("text").toString(), QString::fromUtf8(c.charge_note));
        EXPECT_EQ(child(find("power_tile"), "tile_value")->property("text").toString(), QStringLiteral("7.4 W"));
        EXPECT_EQ(child(find("charge_tile"), "tile_value")->property("text").toString(), QStringLiteral("64 %"));
    }
    EXPECT_EQ(find("power_tile")->width(), 406);
    EXPECT_EQ(find("charge_tile")->x(), 418);
}

TEST_F(LivePageTest, TheChargeGaugeGrowsFromTheMiddleOfItsTrack) {
    open_at(1120, 720);
    show_page(5);
    // 50 % gives a fill 412 px wide that starts at 206, with equal space on both sides. 180 is
    // held at the full width, and 0 and NaN hide the gauge altogether.
    const struct {
        float percent;
        bool shown;
        double fill;
    } cases[] = {
        {100.0F, true, 824},
        {50.0F, true, 412},
        {0.0F, false, 0},
        {std::numeric_limits<float>::quiet_NaN(), false, 0},
        {180.0F, true, 824},
    };
    QQuickItem* gauge = find("charge_gauge");
    // Measured before any percentage is set, as the place the note must keep through every case.
    const double note_y = find("battery_power_note")->y();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        contract().setProperty("battery_percent", c.percent);
        settle();
        QQuickItem* fill = find("charge_gauge_fill");
        EXPECT_EQ(gauge->isVisible(), c.shown);
        EXPECT_EQ(gauge->width(), 824);
        EXPECT_EQ(gauge->height(), 8);
        // The fill is measured only while the gauge shows; hidden, its geometry is of no interest.
        if (c.shown) {
            EXPECT_EQ(fill->width(), c.fill);
            EXPECT_EQ(fill->x(), (824 - c.fill) / 2);
        }
        EXPECT_EQ(find("battery_power_note")->y(), note_y) << "the hidden gauge keeps its row";
    }
}

TEST_F(LivePageTest, BatteryHealthRowsStackByTheirHeights) {
    open_at(1120, 720);
    std::vector<DiagnosticRowItem> rows = rows_with_sources(7);
    publish_sections({}, "", {}, "", rows);
    show_page(5);
    QQuickItem* card = find("health_card");
    auto shown = delegates(child(card, "health_rows")->parentItem(), "health_row");
    ASSERT_EQ(shown.size(), 7U);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // Rows with a source follow each other every 48 px after the 6 px of padding: the last of
        // the seven starts at 6 + 6 * 48 = 294.
        EXPECT_EQ(rect_in(shown[i], card), QRectF(18, 6 + 48.0 * i, 788, 48)) << "row " << i;
    }
    // 12 + 7 * 48.
    EXPECT_EQ(card->height(), 348);
    EXPECT_GE(content_height(page_item(5)), 970);

    rows[1].source.clear();
    rows.resize(3);
    publish_sections({}, "", {}, "", rows);
    // Fetched again, because the list went from seven rows to three and pointers to removed rows
    // must not be used.
    shown = delegates(child(card, "health_rows")->parentItem(), "health_row");
    ASSERT_EQ(shown.size(), 3U);
    EXPECT_EQ(shown[1]->height(), 32);
    // Counted from the rows' container, as on the performance page: 86 in the card, less the 6 px
    // above the container, is 80.
    EXPECT_EQ(shown[2]->y(), 6 + 48 + 32 - 6);
    EXPECT_EQ(card->height(), 12 + 48 + 32 + 48);
    publish_sections({}, "", {}, "", {});
    EXPECT_EQ(card->height(), 12);
    // With the card down to its padding, the window's height of 720 is above the floor of 620; the
    // measured content counts only if it is larger still.
    EXPECT_EQ(content_height(page_item(5)), std::max(720.0, std::max(620.0, std::ceil(bottom(card) + 30))));
}

// ---- All four ------------------------------------------------------------------------------

TEST_F(LivePageTest, TheLastBlockOfEveryPageScrollsIntoViewAtTheSmallestWindow) {
    // The lowest block of each page; on the battery page that is the whole card of health rows,
    // which has to fit into the view at once.
    const struct {
        int page;
        const char* last;
    } cases[] = {{2, "curves_note"}, {3, "performance_note"}, {4, "readings_note"}, {5, "health_card"}};
    for (const bool english : {false, true}) {
        SCOPED_TRACE(english ? "en" : "fr");
        open_at(860, 560, english);
        // The models are published inside the loop because the window is opened again for each
        // language.
        contract().set_metric_curves(four_curves());
        contract().set_health_alerts(three_alerts());
        contract().set_core_rows(cores(64, false));
        contract().setProperty("logical_core_count", 64);
        contract().set_thermal_chart({curve_card("temp", "T", "58 °C"), curve_card("freq", "F", "1900 MHz")});
        const std::string long_note(600, 'x');
        std::string words;
        // Many separate words, about 730 characters, so that the note has places to wrap and takes
        // several lines; the page must count them in its height.
        for (int i = 0; i < 120; ++i) words += "mot" + std::to_string(i) + " ";
        publish_sections(rows_with_sources(6), words, rows_with_sources(3), words, rows_with_sources(7));
        for (const auto& c : cases) {
            SCOPED_TRACE(c.page);
            show_page(c.page);
            QQuickItem* flick = page_flickable(page_item(c.page));
            ASSERT_NE(flick, nullptr);
            scroll_to_end(flick);
            // The whole block has to be visible. A content height that is too small would stop the
            // scrolling early and leave its last lines below the edge.
            EXPECT_TRUE(wholly_in_view(find(c.last), flick)) << c.last;
        }
    }
}

}  // namespace
