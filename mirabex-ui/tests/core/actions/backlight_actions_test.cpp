// The keyboard backlight panel: the level rules, the publication of a reading and of a
// failure, the pending texts before each exchange, and the read-only refusal.
#include <gtest/gtest.h>

#include <functional>

#include "support/controller_fixture.h"
#include "texts/ui_text_entries.h"

namespace mirabex::ui {
namespace {

using fakes::ControllerFixture;
using namespace std::chrono_literals;

// Expected texts are taken from this table by index or entry name in some tests and written out as
// literals in others, so rewording or reordering the French entries means updating both kinds.
const UiTexts& fr = UiTexts::french();

// Takes plain ints so the case tables need no casts. The fields are 8 bits wide, so a value above
// 255 would wrap silently, 300 becoming 44; test out-of-range levels through next_backlight_level,
// which takes ints.
hal::KeyboardStatus status(bool known, int level, int max_level, hal::KeyboardSource source = hal::KeyboardSource::Hid) {
    return hal::KeyboardStatus{.known = known,
                               .source = source,
                               .level = static_cast<std::uint8_t>(level),
                               .max_level = static_cast<std::uint8_t>(max_level)};
}

// The tests share one rhythm: queue a reply on the provider, call a handler, check what is on
// screen, then let the scheduler run the waiting shot and check the result. The reply has to be
// queued before the shot runs, since the exchange happens inside run_pending.
class BacklightActions : public ControllerFixture {
protected:
    // The window as a reading left it.
    void show_state(bool known, int level, int max_level) {
        // No line sink is passed because this reading is a success and has no failure line to
        // report. The log is cleared afterwards so that a test sees only the window writes it
        // causes itself.
        publish_backlight_status(*window, fr, status(known, level, max_level), nullptr);
        window->clear_log();
    }
};

// A press goes up one level and returns to 0 from the maximum or above it: with a maximum of 2,
// level 1 gives 2, while levels 2 and 5 both give 0.
TEST(BacklightLevels, NextLevelFromTheWindowsLevelAndMaximum) {
    const struct {
        // The out-of-range rows combine both corrections: in {1, 300, 0} the maximum counts as 1,
        // so level 1 is already at the top and goes to 0; in {300, 2, 1} the level counts as 0, so
        // the next one is 1.
        int level, max_level, next;
    } cases[] = {
        {0, 2, 1}, {1, 2, 2}, {2, 2, 0}, {0, 1, 1}, {1, 1, 0},
        // A maximum outside 2..255 counts as 1, a level outside 1..255 as 0.
        {0, 0, 1}, {1, 0, 0}, {1, 300, 0}, {-3, 2, 1}, {300, 2, 1}, {5, 2, 0}, {1, 3, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(next_backlight_level(c.level, c.max_level), c.next) << c.level << "/" << c.max_level;
    }
}

// The caption depends on the level shown alone: 141 at level 0, 143 at the maximum, 142 in
// between. The status is 146 for a known reading; for an unknown one it is 148 at level 0 and 147
// above it.
TEST_F(BacklightActions, PublishedWordsCaptionAndStatusFollowTheReading) {
    const struct {
        bool known;
        int max_in_status, level;
        // These three are indexes into the French table, not texts. The level word also depends on
        // the maximum: level 1 reads 134 on a two-level light but 136 on a one-level light.
        std::size_t word, caption, status;
        int shown_level, shown_max;
    } cases[] = {
        {false, 2, 0, 137, 141, 148, 0, 2},
        {false, 2, 1, 138, 142, 147, 1, 2},
        {false, 2, 2, 138, 143, 147, 2, 2},
        {false, 1, 1, 138, 143, 147, 1, 1},
        {true, 0, 0, 133, 141, 146, 0, 1},
        {true, 0, 1, 136, 143, 146, 1, 1},  // a maximum of 0 is a one-level light
        {true, 1, 1, 136, 143, 146, 1, 1},
        {true, 1, 3, 136, 143, 146, 1, 1},  // above the maximum: shown at the maximum
        {true, 2, 0, 133, 141, 146, 0, 2},
        {true, 2, 1, 134, 142, 146, 1, 2},
        {true, 2, 2, 135, 143, 146, 2, 2},
        {true, 2, 7, 135, 143, 146, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.known << " max " << c.max_in_status << " level " << c.level);
        // The table lists the maximum before the level, whereas status() takes the level first,
        // hence the swapped order here.
        publish_backlight_status(*window, fr, status(c.known, c.level, c.max_in_status), nullptr);
        EXPECT_EQ(window->text("backlight_level_text"), fr[c.word]);
        EXPECT_EQ(window->text("backlight_action_text"), fr[c.caption]);
        EXPECT_EQ(window->text("backlight_status"), fr[c.status]);
        EXPECT_EQ(window->value<int>("backlight_level"), c.shown_level);
        EXPECT_EQ(window->value<int>("backlight_max_level"), c.shown_max);
        // The global has to carry the corrected values, not the raw reading: level 7 with a
        // maximum of 2 is expected as level 2 here as well.
        EXPECT_EQ(window->backlight_global(),
                  (BacklightGlobal{.available = true, .known = c.known, .level = c.shown_level, .max_level = c.shown_max}));
    }
}

TEST_F(BacklightActions, PublicationWritesEveryPropertyInOrderThenTheGlobal) {
    publish_backlight_status(*window, fr, status(true, 1, 2, hal::KeyboardSource::LenovoWmi), nullptr);
    // The whole log is compared, so an extra write, a missing one or a changed order fails the
    // test. The global comes after all eight properties; a property added to the publication
    // belongs before it.
    EXPECT_EQ(window->log(), (std::vector<std::string>{
                                 "set backlight_available", "set backlight_known", "set backlight_level",
                                 "set backlight_max_level", "set backlight_level_text", "set backlight_action_text",
                                 "set backlight_source", "set backlight_status", "backlight"}));
    EXPECT_EQ(window->text("backlight_source"), "Lenovo WMI");
    EXPECT_TRUE(window->value<bool>("backlight_available"));
}

TEST_F(BacklightActions, AFailedReadingMarksTheBacklightUnavailable) {
    // Starting from a known level 2 makes the reset visible: the level and the known flag checked
    // below have to be changed by the failure and cannot pass on their starting values.
    show_state(true, 2, 2);
    std::vector<std::string> lines;
    // The error is wrapped in a HalResult explicitly to take the failure path. The sink copies
    // each line into a string, because a string_view does not own the characters it points to.
    publish_backlight_status(*window, fr, hal::HalResult<hal::KeyboardStatus>(hal::unavailable("aucune interface")),
                             [&lines](std::string_view line) { lines.emplace_back(line); });
    // The line is made of the subject, the text of the error kind and the detail given to
    // hal::unavailable, and it carries its own newline.
    EXPECT_EQ(lines, (std::vector<std::string>{"rétroéclairage clavier indisponible : ressource non disponible : aucune interface\n"}));
    EXPECT_FALSE(window->value<bool>("backlight_available"));
    EXPECT_FALSE(window->value<bool>("backlight_known"));
    EXPECT_EQ(window->value<int>("backlight_level"), 0);
    EXPECT_EQ(window->value<int>("backlight_max_level"), 2);
    EXPECT_EQ(window->text("backlight_level_text"), "Non disponible");
    // With the level back at 0 the caption is the one for switching on, even though the backlight
    // is unavailable.
    EXPECT_EQ(window->text("backlight_action_text"), "Allumer");
    EXPECT_EQ(window->text("backlight_source"), "");
    EXPECT_EQ(window->text("backlight_status"), fr[ui_text::backlight_no_interface]);
    EXPECT_EQ(window->backlight_global(), (BacklightGlobal{.available = false, .known = false, .level = 0, .max_level = 2}));
    // A failure ends with the global too, as a successful reading does.
    EXPECT_EQ(window->log().back(), "backlight");
}

TEST_F(BacklightActions, LevelButtonShowsThePendingTextsBeforeTheWrite) {
    // Level 1 of 2 makes the press ask for level 2, which is the level the journal line below has
    // to name.
    show_state(true, 1, 2);
    provider->keyboard.push_back(status(true, 2, 2));
    UiController::on_backlight_level(*context);

    // Painted first; the exchange waits for its single shot.
    EXPECT_EQ(window->text("backlight_level_text"), "Lecture…");
    EXPECT_EQ(window->text("backlight_status"), "Détection de l'interface HID/Lenovo…");
    EXPECT_EQ(scheduler.pending_delays(), (std::vector<std::chrono::milliseconds>{20ms}));
    // Nothing may reach the provider inside the handler itself; the write belongs to the shot, so
    // that the pending texts come first.
    EXPECT_TRUE(provider->calls().empty());

    scheduler.run_pending();
    EXPECT_EQ(provider->calls(), (std::vector<std::string>{"keyboard_write"}));
    EXPECT_EQ(window->text("backlight_level_text"), "Fort");
    EXPECT_EQ(window->text("backlight_action_text"), "Éteindre");
    // A journal line has four fields separated by tabs: the origin, the subject, the value asked
    // for and the outcome.
    EXPECT_EQ(journal(), (std::vector<std::string>{"utilisateur\trétroéclairage\tniveau 2\tok"}));
}

// The exchange blocks the interface thread: whatever it shows then is what was painted
// before. Each way to an exchange must have put up the pending texts by that time.
TEST_F(BacklightActions, EveryExchangeRunsWithThePendingTextsOnScreen) {
    // Each row gives the handler, the operation the provider should see and the delay of the shot.
    // The last row works only while the first-visit reading is unspent, so the two ways before it
    // must not use it up.
    const struct {
        const char* name;
        std::function<void(const UiContext&)> press;
        const char* operation;
        std::chrono::milliseconds delay;
    } ways[] = {
        {"level button", UiController::on_backlight_level, "keyboard_write", 20ms},
        {"refresh button", UiController::on_backlight_refresh, "keyboard_read", 30ms},
        {"first Devices page visit", [](const UiContext& c) { UiController::on_page_selected(c, 6); }, "keyboard_read",
         30ms},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        // Puts the panel back to level 1 of 2, since the previous way left it at level 2 with the
        // final word already showing.
        show_state(true, 1, 2);
        provider->clear_calls();
        provider->keyboard.push_back(status(true, 2, 2));
        std::vector<std::string> on_screen;
        // The hook runs while the provider is being called, so it records the texts as they stand
        // during the exchange, not before or after it.
        provider->on_call = [&](std::string_view operation) {
            on_screen = {std::string(operation), window->text("backlight_level_text"), window->text("backlight_status")};
        };
        way.press(*context);
        EXPECT_EQ(scheduler.pending_delays(), (std::vector<std::chrono::milliseconds>{way.delay}));
        scheduler.run_pending();
        EXPECT_EQ(on_screen, (std::vector<std::string>{way.operation, "Lecture…", "Détection de l'interface HID/Lenovo…"}));
        // The reply replaces the pending word, which shows that the exchange also finished and was
        // published.
        EXPECT_EQ(window->text("backlight_level_text"), "Fort");
        // The hook holds a reference to on_screen, which dies at the end of this iteration;
        // leaving it installed would let a later call write through a dangling reference.
        provider->on_call = nullptr;
    }
}

TEST_F(BacklightActions, LevelTwoOfTwoStepsBackToOff) {
    show_state(true, 2, 2);
    EXPECT_EQ(window->text("backlight_action_text"), "Éteindre");
    provider->keyboard.push_back(status(true, 0, 2));
    UiController::on_backlight_level(*context);
    scheduler.run_pending();
    EXPECT_EQ(journal(), (std::vector<std::string>{"utilisateur\trétroéclairage\tniveau 0\tok"}));
    EXPECT_EQ(window->text("backlight_level_text"), "Éteint");
}

// The service carries out the writes that wait together as one, at the level asked last, and
// each writer's reply holds the level that run left: the journal keeps the level asked and says
// when the light was left at another one; the panel shows the reply either way.
TEST_F(BacklightActions, AWriteWhoseReplyHoldsAnotherLevelIsJournaledAsNotApplied) {
    // The level asked is first limited to the reply's own maximum and then compared with the
    // reply's level. Asking 3 of a light whose maximum is 2 and getting 2 is ok; asking 2 with
    // that maximum and getting 0 is not applied. In the last row a maximum of 0 counts as 1, so
    // the reply's level 2 becomes 1 and matches the 1 asked.
    const struct {
        const char* name;
        int level, max_level;  // the panel before the press
        hal::KeyboardStatus reply;
        const char* journaled;
        const char* word;
    } cases[] = {
        {"another writer's level, asked after ours", 1, 2, status(true, 0, 2), "niveau 2\tnon appliqué : niveau 0 à la place",
         "Éteint"},
        {"another writer's level, sent without confirmation", 0, 2, status(false, 2, 2),
         "niveau 1\tnon appliqué : niveau 2 à la place", "Niveau appliqué (non confirmé)"},
        {"a reading that confirms another level", 0, 1, status(true, 0, 1), "niveau 1\tnon appliqué : niveau 0 à la place",
         "Éteint"},
        {"the level asked, confirmed", 1, 2, status(true, 2, 2), "niveau 2\tok", "Fort"},
        {"the level asked, sent without confirmation", 0, 2, status(false, 1, 2), "niveau 1\tok",
         "Niveau appliqué (non confirmé)"},
        // Above the light's maximum: the write takes it as far as it goes.
        {"a level above the reply's maximum, left at it", 2, 3, status(true, 2, 2), "niveau 3\tok", "Fort"},
        {"two levels asked of a one-level light", 1, 2, status(true, 1, 1), "niveau 2\tok", "Allumé"},
        {"a reply above its own maximum", 0, 2, status(true, 2, 0), "niveau 1\tok", "Allumé"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        show_state(true, c.level, c.max_level);
        // The window is reset for each case but the journal keeps growing, so the test counts the
        // lines from here.
        const std::size_t before = journal().size();
        provider->keyboard.push_back(c.reply);
        UiController::on_backlight_level(*context);
        scheduler.run_pending();
        const auto lines = journal();
        // One press gives exactly one line. The assertion stops the test on a mismatch, so back()
        // is never called on an empty list.
        ASSERT_EQ(lines.size(), before + 1);
        EXPECT_EQ(lines.back(), std::string("utilisateur\trétroéclairage\t") + c.journaled);
        EXPECT_EQ(window->text("backlight_level_text"), c.word);
        // The status depends only on whether the reply is confirmed, not on whether the level
        // asked was reached: a confirmed reply at another level still reads as confirmed.
        EXPECT_EQ(window->text("backlight_status"),
                  fr[c.reply.known ? ui_text::backlight_state_confirmed : ui_text::backlight_command_sent]);
    }
    // A level that was not applied is a journal matter only and must not produce an error line.
    EXPECT_TRUE(error_lines.empty());
}

// The pending texts have replaced the level word by the time the write fails, so the handler has
// to restore the word and caption that go with level 1 of 2. Only the status tells of the failure.
TEST_F(BacklightActions, AFailedWriteGoesBackToTheWordsOfTheLastState) {
    show_state(true, 1, 2);
    provider->keyboard.push_back(hal::unavailable("écriture non appliquée"));
    UiController::on_backlight_level(*context);
    scheduler.run_pending();

    EXPECT_EQ(window->text("backlight_level_text"), "Faible");
    EXPECT_EQ(window->text("backlight_action_text"), "Plus fort");
    EXPECT_EQ(window->text("backlight_status"), "Échec de la commande : ressource non disponible : écriture non appliquée");
    EXPECT_EQ(window->value<int>("backlight_level"), 1);
    EXPECT_TRUE(window->value<bool>("backlight_known"));
    EXPECT_EQ(window->backlight_global(), (BacklightGlobal{.available = true, .known = true, .level = 1, .max_level = 2}));
    // The journal names level 2, the one asked for, although the panel stays at level 1.
    EXPECT_EQ(journal(), (std::vector<std::string>{
                             "utilisateur\trétroéclairage\tniveau 2\téchec : ressource non disponible : écriture non appliquée"}));
    EXPECT_TRUE(error_lines.empty());
}

TEST_F(BacklightActions, ReadOnlyRefusesTheLevelButtonButStillReads) {
    read_only();
    show_state(false, 0, 2);
    UiController::on_backlight_level(*context);
    EXPECT_EQ(window->text("backlight_status"), "Mode lecture seule : modification refusée.");
    // The refusal comes straight from the handler, with no shot armed, and the attempt is still
    // journaled with the level it would have asked for: 1, from level 0 of 2.
    EXPECT_TRUE(scheduler.pending().empty());
    EXPECT_EQ(journal(), (std::vector<std::string>{"utilisateur\trétroéclairage\tniveau 1\tnon appliqué : mode lecture seule"}));

    provider->keyboard.push_back(status(true, 1, 2));
    UiController::on_backlight_refresh(*context);
    EXPECT_EQ(scheduler.pending_delays(), (std::vector<std::chrono::milliseconds>{30ms}));
    scheduler.run_pending();
    // The list covers the whole test, so it also shows that the refused press never reached the
    // provider.
    EXPECT_EQ(provider->calls(), (std::vector<std::string>{"keyboard_read"}));
    EXPECT_EQ(window->text("backlight_status"), fr[ui_text::backlight_state_confirmed]);
    // Reads are not journaled.
    EXPECT_EQ(journal().size(), 1U);
}

// The level asked comes from the window at the moment of the press. The first press has not run
// when the second arrives, so both see level 0 and both ask for 1; the second does not go on to 2.
TEST_F(BacklightActions, TwoQuickPressesWriteTheSameLevelTwice) {
    show_state(true, 0, 2);
    // Two replies are queued because each press makes its own exchange and writes its own journal
    // line.
    provider->keyboard.push_back(status(true, 1, 2));
    provider->keyboard.push_back(status(true, 1, 2));
    UiController::on_backlight_level(*context);
    UiController::on_backlight_level(*context);
    scheduler.run_pending();
    EXPECT_EQ(journal(), (std::vector<std::string>{"utilisateur\trétroéclairage\tniveau 1\tok",
                                                   "utilisateur\trétroéclairage\tniveau 1\tok"}));
}

TEST_F(BacklightActions, NothingIsExchangedOnceTheWindowIsGone) {
    // Two situations are covered: shots armed while the window exists and run after it has gone,
    // then handlers called with no window at all. The first must not reach the provider, the
    // second must not even arm a shot.
    UiController::on_backlight_level(*context);
    UiController::on_backlight_refresh(*context);
    drop_window();
    scheduler.run_pending();
    UiController::on_backlight_level(*context);
    UiController::on_backlight_refresh(*context);
    EXPECT_TRUE(scheduler.pending().empty());
    EXPECT_TRUE(provider->calls().empty());
    EXPECT_TRUE(journal().empty());
}

}  // namespace
}  // namespace mirabex::ui
