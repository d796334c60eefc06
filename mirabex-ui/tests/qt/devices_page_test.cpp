// The Devices page inside the real window: the keyboard picture and its keys' looks, the
// backlight card's colours and texts, its two buttons, the list of devices in error, the
// scrolling content and what assistive technologies see.
#include <QAccessible>
#include <QColor>
#include <QPointer>

#include <algorithm>
#include <string>
#include <vector>

#include "support/colours.h"
#include "support/shell_fixture.h"
#include "texts/ui_texts.h"
#include "window/ui_records.h"

using namespace mirabex::ui;
using mirabex::ui::testing::border_colour;
using mirabex::ui::testing::colour;
using mirabex::ui::testing::kWhite1c;
using mirabex::ui::testing::kWhite26;
using mirabex::ui::testing::ShellTest;

namespace {

// Drives the page from outside, by writing properties and then reading back the visual items found
// by object name. Two separate sources feed the page: the keys and the picture's frame follow the
// shell's backlight state (set_state), while the card follows the window contract's backlight_*
// properties (set_backlight). Setting one leaves the other as it was, so a test that looks at both
// halves has to set both. The setters call settle() before they return, so items can be read right
// after them.
class DevicesPageTest : public ShellTest {
protected:
    // Opens a new window, sizes it, then selects page 6, in that order, so the page is first built
    // at the size under test. ASSERT_NE needs a function returning void, which is why the page is
    // fetched afterwards through page() instead of being returned here.
    void open_devices(int width = 1120, int height = 720, bool english = false) {
        open(english, false);
        window()->resize(width, height);
        contract().setProperty("page_index", 6);
        settle();
        ASSERT_NE(page(), nullptr);
    }

    // Looked up again on each call because leaving the page destroys it: a pointer kept across a
    // change of page_index would dangle.
    QQuickItem* page() const { return slot_item("devices_page_slot"); }
    QQuickItem* part(const char* name) const { return find_in(page(), QString::fromUtf8(name)); }

    // Returns the matches in depth-first order, a parent before its children and siblings in
    // childItems() order. Tests rely on that order to index the keys and rows by position.
    std::vector<QQuickItem*> all(const char* name) const {
        std::vector<QQuickItem*> found;
        collect(page(), QString::fromUtf8(name), found);
        return found;
    }

    // Follows the visual tree, not QObject ownership, and keeps searching below a match, so nested
    // items of the same name are found too.
    static void collect(QQuickItem* item, const QString& name, std::vector<QQuickItem*>& found) {
        if (item->objectName() == name) found.push_back(item);
        for (QQuickItem* child : item->childItems()) collect(child, name, found);
    }

    static QQuickItem* caption_of(QQuickItem* key) { return find_in(key, QStringLiteral("key_caption")); }

    // Sets the four values together and settles once, so a test sees the finished combination and
    // not the looks in between.
    void set_state(bool available, bool known, int level, int max_level) {
        qt::BacklightState& state = *shell->globals().backlight();
        state.setProperty("available", available);
        state.setProperty("known", known);
        state.setProperty("level", level);
        state.setProperty("max_level", max_level);
        settle();
    }

    // Leaving out the source clears it, which hides the interface line. The level word, the action
    // text and the status are separate properties that stay as they were. A caller that changes
    // them first needs no settle() of its own, since the one here covers them.
    void set_backlight(bool available, int level, const QString& source = {}) {
        contract().setProperty("backlight_available", available);
        contract().setProperty("backlight_level", level);
        contract().setProperty("backlight_source", source);
        settle();
    }

    // Replaces the whole list of sections. Index 6 is the same number as the page's page_index;
    // the other eleven entries stay empty, and so does the note unless one is given.
    void set_devices(const std::vector<DiagnosticRowItem>& rows, const std::string& note = "") {
        std::vector<PageSection> sections(12);
        sections[6] = PageSection{note, rows};
        contract().set_page_sections(sections);
        settle();
    }

    // The scroll view's content item is the Flickable that holds contentY and contentHeight, so
    // scrolling is set and measured on it and not on the view.
    QQuickItem* flickable() const { return part("devices_scroll")->property("contentItem").value<QQuickItem*>(); }

    QString text_of(const char* name) const { return part(name)->property("text").toString(); }
};

// Builds count + 2 rows: a total, the number in error, then one row per device with error codes
// counting up from 10. For example, 3 gives five rows, the last three with codes 10, 11 and 12,
// and 20 gives the 22 rows expected after a revisit.
std::vector<DiagnosticRowItem> devices_in_error(int count) {
    std::vector<DiagnosticRowItem> rows{{"Périphériques PnP", "Win32_PnPEntity", "150"},
                                        {"Périphériques en erreur", "Win32_PnPEntity", std::to_string(count)}};
    for (int i = 0; i < count; ++i) {
        rows.push_back({"Périphérique " + std::to_string(i), "Win32_PnPEntity", "code d'erreur " + std::to_string(i + 10)});
    }
    return rows;
}

// ---- Keyboard picture -------------------------------------------------------------------------

const char* const kCaptions[] = {
    "Esc", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "-", "=", "Back",
    "Tab", "Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P", "[", "]", "\\",
    "Caps", "A", "S", "D", "F", "G", "H", "J", "K", "L", ";", "'", "Enter",
    "Shift", "Z", "X", "C", "V", "B", "N", "M", ",", ".", "/", "Shift",
    "Ctrl", "Fn", "Win", "Alt", "", "Alt", "Ctrl", "Left", "Up", "Down", "Right",
};

// Checks the layout in both languages and at two window sizes. The captions come from the same
// table in French and English, so the key texts must not change with the language.
TEST_F(DevicesPageTest, ShowsSixtyFourKeysInTableOrderSpanningEveryRow) {
    for (const bool english : {false, true}) {
        for (const auto& [width, height] : {std::pair{1120, 720}, std::pair{860, 560}}) {
            SCOPED_TRACE(std::to_string(width) + (english ? " en" : " fr"));
            open_devices(width, height, english);
            QQuickItem* picture = part("keyboard_picture");
            ASSERT_NE(picture, nullptr);
            EXPECT_DOUBLE_EQ(picture->width(), width - 296 - 40) << "784 or 524";
            EXPECT_DOUBLE_EQ(picture->height(), 169);

            const std::vector<QQuickItem*> keys = all("key_cap");
            ASSERT_EQ(keys.size(), 64U);
            // Keys are identified by position because captions repeat: Shift, Ctrl and Alt each
            // appear twice and the space bar's is empty.
            for (std::size_t i = 0; i < keys.size(); ++i) {
                EXPECT_EQ(caption_of(keys[i])->property("text").toString(), QString::fromUtf8(kCaptions[i])) << i;
            }

            const std::vector<QQuickItem*> rows = all("key_row");
            ASSERT_EQ(rows.size(), 5U);
            // The counts add up to the 64 keys, so the rows start at indices 0, 14, 28, 41 and 53,
            // which the checks further down use. The tops are 29 apart: a key of 25 plus a gap of
            // 4. Five keys, four gaps and a margin of 14 above and below give 125 + 16 + 28 = 169,
            // the height of the picture.
            const int counts[] = {14, 14, 13, 12, 11};
            const double tops[] = {14, 43, 72, 101, 130};
            for (std::size_t r = 0; r < rows.size(); ++r) {
                SCOPED_TRACE("row " + std::to_string(r + 1));
                EXPECT_DOUBLE_EQ(rows[r]->x(), 14);
                EXPECT_DOUBLE_EQ(rows[r]->y(), tops[r]);
                std::vector<QQuickItem*> row_keys;
                for (QQuickItem* child : rows[r]->childItems()) {
                    if (child->objectName() == QLatin1String("key_cap")) row_keys.push_back(child);
                }
                ASSERT_EQ(row_keys.size(), static_cast<std::size_t>(counts[r]));
                EXPECT_DOUBLE_EQ(row_keys.front()->x(), 0);
                for (std::size_t k = 1; k < row_keys.size(); ++k) {
                    // Key widths are fractions of a surplus, so positions add up rounding errors;
                    // the tolerance absorbs these and still catches a gap that is not 4.
                    EXPECT_NEAR(row_keys[k]->x(), row_keys[k - 1]->x() + row_keys[k - 1]->width() + 4, 1e-3);
                }
                // The row starts 14 from the left edge, so its last key must end 14 before the
                // right one. At a picture width of 784 the row spans 756.
                EXPECT_NEAR(14 + row_keys.back()->x() + row_keys.back()->width(), picture->width() - 14, 1e-3);
                for (QQuickItem* key : row_keys) {
                    EXPECT_DOUBLE_EQ(key->y(), 0);
                    EXPECT_DOUBLE_EQ(key->height(), 25);
                    // Each key is its caption's natural width plus a share of the row's surplus.
                    EXPECT_GT(key->width(), key->property("preferred_width").toDouble());
                }
            }

            // The space bar has no caption of its own: all its width is its share of the surplus,
            // and both Shift keys get the same.
            QQuickItem* space = keys[57];
            EXPECT_DOUBLE_EQ(space->property("preferred_width").toDouble(), 0);
            // What the last row has to share out: the picture's width less the two side margins
            // (28) and the ten gaps between its eleven keys (40), then less the natural widths of
            // keys 53 to 63. At 784 that leaves 716 before the natural widths are taken off.
            double surplus = picture->width() - 28 - 10 * 4;
            for (std::size_t k = 53; k < 64; ++k) surplus -= keys[k]->property("preferred_width").toDouble();
            // With a natural width of 0, the space bar is exactly its share: 4.2 parts out of
            // 14.2, about 29.6 % of the surplus. The remaining 10 parts go to the row's ten other
            // keys, so adding or removing a key changes this ratio.
            EXPECT_NEAR(space->width(), surplus * 4.2 / 14.2, 1e-3);
            // Indices 41 and 52 are the first and last keys of the fourth row. They have the same
            // caption and so the same natural width; equal total widths therefore mean equal
            // shares.
            EXPECT_DOUBLE_EQ(keys[41]->width(), keys[52]->width());

            // Captions sit centred at their natural width.
            QQuickItem* esc = caption_of(keys[0]);
            // Half a pixel of tolerance leaves room for a caption placed on a whole pixel.
            EXPECT_NEAR(esc->x() + esc->width() / 2, keys[0]->width() / 2, 0.5);
            EXPECT_DOUBLE_EQ(esc->width(), keys[0]->property("preferred_width").toDouble());
            // Closes this window before the next combination opens its own. The item pointers
            // collected above are invalid from here on.
            shell.reset();
        }
    }
}

// Every key and the frame, for each state the application core can publish.
TEST_F(DevicesPageTest, KeysAndFrameFollowTheBacklightState) {
    // The colours one key shows: its own fill and border, and the colour of its caption.
    struct Look {
        QColor fill, caption, border;
    };
    // Unavailable and off share fill and border and differ in the caption colour alone, so the
    // caption check is what tells these two states apart.
    const Look unavailable{kWhite1c, QColor("#655856"), kWhite26};
    const Look maximum{QColor("#ffb020"), QColor("#1b1204"), QColor("#ffd98a")};
    const Look lit{QColor("#3a2c14"), QColor("#ffd98a"), QColor("#8a6a2a")};
    const Look off{kWhite1c, QColor("#9a8d8a"), kWhite26};
    const QColor warm_frame("#5a4520");
    // Availability comes first: a stale level 2 still gives the unavailable look. Then the level
    // is compared with max_level, so level 1 is the lit look when the maximum is 2 and the maximum
    // look when it is 1. A level that was not read back (known is false) looks like a confirmed
    // one, and a negative level looks like off.
    const struct {
        const char* name;
        bool available, known;
        int level, max_level;
        Look look;
        QColor frame;
    } cases[] = {
        {"before any read", false, false, 0, 1, unavailable, kWhite26},
        {"failed read", false, false, 0, 2, unavailable, kWhite26},
        {"unavailable with a stale level", false, false, 2, 2, unavailable, kWhite26},
        {"off", true, true, 0, 2, off, kWhite26},
        {"low", true, true, 1, 2, lit, warm_frame},
        {"high", true, true, 2, 2, maximum, warm_frame},
        {"single level, on", true, true, 1, 1, maximum, warm_frame},
        {"level not read back", true, false, 1, 2, lit, warm_frame},
        {"negative level", true, true, -1, 2, off, kWhite26},
    };
    // One window serves all the cases, so each one also checks that nothing of the previous look
    // stays behind.
    open_devices();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set_state(c.available, c.known, c.level, c.max_level);
        EXPECT_EQ(border_colour(part("keyboard_picture")).rgba(), c.frame.rgba());
        const std::vector<QQuickItem*> keys = all("key_cap");
        ASSERT_EQ(keys.size(), 64U);
        for (QQuickItem* key : keys) {
            // ASSERT ends the test at the first wrong key instead of repeating the same mismatch
            // for the other keys. Comparing rgba() includes the alpha channel, which matters for
            // the translucent white fills.
            ASSERT_EQ(colour(key).rgba(), c.look.fill.rgba()) << key->property("label").toString().toStdString();
            ASSERT_EQ(border_colour(key).rgba(), c.look.border.rgba());
            ASSERT_EQ(colour(caption_of(key)).rgba(), c.look.caption.rgba());
        }
    }
}

// ---- Backlight card ---------------------------------------------------------------------------

TEST_F(DevicesPageTest, CardColoursFollowAvailabilityAndLevelOnly) {
    const QColor muted("#9a8d8a");
    const QColor bright("#ece7e5");
    const struct {
        const char* name;
        bool available;
        int level;
        QColor card_border, pill_fill, pill_border, word, status;
        bool level_enabled;
    } cases[] = {
        {"not available, stale level", false, 2, kWhite26, kWhite1c, kWhite26, muted, muted, false},
        {"available, off", true, 0, kWhite26, kWhite1c, kWhite26, bright, bright, true},
        {"available, negative level", true, -3, kWhite26, kWhite1c, kWhite26, bright, bright, true},
        {"available, low", true, 1, QColor("#4a3a18"), QColor("#2b2212"), QColor("#6b5424"), QColor("#ffb020"), bright,
         true},
        {"available, high", true, 2, QColor("#4a3a18"), QColor("#2b2212"), QColor("#6b5424"), QColor("#ffb020"),
         bright, true},
    };
    open_devices();
    // The keys' state says the opposite, to show that the card reads only the window's values.
    set_state(true, true, 2, 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set_backlight(c.available, c.level);
        EXPECT_EQ(border_colour(part("backlight_panel")).rgba(), c.card_border.rgba());
        // The panel's own fill is the same in every case; the border and the pill carry the state.
        EXPECT_EQ(colour(part("backlight_panel")).rgba(), QColor(255, 255, 255, 0x0f).rgba());
        EXPECT_EQ(colour(part("backlight_pill")).rgba(), c.pill_fill.rgba());
        EXPECT_EQ(border_colour(part("backlight_pill")).rgba(), c.pill_border.rgba());
        EXPECT_EQ(colour(part("backlight_state_word")).rgba(), c.word.rgba());
        EXPECT_EQ(colour(part("backlight_status")).rgba(), c.status.rgba());
        // The button follows availability and not the level, so it stays usable at 0 and at a
        // negative level. Refresh stays enabled even without an interface, since it is the way to
        // ask for another read.
        EXPECT_EQ(part("backlight_level_button")->isEnabled(), c.level_enabled);
        EXPECT_TRUE(part("backlight_refresh_button")->isEnabled());
    }
}

// What the card shows in the situations the application core produces, texts as published.
TEST_F(DevicesPageTest, CardShowsThePublishedTextsAsTheyAre) {
    const UiTexts& fr = UiTexts::french();
    // The size is passed along with the data, so the conversion does not depend on a terminating
    // null.
    const auto t = [&fr](std::size_t entry) { return QString::fromUtf8(fr[entry].data(), fr[entry].size()); };
    // The same level comes with different words (level 1 appears with entries 134, 136 and 138),
    // which shows that the page takes its word from the contract and does not work it out from the
    // level. The last status holds markup that must appear literally.
    const struct {
        const char* name;
        bool available;
        int level;
        QString source, word, action, status;
    } cases[] = {
        {"read pending", false, 0, "", t(139), t(141), t(150)},
        {"no interface", false, 0, "", t(140), t(141), t(149)},
        {"read back, off", true, 0, "HID standard", t(133), t(141), t(146)},
        {"read back, low", true, 1, "HID standard", t(134), t(142), t(146)},
        {"single level, on", true, 1, "Lenovo WMI", t(136), t(143), t(146)},
        {"not readable", true, 0, "ThinkPad PM", t(137), t(141), t(148)},
        {"applied, unconfirmed", true, 1, "ThinkPad PM", t(138), t(142), t(147)},
        {"refused in read-only mode", true, 1, "Framework", t(134), t(142), t(193)},
        {"write failed", true, 1, "HID standard", t(134), t(142),
         t(151) + " <b>accès refusé</b> : <img src=\"x\"> (os error 5)"},
    };
    open_devices();
    // These texts do not depend on the backlight's state, so one check before the cases is enough.
    EXPECT_EQ(text_of("backlight_title"), t(131));
    EXPECT_EQ(text_of("backlight_subtitle"), t(132));
    EXPECT_EQ(text_of("backlight_note"), t(152));
    EXPECT_EQ(part("backlight_refresh_button")->property("text").toString(), t(144));
    EXPECT_EQ(text_of("devices_section_label"), t(130));
    EXPECT_EQ(part("devices_header")->property("title").toString(), t(13));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The texts go in before set_backlight, whose settle() then applies all of them at once.
        contract().setProperty("backlight_level_text", c.word);
        contract().setProperty("backlight_action_text", c.action);
        contract().setProperty("backlight_status", c.status);
        set_backlight(c.available, c.level, c.source);
        EXPECT_EQ(text_of("backlight_state_word"), c.word);
        EXPECT_EQ(part("backlight_level_button")->property("text").toString(), c.action);
        EXPECT_EQ(text_of("backlight_status"), c.status);
        // The text property returns the raw string even when markup is rendered, so the comparison
        // above cannot notice it. The format has to be checked as well: with automatic detection,
        // the last case would show bold text and try to load an image.
        EXPECT_EQ(part("backlight_status")->property("textFormat").toInt(), 0) << "Text.PlainText";
        if (!c.source.isEmpty()) {
            EXPECT_EQ(text_of("backlight_interface_line"), "Interface · " + c.source);
        }
    }
}

// The pill keeps its word's width plus its padding at the right end; the title takes the rest.
TEST_F(DevicesPageTest, PillWidensWithItsWordAndTheTitleColumnGivesWay) {
    open_devices(860, 560);
    contract().setProperty("backlight_level_text", QStringLiteral("Fort"));
    settle();
    QQuickItem* pill = part("backlight_pill");
    QQuickItem* word = part("backlight_state_word");
    QQuickItem* header = part("backlight_header_row");
    // Copied as a number because pill is the live item and takes its new width once the word
    // changes.
    const double short_width = pill->width();
    // The word's width is rounded up before the padding is added: a word 31.2 wide gives 32 + 24 =
    // 56.
    EXPECT_DOUBLE_EQ(pill->width(), std::ceil(word->implicitWidth()) + 24);
    EXPECT_DOUBLE_EQ(pill->x() + pill->width(), header->width());
    EXPECT_DOUBLE_EQ(pill->height(), 30);
    // The title column, a spacing of 12 and the pill fill the header exactly, so what the pill
    // gains with a longer word the column loses.
    EXPECT_DOUBLE_EQ(part("backlight_title_column")->width(), header->width() - 12 - pill->width());

    contract().setProperty("backlight_level_text", QStringLiteral("Niveau appliqué (non confirmé)"));
    settle();
    EXPECT_GT(pill->width(), short_width);
    EXPECT_DOUBLE_EQ(pill->x() + pill->width(), header->width());
    EXPECT_DOUBLE_EQ(part("backlight_title_column")->width(), header->width() - 12 - pill->width());
    EXPECT_DOUBLE_EQ(pill->y(), 0);
}

TEST_F(DevicesPageTest, InterfaceLineKeepsItsCellWhileHidden) {
    open_devices();
    QQuickItem* refresh = part("backlight_refresh_button");
    QQuickItem* line = part("backlight_interface_line");
    QQuickItem* row = part("backlight_button_row");
    set_backlight(false, 0, QString());
    // The line is hidden through its opacity and not its visibility, because a layout leaves out
    // invisible items. It therefore keeps its place after the refresh button, 10 away, with its
    // label still set while the source is empty.
    EXPECT_DOUBLE_EQ(line->opacity(), 0);
    EXPECT_EQ(line->property("text").toString(), QStringLiteral("Interface · "));
    EXPECT_DOUBLE_EQ(line->x(), refresh->x() + refresh->width() + 10);
    EXPECT_GT(line->width(), 20) << "the label and the separator";
    const double hidden_width = line->width();

    set_backlight(true, 1, QStringLiteral("HID standard"));
    EXPECT_DOUBLE_EQ(line->opacity(), 1);
    EXPECT_EQ(colour(line).rgba(), QColor("#9a8d8a").rgba());
    EXPECT_GT(line->width(), hidden_width);
    EXPECT_DOUBLE_EQ(line->x(), refresh->x() + refresh->width() + 10);
    // The line is as tall as the row and aligns its text in the middle; it takes both checks
    // together to show that the text is centred.
    EXPECT_DOUBLE_EQ(line->height(), row->height()) << "centred against the buttons";
    EXPECT_EQ(line->property("verticalAlignment").toInt(), Qt::AlignVCenter);
}

TEST_F(DevicesPageTest, ButtonsRaiseTheWindowCallbacksOncePerClick) {
    open_devices();
    int levels = 0;
    int refreshes = 0;
    contract().on_backlight_level_requested([&] { ++levels; });
    contract().on_backlight_refresh([&] { ++refreshes; });
    QQuickItem* level = part("backlight_level_button");
    QQuickItem* refresh = part("backlight_refresh_button");

    set_backlight(false, 0);
    // The click on the disabled button must be lost, while the same kind of click on Refresh
    // counts. This shows that the missing level request comes from the button being disabled and
    // not from clicks failing to arrive.
    click(level);
    click(refresh);
    EXPECT_EQ(levels, 0) << "a level cannot be set while no interface answers";
    EXPECT_EQ(refreshes, 1);

    set_backlight(true, 0);
    click(level);
    EXPECT_EQ(levels, 1);
    // The default action of assistive technologies does what a click does.
    QAccessible::queryAccessibleInterface(level)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QAccessible::queryAccessibleInterface(refresh)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle();
    EXPECT_EQ(levels, 2);
    EXPECT_EQ(refreshes, 2);
    set_backlight(false, 0);
    // The accessible action does not go through the mouse, so being disabled has to block this
    // path separately: the count stays at 2.
    QAccessible::queryAccessibleInterface(level)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle();
    EXPECT_EQ(levels, 2);
}

// Read-only mode is the application core's to refuse: the page raises the same callback, and
// shows the refusal that comes back with everything else as it was.
TEST_F(DevicesPageTest, ReadOnlyRefusalLeavesTheCardAsItWas) {
    open_devices(1120, 720, true);
    contract().setProperty("read_only", true);
    contract().setProperty("backlight_level_text", QStringLiteral("Low"));
    contract().setProperty("backlight_action_text", QStringLiteral("Brighter"));
    contract().setProperty("backlight_status", QStringLiteral("State confirmed by hardware read."));
    set_backlight(true, 1, QStringLiteral("HID standard"));
    set_state(true, true, 1, 2);
    int levels = 0;
    // The test plays the application core here: the handler refuses by changing nothing but the
    // status.
    contract().on_backlight_level_requested([&] {
        ++levels;
        contract().setProperty("backlight_status", QStringLiteral("Read-only mode: change refused."));
    });
    // At level 1 of 2 the keys have the lit look, so a level wrongly raised or dropped by the
    // click would change this fill.
    const QColor fill_before = colour(all("key_cap").front());
    click(part("backlight_level_button"));
    EXPECT_EQ(levels, 1);
    EXPECT_EQ(text_of("backlight_status"), QStringLiteral("Read-only mode: change refused."));
    EXPECT_EQ(text_of("backlight_state_word"), QStringLiteral("Low"));
    EXPECT_EQ(part("backlight_level_button")->property("text").toString(), QStringLiteral("Brighter"));
    EXPECT_TRUE(part("backlight_level_button")->isEnabled());
    EXPECT_EQ(colour(all("key_cap").front()).rgba(), fill_before.rgba());
    EXPECT_EQ(colour(part("backlight_status")).rgba(), QColor("#ece7e5").rgba());
}

// ---- Devices in error -------------------------------------------------------------------------

TEST_F(DevicesPageTest, ListsTheDevicesSectionRowByRow) {
    // Run in this order in one window, the cases give 2, 5, 22, 1 and 2 rows, so the list is
    // checked both growing and shrinking. Empty sources and empty labels are included, as is a
    // label with markup.
    const struct {
        const char* name;
        std::vector<DiagnosticRowItem> rows;
    } cases[] = {
        {"none in error", devices_in_error(0)},
        {"three in error", devices_in_error(3)},
        {"twenty in error", devices_in_error(20)},
        {"no devices record", {{"Donnée", "", "non disponible sur cette machine"}}},
        {"a device without a name, and markup", {{"", "Win32_PnPEntity", "code d'erreur 28"},
                                                  {"<b>PCI</b> <img src=x>", "Win32_PnPEntity", "code d'erreur 1"}}},
    };
    for (const auto& [width, height] : {std::pair{1120, 720}, std::pair{860, 560}}) {
        open_devices(width, height);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(width));
            set_devices(c.rows);
            const std::vector<QQuickItem*> rows = all("devices_row");
            ASSERT_EQ(rows.size(), c.rows.size());
            QQuickItem* card = part("devices_card");
            // Running position of the next row's top, starting after the card's top padding of 6.
            double y = 6;
            for (std::size_t i = 0; i < rows.size(); ++i) {
                EXPECT_EQ(rows[i]->property("label").toString().toStdString(), c.rows[i].label);
                EXPECT_EQ(rows[i]->property("value").toString().toStdString(), c.rows[i].value);
                EXPECT_EQ(rows[i]->property("source").toString().toStdString(), c.rows[i].source);
                // Measured in the card's coordinates, because a row's own x and y are relative to
                // its direct parent.
                const QRectF box = rows[i]->mapRectToItem(card, QRectF(0, 0, rows[i]->width(), rows[i]->height()));
                EXPECT_DOUBLE_EQ(box.x(), 18);
                EXPECT_DOUBLE_EQ(box.y(), y);
                EXPECT_DOUBLE_EQ(box.width(), width - 332) << "788 or 528";
                // A row without a source is 16 shorter than one with it.
                EXPECT_DOUBLE_EQ(box.height(), c.rows[i].source.empty() ? 32 : 48);
                y += box.height();
                for (QQuickItem* text : {find_in(rows[i], "info_row_label"), find_in(rows[i], "info_row_value")}) {
                    EXPECT_EQ(text->property("textFormat").toInt(), 0) << "Text.PlainText";
                }
            }
            // The same padding of 6 closes the card: five rows with a source give 5 × 48 + 12 =
            // 252, and a single row without one gives 44.
            EXPECT_DOUBLE_EQ(card->height(), y + 6);
            // At least the window, and 50 px per row on top of 700, whatever the rows measure.
            const double n = static_cast<double>(c.rows.size());
            // For 22 rows the minimum is 700 + 1100 = 1800; for one row in the 720 window it is
            // 750. It is a lower bound, since the content may measure more.
            EXPECT_GE(flickable()->property("contentHeight").toDouble(), std::max<double>(height, 700 + 50 * n));
        }
        shell.reset();
    }
}

TEST_F(DevicesPageTest, WithoutASectionTheCardIsEmptyAndTheNoteHidden) {
    open_devices();
    // The list itself is empty here, so there is no entry at the page's index at all. The card
    // shrinks to its two paddings, 12, and the content height to the larger of 720 and 700 + 0.
    contract().set_page_sections({});
    settle();
    EXPECT_TRUE(all("devices_row").empty());
    EXPECT_DOUBLE_EQ(part("devices_card")->height(), 12);
    EXPECT_EQ(text_of("devices_note"), QString());
    EXPECT_DOUBLE_EQ(flickable()->property("contentHeight").toDouble(), 720);

    set_devices(devices_in_error(1), "Note du rapport <i>système</i>");
    EXPECT_EQ(text_of("devices_note"), QStringLiteral("Note du rapport <i>système</i>"));
    EXPECT_EQ(part("devices_note")->property("textFormat").toInt(), 0);
}

// A long list, a long status or a long note must stay reachable, beyond the row allowance.
TEST_F(DevicesPageTest, ScrollingReachesTheEndOfWhatTheContentMeasures) {
    open_devices(860, 560);
    std::vector<DiagnosticRowItem> rows = devices_in_error(30);
    set_devices(rows, words(400));
    contract().setProperty("backlight_status", QString::fromStdString(words(120)));
    settle();
    QQuickItem* flick = flickable();
    QQuickItem* note = part("devices_note");
    const double content = flick->property("contentHeight").toDouble();
    // 30 devices make 32 rows, so the allowance is 2300. Unless the content is taller than that,
    // the scrolling below would reach the end of the allowance and say nothing about the measured
    // height.
    EXPECT_GT(content, 700 + 50 * 32.0) << "the measured column is taller than the allowance";
    // The furthest position the content can scroll to, where its bottom edge meets the bottom of
    // the viewport.
    flick->setProperty("contentY", content - flick->height());
    settle();
    // Mapped to the Flickable, the note's box is in viewport coordinates: a bottom edge between 0
    // and the viewport's height means that the end of the note can be seen.
    const QRectF box = note->mapRectToItem(flick, QRectF(0, 0, note->width(), note->height()));
    EXPECT_GT(box.bottom(), 0);
    EXPECT_LE(box.bottom(), flick->height());
    QQuickItem* status = part("backlight_status");
    EXPECT_GT(status->height(), 3 * 15) << "wrapped, and the card grew with it";
}

TEST_F(DevicesPageTest, EachVisitBuildsANewPageAtTheTop) {
    open_devices();
    set_devices(devices_in_error(20));
    // QPointer becomes null when its object is deleted, so it can show that the old page is really
    // gone and not just hidden. A plain pointer could not.
    QPointer<QQuickItem> first = page();
    flickable()->setProperty("contentY", 400);
    settle();
    contract().setProperty("page_index", 4);
    settle();
    EXPECT_TRUE(first.isNull());
    contract().setProperty("page_index", 6);
    settle();
    ASSERT_NE(page(), nullptr);
    // The scroll position belongs to the page and is lost with it. The rows come back without
    // being set again because the sections are held by the contract.
    EXPECT_DOUBLE_EQ(flickable()->property("contentY").toDouble(), 0);
    EXPECT_EQ(all("devices_row").size(), 22U);
}

// ---- Accessibility ----------------------------------------------------------------------------

struct Exposed {
    QAccessible::Role role;
    QString name;
    QAccessibleInterface* iface;
};

// Appends the page and its descendants to out, parents before children, which gives the reading
// order. Nodes outside the page are not recorded but still entered, since the page is reached
// through them from the window. The page is compared separately because isAncestorOf() is false
// for the item itself.
void walk(QAccessibleInterface* iface, QQuickItem* page, std::vector<Exposed>& out) {
    if (iface == nullptr) return;
    auto* item = qobject_cast<QQuickItem*>(iface->object());
    if (item != nullptr && (item == page || page->isAncestorOf(item))) {
        out.push_back({iface->role(), iface->text(QAccessible::Name), iface});
    }
    for (int i = 0; i < iface->childCount(); ++i) walk(iface->child(i), page, out);
}

TEST_F(DevicesPageTest, ExposesItsTextsAndButtonsInReadingOrder) {
    open_devices(1120, 720, true);
    contract().setProperty("backlight_level_text", QStringLiteral("Not available"));
    contract().setProperty("backlight_action_text", QStringLiteral("Turn on"));
    contract().setProperty("backlight_status", QStringLiteral("No HID or Lenovo interface detected."));
    set_devices({{"PnP devices", "Win32_PnPEntity", "150"}, {"Data", "", "not available"}});
    set_backlight(false, 0);

    // The full list in reading order. The empty caption is part of it, so the space bar has an
    // entry with an empty name. Left out are the hidden interface line, the empty note and the
    // second row's empty source, none of which may be exposed.
    std::vector<QString> expected = {"HARDWARE",
                                     "Devices",
                                     "Keyboard backlight control and PnP devices",
                                     "Keyboard backlight",
                                     "Standard HID, Lenovo WMI and ThinkPad control",
                                     "Not available"};
    for (const char* caption : kCaptions) expected.push_back(QString::fromUtf8(caption));
    expected.insert(expected.end(), {"Turn on", "Refresh", "No HID or Lenovo interface detected."});
    expected.push_back(QString::fromUtf8(UiTexts::english()[152].data()));
    expected.insert(expected.end(),
                    {"PNP DEVICES", "PnP devices", "150", "Win32_PnPEntity", "Data", "not available"});

    std::vector<Exposed> exposed;
    walk(QAccessible::queryAccessibleInterface(window()), page(), exposed);
    std::vector<QString> names;
    for (const Exposed& e : exposed) {
        if (e.role == QAccessible::ScrollBar) continue;  // the scroll view's own
        EXPECT_TRUE(e.role == QAccessible::StaticText || e.role == QAccessible::Button)
            << e.name.toStdString() << " role " << e.role;
        names.push_back(e.name);
    }
    // Comparing whole lists catches an extra, missing or misplaced entry alike.
    EXPECT_EQ(names, expected);

    // Searches exposed as it stands at the time of the call and returns null when nothing matches.
    // The role is compared too, so a plain text with the same name is not taken for the button.
    const auto button = [&](const QString& name) -> QAccessibleInterface* {
        for (const Exposed& e : exposed) {
            if (e.role == QAccessible::Button && e.name == name) return e.iface;
        }
        return nullptr;
    };
    QAccessibleInterface* level = button("Turn on");
    QAccessibleInterface* refresh = button("Refresh");
    ASSERT_NE(level, nullptr);
    ASSERT_NE(refresh, nullptr);
    for (QAccessibleInterface* b : {level, refresh}) {
        EXPECT_FALSE(b->state().checkable);
        EXPECT_FALSE(b->state().checked);
        // Press must be offered exactly once: missing, the button could not be used; twice, it
        // would be announced twice.
        EXPECT_EQ(b->actionInterface()->actionNames().count(QAccessibleActionInterface::pressAction()), 1);
        EXPECT_EQ(b->childCount(), 0) << "the button's inner parts are not exposed";
    }
    EXPECT_TRUE(level->state().disabled);
    EXPECT_FALSE(refresh->state().disabled);

    // Once an interface answers, the level button is usable and the interface line is read.
    set_backlight(true, 0, QStringLiteral("HID standard"));
    // The same interface is asked again: the page was not rebuilt, so it is still valid and
    // reports the current state.
    EXPECT_FALSE(level->state().disabled);
    // walk() appends, so the first pass has to be dropped before the second.
    exposed.clear();
    walk(QAccessible::queryAccessibleInterface(window()), page(), exposed);
    const auto line = std::find_if(exposed.begin(), exposed.end(),
                                   [](const Exposed& e) { return e.name == QStringLiteral("Interface · HID standard"); });
    // Has to pass before line is dereferenced. Stepping back one entry then gives the line's
    // predecessor in reading order, which must be the refresh button beside it.
    ASSERT_NE(line, exposed.end());
    EXPECT_EQ(line->role, QAccessible::StaticText);
    EXPECT_EQ((line - 1)->name, QStringLiteral("Refresh"));
}

}  // namespace
