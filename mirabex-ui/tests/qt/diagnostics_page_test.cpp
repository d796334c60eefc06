// The Diagnostics page inside the real window: which blocks exist for which properties, the
// undervolt controls with writes enabled, the compatibility matrix, the hardware rows, the
// buttons and their results, and what scrolling reaches at the smallest window.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QPointer>

#include <algorithm>

#include <string>
#include <vector>

#include "support/page_fixture.h"
#include "texts/ui_texts.h"
#include "window/ui_records.h"

using namespace mirabex::ui;

namespace {

// Each test opens the page in a real window and then drives it as the application core would, by
// setting contract properties or publishing records. After each change settle() runs before items
// are looked up by name, since blocks are created and destroyed as properties change and an
// earlier pointer may be stale. Geometry is compared in the coordinates of a named parent, so a
// failure points at one gap or width. Button presses go the other way, through contract callbacks
// that count the calls and set properties for the page to show. The tests cover both that a press
// raises its callback and that the answer reaches the screen.
constexpr int kPage = 11;

// Builds a full matrix from the French texts. The order of the features matters: the
// detecting-notice test repeats the same nine indices and compares them row by row, so a change
// here needs the same change there.
std::vector<CompatibilityRowItem> nine_rows() {
    const UiTexts& t = UiTexts::select(false);
    // The status text is picked by adding the level to 178, so level 0 reads entry 178 and level 2
    // reads entry 180. A level outside 0 to 2 would pick an unrelated text, which is why the test
    // for such levels builds its own rows.
    const auto row = [&](std::size_t feature, int level, std::string reason) {
        return CompatibilityRowItem{std::string(t[feature]), std::move(reason), std::string(t[178 + level]), level};
    };
    return {row(131, 0, "Interface : Lenovo WMI"), row(162, 2, "ressource non disponible : pilote absent"),
            row(118, 2, std::string(t[184])),      row(181, 1, std::string(t[183])),
            row(97, 0, "powercfg /setactive · 381b4222-f694-41f0-9685-ff5bb260df2e"),
            row(116, 0, std::string(t[186])),      row(182, 1, std::string(t[189])),
            row(200, 0, std::string(t[187])),      row(172, 0, std::string(t[190]))};
}

// Makes predictable rows: the remainder of i by 3 decides both the source and the size. Indices 0,
// 1 and 2 give 256, 512 and 1024 Go, and index 2 has the empty source. The hardware test repeats
// this remainder to know the height of each row.
std::vector<DiagnosticRowItem> detail_rows(int count) {
    std::vector<DiagnosticRowItem> rows;
    for (int i = 0; i < count; ++i) {
        // Every third row stands in for a missing kind: no source.
        rows.push_back({"Disque " + std::to_string(i + 1), i % 3 == 2 ? "" : "Get-PhysicalDisk",
                        "WDC PC SN530 SDBPMPZ-512G · " + std::to_string(256 << (i % 3)) + " Go"});
    }
    return rows;
}

// The curve, texts and value are the same for each card, so cards differ by key alone unless a
// test changes a field. Short texts keep a card at its minimum height, which the grid test relies
// on at its end.
MetricCardData card(const char* key) { return {"M 0 50 L 1000 40", "60 dernières secondes", "ligne", key, "CAPTION", "42 %", 42}; }

class DiagnosticsPageTest : public mirabex::ui::testing::PageFixture {
protected:
    // The default size is the roomy layout. Tests of the tightest layout pass 860 by 560 instead.
    void open_diagnostics(int width = 1120, int height = 720, bool english = false) { open_page(kPage, width, height, english); }

    // Replaces all sections at once, leaving every section but this page's empty. The vector has
    // twelve entries because the page reads index 11, so a shorter one would have no entry to
    // fill.
    void publish_details(std::vector<DiagnosticRowItem> rows) {
        std::vector<PageSection> sections(12);
        sections[kPage].rows = std::move(rows);
        contract().set_page_sections(sections);
        settle();
    }

    // The core's undervolt handlers as the application core answers them.
    void answer_undervolt() {
        contract().on_undervolt_step([this](int step) {
            ++steps;
            last_step = step;
            // The result is held between -100 and 0: from -100 a further -10 gives -110, which
            // becomes -100 again. The call is counted before this, so a step that changes nothing
            // still shows in the counter.
            const int offset = std::clamp(contract().property("undervolt_offset_mv").toInt() + step, -100, 0);
            contract().setProperty("undervolt_offset_mv", offset);
            // A new step makes the last result out of date, so the status is emptied. The stepper
            // test fills it first to see this happen.
            contract().setProperty("undervolt_status", QString());
        });
        // Applying only asks for confirmation; neither the offset nor the status changes here.
        contract().on_undervolt_apply([this] {
            ++applies;
            contract().setProperty("undervolt_confirm_visible", true);
        });
        // Closes the confirmation and touches nothing else, so the chosen offset and the earlier
        // status must still be on screen afterwards.
        contract().on_undervolt_cancel([this] {
            ++cancels;
            contract().setProperty("undervolt_confirm_visible", false);
        });
        // Answers with a failure on purpose: the page must close the confirmation and show the
        // message even when nothing was applied.
        contract().on_undervolt_confirm([this] {
            ++confirms;
            contract().setProperty("undervolt_confirm_visible", false);
            contract().setProperty("undervolt_status", QStringLiteral("Échec : accès refusé : MSR 0x150"));
        });
    }

    // Looked up on each call and not kept, because the page is destroyed when the window moves to
    // another one.
    QQuickItem* page() const { return slot_item("diagnostics_page_slot"); }
    // The common frame for vertical positions: distances between blocks measured in it don't
    // change with scrolling.
    QQuickItem* column() const { return find("diagnostics_column"); }

    int steps = 0;
    int last_step = 0;
    int applies = 0;
    int cancels = 0;
    int confirms = 0;
};

// Checks the opening state, before any record is published or property changed: the texts come
// from the window's own defaults, in French.
TEST_F(DiagnosticsPageTest, OpensFromItsSlotWithTheTextsOfTheWindow) {
    open_diagnostics();
    ASSERT_NE(page(), nullptr);
    QQuickItem* header = find("diagnostics_header");
    EXPECT_EQ(header->property("kicker").toString(), QStringLiteral("DIAGNOSTICS"));
    EXPECT_EQ(header->property("title").toString(), QStringLiteral("Diagnostics"));
    EXPECT_EQ(header->property("subtitle").toString(),
              QStringLiteral("Courbes en direct et détails matériels de cette machine"));
    const struct {
        const char* item;
        const char* text;
    } texts[] = {
        {"compatibility_title", "MATRICE DE COMPATIBILITÉ"},
        {"reset_all_button", "Tout remettre à zéro"},
        {"copy_diagnostics_button", "Copier le diagnostic"},
        {"undervolt_title", "Undervolt du processeur"},
        {"diagnostics_footnote", "Valeurs lues sur cette machine. « non disponible » signifie que la lecture a échoué."},
        // Before the first detection the card says what is going on.
        {"detecting_notice", "Détection des interfaces en cours…"},
    };
    // The lookup is asserted before the text is read, so a renamed item stops the test with its
    // name in the message instead of being dereferenced as null.
    for (const auto& [item, text] : texts) {
        QQuickItem* found = find(item);
        ASSERT_NE(found, nullptr) << item;
        EXPECT_EQ(text_of(found), QString::fromUtf8(text)) << item;
    }
    // Only fragments of the two notes are compared, which leaves the rest of their wording free to
    // change.
    EXPECT_TRUE(text_of(find("journal_note")).contains(QStringLiteral("journal.log")));
    EXPECT_TRUE(text_of(find("undervolt_note")).startsWith(QStringLiteral("Lecture seule : l'accès MSR")));
}

// Runs all eight combinations of the three flags. The notice follows read-only mode alone, the
// note shows when writes are off, the stepper when they are on, and the apply button and
// confirmation replace each other while writes are on. With writes off, a confirmation flag left
// set shows nothing.
TEST_F(DiagnosticsPageTest, TheBlocksFollowReadOnlyModeAndTheUndervoltFlags) {
    open_diagnostics();
    const struct {
        bool read_only;
        bool write_enabled;
        bool confirm_visible;
        bool notice, note, stepper, apply, confirm;
    } cases[] = {
        {false, false, false, false, true, false, false, false},
        {false, false, true, false, true, false, false, false},
        {false, true, false, false, false, true, true, false},
        {false, true, true, false, false, true, false, true},
        {true, false, false, true, true, false, false, false},
        {true, false, true, true, true, false, false, false},
        {true, true, false, true, false, true, true, false},
        {true, true, true, true, false, true, false, true},
    };
    // The cases run in one window without reopening it, so each also tests the change from the
    // previous combination, including blocks that have to disappear.
    for (const auto& c : cases) {
        contract().setProperty("read_only", c.read_only);
        contract().setProperty("undervolt_write_enabled", c.write_enabled);
        contract().setProperty("undervolt_confirm_visible", c.confirm_visible);
        settle();
        const std::string where = "read-only " + std::to_string(c.read_only) + ", writes " +
                                  std::to_string(c.write_enabled) + ", confirm " + std::to_string(c.confirm_visible);
        // A hidden block is expected to be absent from the item tree, so presence is tested by
        // whether the lookup finds anything, not by a visible flag.
        EXPECT_EQ(find("read_only_notice") != nullptr, c.notice) << where;
        EXPECT_EQ(find("undervolt_note") != nullptr, c.note) << where;
        EXPECT_EQ(find("undervolt_stepper") != nullptr, c.stepper) << where;
        EXPECT_EQ(find("undervolt_apply") != nullptr, c.apply) << where;
        EXPECT_EQ(find("undervolt_confirm_block") != nullptr, c.confirm) << where;
        // Neither of the page's own buttons depends on read-only mode.
        EXPECT_TRUE(find("reset_all_button")->isEnabled()) << where;
        EXPECT_TRUE(find("copy_diagnostics_button")->isEnabled()) << where;

        // Title, the blocks present, then the status, 14 px apart, top to bottom.
        std::vector<QQuickItem*> stack{find("undervolt_title")};
        for (const char* block : {"undervolt_note", "undervolt_stepper", "undervolt_apply", "undervolt_confirm_block"}) {
            if (QQuickItem* item = find(block)) stack.push_back(item);
        }
        stack.push_back(find("undervolt_status"));
        QQuickItem* card = find("undervolt_card");
        // Starts at 1 because each block is measured against the one before it. An exact gap of 14
        // proves the order and the absence of holes left by hidden blocks at the same time.
        for (std::size_t i = 1; i < stack.size(); ++i) {
            EXPECT_NEAR(rect_in(stack[i], card).top(), rect_in(stack[i - 1], card).bottom() + 14, 0.5)
                << where << ", block " << i;
        }
        // The card has 20 px of padding above the title and below the status, so its height must
        // shrink and grow with the blocks present.
        EXPECT_NEAR(rect_in(stack.front(), card).top(), 20, 0.5) << where;
        EXPECT_NEAR(card->height(), rect_in(stack.back(), card).bottom() + 20, 0.5) << where;
    }
}

// Compares the layout before and after the notice appears. The grid starts 16 px below the header
// without it; with it, the notice takes that place and the grid moves down by the height of the
// notice plus another 16 px.
TEST_F(DiagnosticsPageTest, TheReadOnlyNoticeStandsBetweenTheHeaderAndTheGrid) {
    open_diagnostics(860, 560, true);
    contract().set_metric_curves({card("cpu"), card("ram"), card("gpu"), card("power")});
    QQuickItem* header = find("diagnostics_header");
    QQuickItem* grid = find("metric_grid");
    settle();
    EXPECT_NEAR(rect_in(grid, column()).top(), rect_in(header, column()).bottom() + 16, 0.5);

    contract().setProperty("read_only", true);
    settle();
    QQuickItem* notice = find("read_only_notice");
    ASSERT_NE(notice, nullptr);
    QQuickItem* text = find("read_only_notice_text");
    EXPECT_EQ(text_of(text), QStringLiteral("Read-only mode: no write (backlight, power plan, Windows startup, reset) is performed."));
    EXPECT_NEAR(rect_in(notice, column()).top(), rect_in(header, column()).bottom() + 16, 0.5);
    EXPECT_NEAR(rect_in(grid, column()).top(), rect_in(notice, column()).bottom() + 16, 0.5);
    // At a window width of 860 the column is 564 wide and the text 540, so the text is inset by 24
    // in total. The same 24 appears between the two heights below.
    EXPECT_DOUBLE_EQ(notice->width(), 860 - 296);
    EXPECT_DOUBLE_EQ(text->width(), 860 - 320);
    EXPECT_NEAR(notice->height(), text->height() + 24, 0.5);
    EXPECT_EQ(colour_of(text), QColor("#ffb020"));
    // The background is the text's amber at an alpha of 31 out of 255, built from fractions to
    // match each channel.
    EXPECT_EQ(colour_of(notice), QColor::fromRgbF(1.0, 0xb0 / 255.0, 0x20 / 255.0, 0x1f / 255.0));

    // Wider, then narrower again: the box follows its text's lines and the grid follows the box.
    contract().setProperty("read_only_note", QString::fromStdString(words(60)));
    settle();
    // The number of lines depends on the fonts of the machine, so it is remembered and compared
    // instead of being written as a fixed number.
    const int narrow_lines = text->property("lineCount").toInt();
    window()->resize(1120, 720);
    settle();
    EXPECT_DOUBLE_EQ(text->width(), 800);
    EXPECT_LT(text->property("lineCount").toInt(), narrow_lines);
    EXPECT_NEAR(notice->height(), text->height() + 24, 0.5);
    window()->resize(860, 560);
    settle();
    EXPECT_EQ(text->property("lineCount").toInt(), narrow_lines);
    EXPECT_NEAR(notice->height(), text->height() + 24, 0.5);
    EXPECT_NEAR(rect_in(grid, column()).top(), rect_in(notice, column()).bottom() + 16, 0.5);
}

// Checks the grid with no cards, with an odd number of cards, and after cards are removed,
// measuring at each stage what the blocks below it do.
TEST_F(DiagnosticsPageTest, MetricCardsFillTwoColumnsAndAnEmptyGridKeepsItsCell) {
    // Laid out first at the preferred size, then at the smallest: the cards follow the window.
    open_diagnostics(1120, 720);
    QQuickItem* header = find("diagnostics_header");
    QQuickItem* compatibility = find("compatibility_card");
    // No card: the grid is an empty cell between two gaps.
    EXPECT_NEAR(rect_in(compatibility, column()).top(), rect_in(header, column()).bottom() + 32, 0.5);

    // Two cards get texts too long for one column. They must not push their card past its share of
    // the width, though they may make it taller.
    MetricCardData long_texts = card("power");
    long_texts.line = "11th Gen Intel(R) Core(TM) i7-1180G7 @ 1.30GHz";
    long_texts.note = "sur batterie · 4 h 12 min autonomie, " + words(12);
    contract().set_metric_curves({card("cpu"), long_texts, long_texts});
    settle();
    window()->resize(860, 560);
    settle();
    std::vector<QQuickItem*> cards = all("diagnostics_metric_card");
    ASSERT_EQ(cards.size(), 3U);
    QQuickItem* grid = find("metric_grid");
    // The lookup order isn't relied on, so cards are sorted into reading order: by row first, then
    // from left to right within a row. Cards of one row need exactly equal tops for this to work.
    std::sort(cards.begin(), cards.end(), [grid](QQuickItem* a, QQuickItem* b) {
        const QRectF ra = rect_in(a, grid);
        const QRectF rb = rect_in(b, grid);
        return ra.top() != rb.top() ? ra.top() < rb.top() : ra.left() < rb.left();
    });
    // The column is 564 wide at this size, and one gap of 14 leaves two cards of 275. The second
    // then starts at 289 and ends at 564, the right edge of the grid.
    const double card_width = (860 - 296 - 14) / 2.0;
    for (QQuickItem* c : cards) {
        EXPECT_DOUBLE_EQ(c->width(), card_width);
        EXPECT_GE(c->height(), 200);
        EXPECT_LE(rect_in(c, grid).right(), 860 - 296);
    }
    EXPECT_DOUBLE_EQ(grid->width(), 860 - 296);
    EXPECT_DOUBLE_EQ(rect_in(cards[0], grid).left(), 0);
    EXPECT_DOUBLE_EQ(rect_in(cards[1], grid).left(), card_width + 14);
    EXPECT_DOUBLE_EQ(rect_in(cards[1], grid).top(), 0);
    // The odd card alone on the left of the second row.
    EXPECT_DOUBLE_EQ(rect_in(cards[2], grid).left(), 0);
    // The second row is placed from the height of the first card, which holds only if a row's
    // height is no more than that card's, even though its neighbour has the longer texts.
    EXPECT_DOUBLE_EQ(rect_in(cards[2], grid).top(), cards[0]->height() + 14);
    EXPECT_NEAR(grid->height(), rect_in(cards[2], grid).bottom(), 0.5);
    EXPECT_NEAR(rect_in(compatibility, column()).top(), rect_in(grid, column()).bottom() + 16, 0.5);

    // New readings for the same cards keep the layout; fewer cards shrink the grid.
    contract().set_metric_curves({card("cpu"), card("ram")});
    settle();
    EXPECT_EQ(all("diagnostics_metric_card").size(), 2U);
    // Two cards with short texts make one row at the minimum height of 200, so both the second row
    // and the extra height of the long texts must be gone.
    EXPECT_NEAR(grid->height(), 200, 0.5);
}

// The page picks the colour from the level and takes the status from the row's text. Values on
// both sides of the known range are included, and they share the coral of level 2.
TEST_F(DiagnosticsPageTest, MatrixRowsShowEachStatusInTheColourOfItsLevel) {
    open_diagnostics();
    const struct {
        int level;
        const char* status;
        const char* colour;
    } cases[] = {
        {0, "Disponible", "#35d07f"},
        {1, "Non supporté sur ce modèle", "#ffb020"},
        {2, "Bloqué par le BIOS ou le pilote", "#ff8a72"},
        // Outside the three levels: the row's own text, in coral.
        {3, "statut 3", "#ff8a72"},
        {-1, "statut -1", "#ff8a72"},
    };
    std::vector<CompatibilityRowItem> rows;
    for (const auto& c : cases) {
        // The reason carries markup on purpose. It must appear letter by letter, tags included, as
        // the checks of the text and of plain display below confirm.
        rows.push_back({"Fonction " + std::to_string(c.level), "<b>raison</b> " + std::to_string(c.level), c.status, c.level});
    }
    contract().set_compatibility_rows(rows);
    settle();
    std::vector<QQuickItem*> shown = all("matrix_row");
    // An assertion and not an expectation, since the loop below uses the same index for the rows
    // and for the cases.
    ASSERT_EQ(shown.size(), std::size(cases));
    // Sorting from top to bottom lines the items up with the published order, so this also proves
    // that rows are shown in the order given.
    std::sort(shown.begin(), shown.end(), [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
    QQuickItem* card = find("compatibility_card");
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const auto& c = cases[i];
        QQuickItem* row = shown[i];
        const std::string where = "level " + std::to_string(c.level);
        QQuickItem* bullet = find_in(row, QStringLiteral("bullet_mark"));
        QQuickItem* status = find_in(row, QStringLiteral("bullet_status"));
        QQuickItem* label = find_in(row, QStringLiteral("bullet_label"));
        QQuickItem* detail = find_in(row, QStringLiteral("bullet_detail"));
        EXPECT_EQ(text_of(status), QString::fromUtf8(c.status)) << where;
        EXPECT_EQ(colour_of(status), QColor(c.colour)) << where;
        EXPECT_EQ(colour_of(bullet), QColor(c.colour)) << where;
        EXPECT_EQ(text_of(label), QStringLiteral("Fonction %1").arg(c.level)) << where;
        EXPECT_EQ(text_of(detail), QStringLiteral("<b>raison</b> %1").arg(c.level)) << where;
        EXPECT_TRUE(plain(detail) && plain(label) && plain(status)) << where;
        EXPECT_NEAR(rect_in(row, card).left(), 20, 0.5) << where;
        // The row is 784 wide: the column's 824 at this window size less 20 px of padding on each
        // side.
        EXPECT_DOUBLE_EQ(row->width(), 1120 - 336) << where;
        if (i > 0) {
            EXPECT_NEAR(row->y(), shown[i - 1]->y() + shown[i - 1]->height() + 12, 0.5) << where;
        }
    }
}

// The presence of rows decides whether the notice shows, and the status decides only what it says.
// The test goes through no rows, nine rows, a second visit with rows and no rows again.
TEST_F(DiagnosticsPageTest, TheDetectingNoticeStaysUntilRowsArriveAndComesBackWithoutThem) {
    open_diagnostics();
    QQuickItem* notice = find("detecting_notice");
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(all("matrix_row").empty());
    // The notice shows the status, whatever it holds.
    contract().setProperty("compatibility_status", QStringLiteral("<i>Détection</i>"));
    settle();
    EXPECT_EQ(text_of(notice), QStringLiteral("<i>Détection</i>"));
    EXPECT_TRUE(plain(notice));

    contract().set_compatibility_rows(nine_rows());
    contract().setProperty("compatibility_status", QString());
    settle();
    EXPECT_EQ(find("detecting_notice"), nullptr);
    std::vector<QQuickItem*> rows = all("matrix_row");
    ASSERT_EQ(rows.size(), 9U);
    std::sort(rows.begin(), rows.end(), [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
    const UiTexts& t = UiTexts::select(false);
    // The same order as in nine_rows(). Comparing label by label catches a row that is missing,
    // repeated or moved.
    const std::size_t features[] = {131, 162, 118, 181, 97, 116, 182, 200, 172};
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(rows[i]->property("label").toString().toStdString(), std::string(t[features[i]])) << i;
    }
    // The rows come right after the note, the separator right after the last row.
    QQuickItem* card = find("compatibility_card");
    EXPECT_NEAR(rect_in(rows.front(), card).top(), rect_in(find("compatibility_note"), card).bottom() + 12, 0.5);
    EXPECT_NEAR(rect_in(find("compatibility_separator"), card).top(), rect_in(rows.back(), card).bottom() + 12, 0.5);

    // A later visit shows the previous rows at once, without the notice, while detecting.
    contract().setProperty("page_index", 10);
    settle();
    contract().setProperty("compatibility_status", QStringLiteral("Détection des interfaces en cours…"));
    contract().setProperty("page_index", kPage);
    settle();
    EXPECT_EQ(find("detecting_notice"), nullptr);
    EXPECT_EQ(all("matrix_row").size(), 9U);

    // All rows gone: the notice is back.
    contract().set_compatibility_rows({});
    settle();
    ASSERT_NE(find("detecting_notice"), nullptr);
    EXPECT_TRUE(all("matrix_row").empty());
}

// A row with a source is 48 px high and one without is 32. The test adds these up to predict where
// each row starts and how high the whole card is.
TEST_F(DiagnosticsPageTest, HardwareRowsComeFromSectionElevenAtTheHeightOfTheirSource) {
    open_diagnostics(860, 560);
    QQuickItem* detail_card = find("detail_card");
    EXPECT_DOUBLE_EQ(detail_card->height(), 12) << "no section: an empty card, its paddings only";

    publish_details(detail_rows(5));
    std::vector<QQuickItem*> rows = all("detail_row");
    ASSERT_EQ(rows.size(), 5U);
    std::sort(rows.begin(), rows.end(), [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
    // Starts after the card's top padding of 6. For five rows the tops are 6, 54, 102, 134 and
    // 182, the third row being the low one, and the last ends at 230, for a card of 236.
    double expected_top = 6;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        QQuickItem* row = rows[i];
        const bool has_source = i % 3 != 2;
        EXPECT_EQ(row->property("label").toString(), QStringLiteral("Disque %1").arg(i + 1));
        EXPECT_DOUBLE_EQ(row->height(), has_source ? 48 : 32) << i;
        // The row is 528 wide, the column's 564 less 18 px on each side.
        EXPECT_DOUBLE_EQ(row->width(), 860 - 332) << i;
        EXPECT_NEAR(rect_in(row, detail_card).left(), 18, 0.5) << i;
        EXPECT_NEAR(rect_in(row, detail_card).top(), expected_top, 0.5) << i;
        expected_top += row->height();
    }
    EXPECT_NEAR(detail_card->height(), expected_top + 6, 0.5);

    // Another section changing leaves these rows as they are; a resize changes their width only.
    std::vector<PageSection> sections(12);
    sections[kPage].rows = detail_rows(5);
    // Different content in section 4 shows that the page reads its own index: if rows were mixed
    // or taken from there, the count below would not stay at five.
    sections[4].rows = detail_rows(2);
    contract().set_page_sections(sections);
    window()->resize(1120, 720);
    settle();
    rows = all("detail_row");
    ASSERT_EQ(rows.size(), 5U);
    for (QQuickItem* row : rows) EXPECT_DOUBLE_EQ(row->width(), 1120 - 332);

    // Fewer than twelve sections: no detail row.
    contract().set_page_sections(std::vector<PageSection>(4));
    settle();
    EXPECT_TRUE(all("detail_row").empty());
}

// Read-only mode is on throughout. The buttons still raise their callbacks, and the refusal shown
// is the text set by the callback, not a decision of the page.
TEST_F(DiagnosticsPageTest, ResetAndCopyRaiseTheirCallbackOnceAndShowTheResult) {
    open_diagnostics(860, 560);
    contract().setProperty("read_only", true);
    publish_details(detail_rows(6));
    int resets = 0;
    int copies = 0;
    // The handlers capture local counters by reference, so they are meaningful only while this
    // test body runs.
    contract().on_reset_all([&] {
        ++resets;
        contract().setProperty("reset_all_status", QStringLiteral("Mode lecture seule : réinitialisation refusée."));
    });
    contract().on_copy_diagnostics([&] {
        ++copies;
        contract().setProperty("copy_diagnostics_status",
                               QStringLiteral("Diagnostic copié dans le presse-papiers (6 lignes)."));
    });
    press(find("reset_all_button"));
    EXPECT_EQ(resets, 1);
    // The other counter is checked after each press as well, so two buttons wired to the same
    // callback would be caught.
    EXPECT_EQ(copies, 0);
    QQuickItem* reset_status = find("reset_all_status");
    EXPECT_EQ(text_of(reset_status), QStringLiteral("Mode lecture seule : réinitialisation refusée."));
    press(find("copy_diagnostics_button"));
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(resets, 1);
    QQuickItem* copy_status = find("copy_diagnostics_status");
    EXPECT_EQ(text_of(copy_status), QStringLiteral("Diagnostic copié dans le presse-papiers (6 lignes)."));

    // Each status beside its button, vertically centred in the row.
    const QRectF button = rect_in(find("copy_diagnostics_button"), find("copy_row"));
    const QRectF status = rect_in(copy_status, find("copy_row"));
    EXPECT_NEAR(status.left(), button.right() + 10, 0.5);
    EXPECT_GE(button.height(), 32);
    EXPECT_EQ(copy_status->property("verticalAlignment").toInt(), Qt::AlignVCenter);

    // The statuses stay as the core left them across a visit elsewhere.
    contract().setProperty("page_index", 9);
    settle();
    contract().setProperty("page_index", kPage);
    settle();
    // Both labels are looked up again because the page was rebuilt in between. Their texts live in
    // the contract, which is why they come back.
    EXPECT_EQ(text_of(find("copy_diagnostics_status")), QStringLiteral("Diagnostic copié dans le presse-papiers (6 lignes)."));
    EXPECT_EQ(text_of(find("reset_all_status")), QStringLiteral("Mode lecture seule : réinitialisation refusée."));
}

// Repeats the main actions through the accessibility interface, without any pointer input. Role
// and name are checked before each press, since they are what a screen reader announces.
TEST_F(DiagnosticsPageTest, AScreenReaderPressesTheButtonsAndReadsTheResults) {
    // Accessibility is switched on by hand, before the page is opened, as a test run may have no
    // assistive client to do it. The setting belongs to the whole process, not to this window.
    QAccessible::setActive(true);
    open_diagnostics();
    answer_undervolt();
    int resets = 0;
    int copies = 0;
    contract().on_reset_all([&] {
        ++resets;
        contract().setProperty("reset_all_status", QStringLiteral("Réinitialisation terminée : 3 action(s) appliquée(s), 1 ignorée(s)."));
    });
    contract().on_copy_diagnostics([&] { ++copies; });
    contract().setProperty("undervolt_write_enabled", true);
    settle();
    // The null check inside leaves only this lambda, not the test, so a missing interface also
    // shows up as a wrong counter after the call.
    const auto press_action = [](QQuickItem* item) {
        QAccessibleInterface* button = QAccessible::queryAccessibleInterface(item);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->role(), QAccessible::Button);
        // The accessible name must match the visible text, so that what is heard and what is seen
        // agree.
        EXPECT_EQ(button->text(QAccessible::Name), text_of(item));
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        settle();
    };
    press_action(find("reset_all_button"));
    EXPECT_EQ(resets, 1);
    press_action(find("copy_diagnostics_button"));
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(resets, 1);
    QAccessibleInterface* status = QAccessible::queryAccessibleInterface(find("reset_all_status"));
    EXPECT_EQ(status->role(), QAccessible::StaticText);
    EXPECT_EQ(status->text(QAccessible::Name),
              QStringLiteral("Réinitialisation terminée : 3 action(s) appliquée(s), 1 ignorée(s)."));

    // At 0 mV the step up is disabled: pressing it does nothing; the step down steps once.
    press_action(find("undervolt_plus"));
    EXPECT_EQ(steps, 0);
    press_action(find("undervolt_minus"));
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(last_step, -10);
    // This step has to come before the next one: the handler opens the confirmation, and the
    // confirm button exists only from then on.
    press_action(find("undervolt_apply"));
    EXPECT_EQ(applies, 1);
    press_action(find("undervolt_confirm"));
    EXPECT_EQ(confirms, 1);
}

// The offset is limited twice: the page disables the button at each end, and the handler clamps
// the value. The test sets the ends directly first, then reaches them by clicking.
TEST_F(DiagnosticsPageTest, TheStepperShowsTheOffsetAndDisablesTheButtonAtEachEnd) {
    open_diagnostics(1120, 720, true);
    answer_undervolt();
    contract().setProperty("undervolt_write_enabled", true);
    settle();
    const struct {
        int offset;
        const char* text;
        bool minus, plus;
    } cases[] = {{0, "0 mV", true, false}, {-50, "-50 mV", true, true}, {-100, "-100 mV", false, true}};
    for (const auto& c : cases) {
        // Set straight on the contract, without passing through the step handler, so this checks
        // the display and the buttons alone.
        contract().setProperty("undervolt_offset_mv", c.offset);
        settle();
        EXPECT_EQ(text_of(find("undervolt_offset")), QString::fromUtf8(c.text));
        EXPECT_EQ(find("undervolt_minus")->isEnabled(), c.minus) << c.offset;
        EXPECT_EQ(find("undervolt_plus")->isEnabled(), c.plus) << c.offset;
    }
    EXPECT_EQ(text_of(find("undervolt_minus")), QStringLiteral("-10 mV"));
    EXPECT_EQ(text_of(find("undervolt_plus")), QStringLiteral("+10 mV"));

    // Packed at the start, 10 px apart, at any width.
    for (int width : {1120, 860}) {
        window()->resize(width, 720);
        settle();
        QQuickItem* stepper = find("undervolt_stepper");
        // The stepper spans the card's inner width, 784 or 524 at the two window sizes, while its
        // buttons stay at the left and don't stretch.
        EXPECT_DOUBLE_EQ(stepper->width(), width - 336);
        const QRectF minus = rect_in(find("undervolt_minus"), stepper);
        const QRectF plus = rect_in(find("undervolt_plus"), stepper);
        EXPECT_DOUBLE_EQ(minus.left(), 0) << width;
        EXPECT_NEAR(plus.left(), minus.right() + 10, 0.5) << width;
        EXPECT_NEAR(rect_in(find("undervolt_offset"), stepper).left(), plus.right() + 10, 0.5) << width;
        EXPECT_GE(minus.height(), 32);
    }

    // Ten steps down from 0 reach -100; the eleventh click finds the button disabled.
    contract().setProperty("undervolt_offset_mv", 0);
    contract().setProperty("undervolt_status", QStringLiteral("ancien résultat"));
    settle();
    // The button is looked up before each press. The counter of 10 afterwards shows that the last
    // click was stopped by the button: the handler counts steps even when clamping leaves the
    // offset as it was.
    for (int i = 0; i < 11; ++i) press(find("undervolt_minus"));
    EXPECT_EQ(steps, 10);
    EXPECT_EQ(last_step, -10);
    EXPECT_EQ(contract().property("undervolt_offset_mv").toInt(), -100);
    EXPECT_EQ(text_of(find("undervolt_offset")), QStringLiteral("-100 mV"));
    EXPECT_EQ(text_of(find("undervolt_status")), QString());
    press(find("undervolt_plus"));
    EXPECT_EQ(steps, 11);
    EXPECT_EQ(last_step, 10);
    EXPECT_EQ(text_of(find("undervolt_offset")), QStringLiteral("-90 mV"));

    // The offset survives the stepper going away and coming back.
    contract().setProperty("undervolt_write_enabled", false);
    settle();
    EXPECT_EQ(find("undervolt_stepper"), nullptr);
    contract().setProperty("undervolt_write_enabled", true);
    settle();
    EXPECT_EQ(text_of(find("undervolt_offset")), QStringLiteral("-90 mV"));
}

// Goes through apply and cancel, then apply and confirm, checking after each press which of the
// two blocks exists. An offset and a status are set first to show that cancelling leaves both
// alone.
TEST_F(DiagnosticsPageTest, ApplyAsksForConfirmationCancelTakesItBackConfirmRaisesOnce) {
    open_diagnostics(860, 560);
    answer_undervolt();
    contract().setProperty("undervolt_write_enabled", true);
    contract().setProperty("undervolt_offset_mv", -30);
    contract().setProperty("undervolt_status", QStringLiteral("précédent"));
    settle();
    QQuickItem* apply = find("undervolt_apply");
    ASSERT_NE(apply, nullptr);
    EXPECT_EQ(text_of(apply), QStringLiteral("Appliquer…"));
    // The button fills the card's inner width of 524, with half a pixel allowed for rounding.
    EXPECT_GE(apply->width(), 860 - 336 - 0.5);

    press(apply);
    EXPECT_EQ(applies, 1);
    // The apply button has left the page at this point, so the pointer taken above must not be
    // used again. The second round looks it up anew.
    EXPECT_EQ(find("undervolt_apply"), nullptr);
    QQuickItem* block = find("undervolt_confirm_block");
    ASSERT_NE(block, nullptr);
    QQuickItem* warning = find("undervolt_warning");
    EXPECT_TRUE(text_of(warning).startsWith(QStringLiteral("Modifier la tension")));
    EXPECT_EQ(colour_of(warning), QColor("#ef7d63"));
    EXPECT_DOUBLE_EQ(warning->width(), 860 - 336);
    EXPECT_GT(warning->property("lineCount").toInt(), 1);
    // The warning sits at the top of its block, so its height plus a gap of 10 gives the top of
    // the buttons. The line count above makes sure that a warning of several lines is what gets
    // measured.
    EXPECT_NEAR(rect_in(find("undervolt_confirm"), block).top(), warning->height() + 10, 0.5);
    EXPECT_NEAR(rect_in(find("undervolt_cancel"), block).left(),
                rect_in(find("undervolt_confirm"), block).right() + 10, 0.5);

    press(find("undervolt_cancel"));
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(confirms, 0);
    EXPECT_EQ(find("undervolt_confirm_block"), nullptr);
    ASSERT_NE(find("undervolt_apply"), nullptr);
    EXPECT_EQ(contract().property("undervolt_offset_mv").toInt(), -30);
    EXPECT_EQ(text_of(find("undervolt_status")), QStringLiteral("précédent"));

    press(find("undervolt_apply"));
    press(find("undervolt_confirm"));
    // One confirmation against two applies: the round that was cancelled must not have raised the
    // confirm callback.
    EXPECT_EQ(confirms, 1);
    EXPECT_EQ(applies, 2);
    EXPECT_EQ(find("undervolt_confirm_block"), nullptr);
    QQuickItem* again = find("undervolt_apply");
    ASSERT_NE(again, nullptr);
    QQuickItem* status = find("undervolt_status");
    EXPECT_EQ(text_of(status), QStringLiteral("Échec : accès refusé : MSR 0x150"));
    // The button is back even though the answer was a failure, and the message stands below it, so
    // another attempt is possible with the reason still in view.
    EXPECT_LT(rect_in(again, find("undervolt_card")).bottom(), rect_in(status, find("undervolt_card")).top());
}

TEST_F(DiagnosticsPageTest, EverythingIsReachableByScrollingAtTheSmallestWindow) {
    // Realistic crowding: four cards, nine rows with long reasons, many hardware rows, the
    // confirmation open. The estimate from the row count alone is shorter than all this.
    for (bool english : {false, true}) {
        // Each language gets its own window, because text lengths change the heights. The reset at
        // the end of the loop drops the first window before the second is opened.
        open_diagnostics(860, 560, english);
        contract().setProperty("read_only", true);
        contract().set_metric_curves({card("cpu"), card("ram"), card("gpu"), card("power")});
        std::vector<CompatibilityRowItem> rows = nine_rows();
        for (CompatibilityRowItem& row : rows) row.reason += " " + words(30);
        contract().set_compatibility_rows(rows);
        contract().setProperty("undervolt_write_enabled", true);
        contract().setProperty("undervolt_confirm_visible", true);
        publish_details(detail_rows(8));
        QQuickItem* flick = flickable("diagnostics_scroll");
        ASSERT_NE(flick, nullptr);
        EXPECT_DOUBLE_EQ(flick->width(), 624);
        EXPECT_DOUBLE_EQ(flick->height(), 530);
        EXPECT_DOUBLE_EQ(flick->property("contentWidth").toDouble(), 624);
        const double content = flick->property("contentHeight").toDouble();
        // With eight hardware rows the estimate is 1900. The content must be higher than that,
        // otherwise the test wouldn't show that scrolling follows the real blocks.
        EXPECT_GT(content, 1500 + 50 * 8) << "the blocks outgrow the estimate";
        QQuickItem* footnote = find("diagnostics_footnote");
        // The content ends 60 px below the footnote. If it followed the estimate instead, the last
        // blocks would be cut off here.
        EXPECT_NEAR(content, rect_in(footnote, column()).bottom() + 60, 0.5);
        EXPECT_DOUBLE_EQ(footnote->width(), 564);
        // Nothing overlaps: each block starts below the one before.
        for (const auto& [upper, lower] : {std::pair{"compatibility_card", "detail_card"},
                                           std::pair{"detail_card", "copy_row"}, std::pair{"copy_row", "undervolt_card"},
                                           std::pair{"undervolt_card", "diagnostics_footnote"}}) {
            // An exact gap of 16 between neighbours rules out overlaps as well as unwanted holes.
            // The pairs form a chain, so the whole lower part of the page is covered.
            EXPECT_NEAR(rect_in(find(lower), column()).top(), rect_in(find(upper), column()).bottom() + 16, 0.5)
                << upper << " / " << lower;
        }
        scroll_to_end(flick);
        EXPECT_TRUE(wholly_in_view(footnote, flick));
        // The cancel button is checked along with the footnote, so that someone at the end of the
        // page can still back out of an open confirmation.
        EXPECT_TRUE(wholly_in_view(find("undervolt_cancel"), flick));
        EXPECT_TRUE(scroll_bar(find("diagnostics_scroll"), Qt::Vertical)->isVisible());
        EXPECT_FALSE(scroll_bar(find("diagnostics_scroll"), Qt::Horizontal)->isVisible());
        shell.reset();
    }
}

// With little on the page, the content height is 1500 plus 50 for each hardware row: five rows
// give 1750 and ten give 2000. The exact comparison works only while the real blocks stay shorter
// than that, as they do at this larger width.
TEST_F(DiagnosticsPageTest, TheContentIsAtLeastTheEstimateForItsRowCount) {
    open_diagnostics(1120, 720);
    QQuickItem* flick = flickable("diagnostics_scroll");
    const struct {
        int rows;
        double height;
    } cases[] = {{0, 1500}, {5, 1750}, {10, 2000}};
    for (const auto& c : cases) {
        publish_details(detail_rows(c.rows));
        EXPECT_DOUBLE_EQ(flick->property("contentHeight").toDouble(), c.height) << c.rows;
    }
    // A window taller than the estimate: the window's height.
    window()->resize(1120, 2200);
    settle();
    EXPECT_DOUBLE_EQ(flick->property("contentHeight").toDouble(), 2200);
}

// A return must build a new page, not show the old one again with its scroll position.
TEST_F(DiagnosticsPageTest, LeavingThePageDropsItAndComingBackStartsAtTheTop) {
    open_diagnostics(860, 560);
    // A QPointer becomes null when its object is destroyed, so it can tell a destroyed page from
    // one that is merely hidden. The plain pointer to the scroll area below has no such guard and
    // is not used after leaving.
    QPointer<QQuickItem> first = page();
    QQuickItem* flick = flickable("diagnostics_scroll");
    scroll_to_end(flick);
    // Makes sure the page really had moved, since otherwise the final check for 0 would pass
    // without proving anything.
    EXPECT_GT(flick->property("contentY").toDouble(), 0);
    contract().setProperty("page_index", 10);
    settle();
    EXPECT_TRUE(first.isNull());
    contract().setProperty("page_index", kPage);
    settle();
    EXPECT_DOUBLE_EQ(flickable("diagnostics_scroll")->property("contentY").toDouble(), 0);
}

}  // namespace
