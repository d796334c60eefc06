// The Settings and About pages inside the real window: the preference boxes and what the core
// leaves in their properties, the hide button, About's texts and links, and what scrolling
// reaches at the smallest window.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QFont>
#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

#include "support/page_fixture.h"

using namespace mirabex::ui;

namespace {

// Page numbers handed to open_page; they have to follow the window's own page order, or the tests
// would look for their items on another page.
constexpr int kAbout = 9;
constexpr int kSettings = 10;

// Adds nothing to PageFixture; it only gives these tests a suite name of their own.
class SettingsAboutTest : public mirabex::ui::testing::PageFixture {};

// Ties together the three names of one preference: the box to find, the property that holds its
// state, and the function that registers its callback. Looping over these lets one test body cover
// the boxes alike.
struct Preference {
    const char* box;
    const char* property;
    // A pointer to a member function, called as (contract().*p.on)(callback). The first
    // parentheses are required, since a call binds tighter than the .* operator.
    void (qt::MainWindow::*on)(std::function<void(bool)>);
};

// A preference added here is picked up by the callback test and the read-only test; the layout
// test keeps its own list of items.
constexpr Preference kPreferences[] = {
    {"run_in_background_box", "run_in_background_checked", &qt::MainWindow::on_run_in_background_toggled},
    {"start_with_windows_box", "start_with_windows_checked", &qt::MainWindow::on_start_with_windows_toggled},
    {"auto_quiet_box", "auto_quiet_checked", &qt::MainWindow::on_auto_quiet_toggled},
};

// Reads what the box itself shows. The tests compare it with the property on the contract, because
// a box that lost its binding would let the two drift apart.
bool checked(QQuickItem* box) { return box->property("checked").toBool(); }

TEST_F(SettingsAboutTest, EachBoxRaisesItsCallbackWithTheNewStateAndShowsWhatTheCoreKeeps) {
    open_page(kSettings);
    for (const Preference& p : kPreferences) {
        // The callback below refers to this vector, which lives for one iteration only, so a box
        // must not be toggled after its own turn.
        std::vector<bool> raised;
        // The core keeps the new state, as for a change that succeeded.
        (contract().*p.on)([&](bool state) {
            raised.push_back(state);
            contract().setProperty(p.property, state);
        });
        // Starting from checked makes the first click raise false and the second true, so both
        // directions are covered.
        contract().setProperty(p.property, true);
        settle();
        QQuickItem* box = find(p.box);
        ASSERT_NE(box, nullptr) << p.box;
        EXPECT_TRUE(checked(box)) << p.box;
        click(box);
        EXPECT_EQ(raised, std::vector<bool>{false}) << p.box;
        EXPECT_FALSE(checked(box)) << p.box;
        // Box and property are checked separately: the first is what the user sees, the second
        // what the core holds.
        EXPECT_FALSE(contract().property(p.property).toBool()) << p.box;
        click(box);
        EXPECT_EQ(raised, (std::vector<bool>{false, true})) << p.box;
        EXPECT_TRUE(checked(box)) << p.box;

        // A change from elsewhere (reset everything) shows at once and raises nothing.
        contract().setProperty(p.property, false);
        settle();
        EXPECT_FALSE(checked(box)) << p.box;
        // Still the two entries from the clicks: setting the property must update the box without
        // calling back, otherwise a change made by the core would return to it as a user's
        // request.
        EXPECT_EQ(raised.size(), 2U) << p.box;
    }
}

TEST_F(SettingsAboutTest, AStartAtSignInThatFailsPutsTheBoxBack) {
    // The last argument selects English, which is why the label below is compared with the English
    // text.
    open_page(kSettings, 1120, 720, true);
    int raised = 0;
    bool property_during_callback = false;
    contract().on_start_with_windows_toggled([&](bool) {
        ++raised;
        // The page has written the clicked state before raising the callback.
        property_during_callback = contract().property("start_with_windows_checked").toBool();
        // Plays the core refusing the change. It works only because the page writes the property
        // first and raises the callback second; in the opposite order the page's write would cover
        // this one and the box would stay checked.
        contract().setProperty("start_with_windows_checked", false);
    });
    QQuickItem* box = find("start_with_windows_box");
    EXPECT_EQ(text_of(box), QStringLiteral("Start Mirabex when I sign in"));
    EXPECT_FALSE(checked(box));
    click(box);
    EXPECT_EQ(raised, 1);
    EXPECT_TRUE(property_during_callback);
    // The click ends where it began: the box went from unchecked to checked and was put back by
    // the callback.
    EXPECT_FALSE(checked(box));
    // The box is still bound: a later change of the property shows.
    contract().setProperty("start_with_windows_checked", true);
    settle();
    EXPECT_TRUE(checked(box));
    // The count stays at 1, since the later change came from the property and not from a click.
    EXPECT_EQ(raised, 1);
}

TEST_F(SettingsAboutTest, ReadOnlyModeDisablesTheBoxesButNotHideNow) {
    open_page(kSettings);
    contract().setProperty("read_only", true);
    // One box is set to checked while the others keep their state, so the loop below can also
    // catch a disabled box that loses its tick.
    contract().setProperty("run_in_background_checked", true);
    int toggles = 0;
    int hides = 0;
    // The three callbacks share one counter, so a single check for zero afterwards covers them
    // together.
    for (const Preference& p : kPreferences) (contract().*p.on)([&](bool) { ++toggles; });
    contract().on_hide_now([&] { ++hides; });
    settle();
    for (const Preference& p : kPreferences) {
        QQuickItem* box = find(p.box);
        EXPECT_FALSE(box->isEnabled()) << p.box;
        EXPECT_LT(box->opacity(), 1.0) << p.box << " looks disabled";
        // The state is compared with the one just before the input instead of a fixed value,
        // because the boxes do not all start the same.
        const bool before = checked(box);
        click(box);
        // The box is given focus so that the Space key is aimed at it; the mouse and the keyboard
        // are tried separately because they reach a box by different routes.
        box->forceActiveFocus();
        key(Qt::Key_Space);
        EXPECT_EQ(checked(box), before) << p.box;
    }
    EXPECT_EQ(toggles, 0);
    QQuickItem* hide = find("hide_now_button");
    EXPECT_TRUE(hide->isEnabled());
    // No language was passed to open_page, so the label is the French one.
    EXPECT_EQ(text_of(hide), QStringLiteral("Démarrer masqué maintenant"));
    click(hide);
    EXPECT_EQ(hides, 1);
    // This box was checked at the start of the test, so a hide that cleared the preference would
    // show here.
    EXPECT_TRUE(contract().property("run_in_background_checked").toBool()) << "hiding changes no preference";

    // Leaving read-only mode must undo both effects, the disabled state and the dimming, without
    // the page being opened again.
    contract().setProperty("read_only", false);
    settle();
    for (const Preference& p : kPreferences) {
        EXPECT_TRUE(find(p.box)->isEnabled()) << p.box;
        EXPECT_DOUBLE_EQ(find(p.box)->opacity(), 1.0) << p.box;
    }
}

TEST_F(SettingsAboutTest, AScreenReaderTogglesABoxAsAClickDoes) {
    // Turned on before the page is opened, so that accessibility is already active when the items
    // are created.
    QAccessible::setActive(true);
    open_page(kSettings);
    std::vector<bool> raised;
    // This callback only records. The property checked further down is therefore written by the
    // page, not by the test.
    contract().on_auto_quiet_toggled([&](bool state) { raised.push_back(state); });
    contract().on_start_with_windows_toggled([&](bool) {
        // Records true whatever the new state is; for this box only the number of calls is
        // checked.
        raised.push_back(true);
        contract().setProperty("start_with_windows_checked", false);
    });
    QAccessibleInterface* quiet = QAccessible::queryAccessibleInterface(find("auto_quiet_box"));
    ASSERT_NE(quiet, nullptr);
    EXPECT_EQ(quiet->role(), QAccessible::CheckBox);
    EXPECT_EQ(quiet->text(QAccessible::Name), text_of(find("auto_quiet_box")));
    // Toggle and press must each turn the box over once. From unchecked, the first raises true and
    // the second false, which leaves the box unchecked again.
    for (const QString& action : {QAccessibleActionInterface::toggleAction(), QAccessibleActionInterface::pressAction()}) {
        quiet->actionInterface()->doAction(action);
        settle();
    }
    EXPECT_EQ(raised, (std::vector<bool>{true, false}));
    EXPECT_FALSE(contract().property("auto_quiet_checked").toBool());
    EXPECT_FALSE(checked(find("auto_quiet_box")));
    // Still bound afterwards.
    contract().setProperty("auto_quiet_checked", true);
    settle();
    EXPECT_TRUE(checked(find("auto_quiet_box")));

    // What the core leaves shows, as after a click.
    raised.clear();
    QAccessible::queryAccessibleInterface(find("start_with_windows_box"))
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::toggleAction());
    settle();
    // One action gives one callback, and the box ends unchecked because that callback set the
    // property back to false.
    EXPECT_EQ(raised.size(), 1U);
    EXPECT_FALSE(checked(find("start_with_windows_box")));

    // Disabled: nothing turns over and nothing is raised.
    contract().setProperty("read_only", true);
    settle();
    raised.clear();
    // The action is called directly on the interface, which does not go through the mouse or
    // keyboard, so the box has to refuse it while disabled.
    quiet->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    settle();
    EXPECT_TRUE(raised.empty());
    // Still checked from the property change above, so a toggle that got through would be visible
    // here as well as in the list of calls.
    EXPECT_TRUE(checked(find("auto_quiet_box")));
}

TEST_F(SettingsAboutTest, SettingsLayoutAtBothSizes) {
    const struct {
        int width, height;
    } sizes[] = {{860, 560}, {1120, 720}};
    for (const auto& s : sizes) {
        open_page(kSettings, s.width, s.height);
        QQuickItem* flick = flickable("settings_scroll");
        ASSERT_NE(flick, nullptr);
        // The view is 30 lower than the window: 530 at a height of 560, and 690 at 720.
        EXPECT_DOUBLE_EQ(flick->height(), s.height - 30);
        EXPECT_DOUBLE_EQ(flick->property("contentWidth").toDouble(), s.width - 236);
        // The content is as high as the window but at least 560, so it exceeds the view by 30 at
        // both sizes: 560 - 530 and 720 - 690.
        EXPECT_DOUBLE_EQ(flick->property("contentHeight").toDouble(), std::max(s.height, 560));
        QQuickItem* column = find("settings_column");
        QQuickItem* card = find("settings_card");
        // The card is 60 narrower than the content: at a window width of 860 the content is 624
        // and the card 564.
        EXPECT_DOUBLE_EQ(card->width(), s.width - 296);
        EXPECT_NEAR(rect_in(card, column).top(), find("settings_header")->height() + 16, 0.5);
        // Running position of the next item inside the card, starting at the padding of 20. Each
        // item adds its real height and a gap of 14, so the check holds however many lines a label
        // wraps to.
        double top = 20;
        for (const char* item : {"run_in_background_box", "start_with_windows_box", "auto_quiet_box", "background_note"}) {
            QQuickItem* child = find(item);
            // The card's width less 20 of padding on each side: 564 - 40 = 524 at the smaller
            // size.
            EXPECT_DOUBLE_EQ(child->width(), s.width - 336) << item;
            EXPECT_NEAR(rect_in(child, card).left(), 20, 0.5) << item;
            EXPECT_NEAR(rect_in(child, card).top(), top, 0.5) << item;
            top += child->height() + 14;
        }
        // The loop also added a gap after the last item; it is taken off here and the bottom
        // padding of 20 is added.
        EXPECT_NEAR(card->height(), top - 14 + 20, 0.5);
        // The long French labels wrap instead of ending in "…".
        for (const char* box : {"run_in_background_box", "auto_quiet_box"}) {
            // The label is the control's contentItem, and truncation is a property of that text
            // item, not of the box.
            QQuickItem* label = find(box)->property("contentItem").value<QQuickItem*>();
            EXPECT_FALSE(label->property("truncated").toBool()) << box;
        }
        QQuickItem* hide = find("hide_now_button");
        EXPECT_NEAR(rect_in(hide, column).top(), rect_in(card, column).bottom() + 16, 0.5);
        EXPECT_NEAR(rect_in(hide, column).left(), 0, 0.5);
        // The button must keep a width of its own and not stretch to the width of the card.
        EXPECT_LT(hide->width(), s.width - 296);

        QQuickItem* view = find("settings_scroll");
        EXPECT_TRUE(scroll_bar(view, Qt::Vertical)->isVisible());
        EXPECT_FALSE(scroll_bar(view, Qt::Horizontal)->isVisible());
        scroll_to_end(flick);
        // The end of the scroll is the content height less the view height, which is 30 at both
        // sizes.
        EXPECT_NEAR(flick->property("contentY").toDouble(), 30, 0.5);
        EXPECT_TRUE(wholly_in_view(hide, flick));
        // Drops this shell before the next size is opened. The item pointers found in this pass
        // must not be used after this line.
        shell.reset();
    }
}

TEST_F(SettingsAboutTest, AboutShowsItsTextsInTheSelectedLanguage) {
    // One row per language. The notice is matched by its beginning only, while the title, subtitle
    // and scope must match in full.
    const struct {
        bool english;
        const char* title;
        const char* subtitle;
        const char* notice_start;
        const char* scope;
    } languages[] = {
        {false, "À PROPOS", "Version, avertissement et sources", "Mirabex est un projet indépendant",
         "Version M0 : lecture seule, à l'exception du rétroéclairage clavier. Aucune autre écriture matérielle n'est "
         "possible."},
        {true, "ABOUT", "Version, notice and sources", "Mirabex is an independent",
         "M0 version: read-only, except for keyboard backlight. No other hardware write is possible."},
    };
    for (const auto& l : languages) {
        open_page(kAbout, 1120, 720, l.english);
        QQuickItem* header = find("about_header");
        EXPECT_EQ(header->property("kicker").toString(), QStringLiteral("MIRABEX"));
        // The expected texts hold accented letters, so they are converted from UTF-8 explicitly.
        EXPECT_EQ(header->property("title").toString(), QString::fromUtf8(l.title));
        EXPECT_EQ(header->property("subtitle").toString(), QString::fromUtf8(l.subtitle));
        EXPECT_EQ(text_of(find("about_version")), QStringLiteral("Version 0.1.0"));
        EXPECT_TRUE(text_of(find("about_notice")).startsWith(QString::fromUtf8(l.notice_start)));
        EXPECT_EQ(text_of(find("about_scope")), QString::fromUtf8(l.scope));
        EXPECT_TRUE(text_of(find("about_profiles")).contains(QStringLiteral("profiles/")));
        for (const char* item : {"about_version", "about_notice", "about_scope", "about_profiles"}) {
            EXPECT_TRUE(plain(find(item))) << item;
        }
        // QFont::family gives the family that was asked for, not the one found, so this passes on
        // a system without Consolas.
        EXPECT_EQ(find("about_version")->property("font").value<QFont>().family(), QStringLiteral("Consolas"));
        shell.reset();
    }
}

TEST_F(SettingsAboutTest, AboutLinkRowsPairADrawnIconWithTheProjectsPlaces) {
    open_page(kAbout);
    std::vector<QQuickItem*> icons = all("about_link_icon");
    std::vector<QQuickItem*> texts = all("about_link_text");
    // Both counts must be checked before the fixed indexes below are used.
    ASSERT_EQ(icons.size(), 2U);
    ASSERT_EQ(texts.size(), 2U);
    EXPECT_EQ(text_of(texts[0]), QStringLiteral("mirabex.git"));
    EXPECT_EQ(text_of(texts[1]), QStringLiteral("profiles/*.toml"));
    QQuickItem* card = find("about_links_card");
    // One picture of the window serves both icons, so nothing may move or repaint between the grab
    // and the position lookups.
    const QImage shot = window()->grabWindow();
    for (std::size_t i = 0; i < 2; ++i) {
        QQuickItem* icon = icons[i];
        EXPECT_EQ(icon->property("status").toInt(), 1) << "Image.Ready";
        EXPECT_DOUBLE_EQ(icon->width(), 18);
        EXPECT_DOUBLE_EQ(icon->height(), 18);
        EXPECT_NEAR(rect_in(icon, card).left(), 20, 0.5);
        // The card's padding, the icon's width and the gap between them: the text starts at 48.
        EXPECT_NEAR(rect_in(texts[i], card).left(), 20 + 18 + 10, 0.5);
        EXPECT_EQ(colour_of(texts[i]), QColor("#fff8f6"));
        // Drawn in the accent colour: some of its pixels are (nearly) #ef7d63.
        const QRect box = icon->mapRectToScene(QRectF(0, 0, 18, 18)).toAlignedRect();
        int accent = 0;
        // The bounds are inclusive because QRect::bottom() and right() name the last row and
        // column inside the rectangle.
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = box.left(); x <= box.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                // The three channel differences are added up. A pixel of (230, 120, 95) against
                // (239, 125, 99) gives 9 + 5 + 4 = 18 and counts; white gives 16 + 130 + 156 = 302
                // and does not. The margin accepts slightly blended edge pixels.
                if (std::abs(c.red() - 0xef) + std::abs(c.green() - 0x7d) + std::abs(c.blue() - 0x63) < 40) ++accent;
            }
        }
        // The icon covers about 18 * 18 = 324 pixels, of which only its strokes need the accent
        // colour, so a low count is enough to tell a drawn icon from an empty one.
        EXPECT_GT(accent, 10) << i;
    }
    EXPECT_NEAR(rect_in(texts[1], card).top(), rect_in(texts[0], card).bottom() + 12, 0.5);
}

TEST_F(SettingsAboutTest, AboutLayoutAndScrollingAtTheSmallestWindow) {
    open_page(kAbout, 860, 560);
    QQuickItem* flick = flickable("about_scroll");
    ASSERT_NE(flick, nullptr);
    // The same widths as on the Settings page: 860 - 236 = 624 for the content, 60 less for the
    // cards, and another 40 less for the texts inside them.
    EXPECT_DOUBLE_EQ(flick->property("contentWidth").toDouble(), 624);
    EXPECT_DOUBLE_EQ(flick->property("contentHeight").toDouble(), 560);
    for (const char* card : {"about_information_card", "about_links_card"}) EXPECT_DOUBLE_EQ(find(card)->width(), 564);
    for (const char* text : {"about_notice", "about_scope", "about_profiles"}) EXPECT_DOUBLE_EQ(find(text)->width(), 524);
    // Taken before the resize below, as the height to compare the wider layout with.
    const double narrow_card = find("about_information_card")->height();
    QQuickItem* view = find("about_scroll");
    EXPECT_TRUE(scroll_bar(view, Qt::Vertical)->isVisible());
    EXPECT_FALSE(scroll_bar(view, Qt::Horizontal)->isVisible());
    scroll_to_end(flick);
    // At the end of the scroll the links card must be completely visible, even at this smallest
    // height.
    EXPECT_TRUE(wholly_in_view(find("about_links_card"), flick));

    // Wider: fewer lines, a lower card; the version line never wraps.
    window()->resize(1400, 900);
    settle();
    // The card is looked up again and must be lower than before, which shows that its height
    // follows the wrapped text and is not fixed.
    EXPECT_LT(find("about_information_card")->height(), narrow_card);
    EXPECT_EQ(find("about_version")->property("lineCount").toInt(), 1);
}

}  // namespace
