// The backlight card as the application core drives it: a click becomes the core's pending
// texts, then, after the core's delay, a read or a write of a scripted backlight whose answer
// the card shows (word, caption, enabled flag, status, colours, interface line) and the keys
// follow. Read-only mode refuses a level change without writing.
#include <QColor>
#include <QFile>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "support/colours.h"
#include "support/core_wired_window.h"

using namespace mirabex::ui;
using mirabex::hal::KeyboardSource;
using mirabex::hal::KeyboardStatus;
using Clock = std::chrono::steady_clock;
using mirabex::ui::testing::border_colour;
using mirabex::ui::testing::colour;
using mirabex::ui::testing::kWhite1c;
using mirabex::ui::testing::kWhite26;

namespace {

// Answers the backlight from a queue, logs each call with what the card showed at that moment,
// and has nothing else to offer.
class ScriptedBacklight final : public mirabex::hal::HardwareProvider {
public:
    struct Call {
        std::string what;  // "read" or "write N"
        Clock::time_point at;
        std::string word_shown, status_shown;
    };

    std::deque<mirabex::hal::HalResult<KeyboardStatus>> answers;
    std::vector<Call> calls;
    // What the card shows, read when a call comes in.
    std::function<std::pair<std::string, std::string>()> look;

    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const Call& call : calls) out.push_back(call.what);
        return out;
    }

    mirabex::hal::HalResult<mirabex::hal::MemoryStatus> read_memory_status() override { return mirabex::fail(none()); }
    mirabex::hal::HalResult<mirabex::hal::SystemTimes> read_system_times() override { return mirabex::fail(none()); }
    mirabex::hal::HalResult<std::vector<mirabex::hal::CoreCounters>> read_per_core_counters() override { return mirabex::fail(none()); }
    mirabex::hal::HalResult<double> read_gpu_utilization() override { return mirabex::fail(none()); }
    mirabex::hal::HalResult<mirabex::hal::BatteryState> read_battery_state() override { return mirabex::fail(none()); }
    mirabex::hal::HalResult<mirabex::hal::PowerStatus> read_power_status() override { return mirabex::fail(none()); }
    mirabex::hal::HalResult<mirabex::hal::SystemReport> collect_system_report() override { return mirabex::fail(none()); }
    mirabex::hal::HalResult<KeyboardStatus> read_keyboard_backlight() override { return next("read"); }
    mirabex::hal::HalResult<KeyboardStatus> write_keyboard_backlight(std::uint8_t level) override {
        return next("write " + std::to_string(level));
    }

private:
    static mirabex::hal::HalError none() { return mirabex::hal::HalError::unavailable("non scripté"); }

    mirabex::hal::HalResult<KeyboardStatus> next(std::string what) {
        Call call{std::move(what), Clock::now(), {}, {}};
        if (look) std::tie(call.word_shown, call.status_shown) = look();
        calls.push_back(std::move(call));
        if (answers.empty()) return mirabex::fail(none());
        auto answer = std::move(answers.front());
        answers.pop_front();
        return answer;
    }
};

KeyboardStatus status(bool known, std::uint8_t level, std::uint8_t max_level,
                      KeyboardSource source = KeyboardSource::Hid) {
    return {.known = known, .source = source, .level = level, .max_level = max_level};
}

mirabex::hal::HalResult<KeyboardStatus> answer(KeyboardStatus value) { return value; }
mirabex::hal::HalResult<KeyboardStatus> failure(mirabex::hal::HalError error) { return mirabex::fail(std::move(error)); }


// The card's colours in its three looks, and the first key's fill for the keys' state.
enum class Look { unavailable, neutral, lit };
enum class Keys { unavailable, off, lit, maximum };

class BacklightThroughCoreTest : public mirabex::ui::testing::CoreWiredWindow {
protected:
    void open_with(bool english = false, bool read_only = false) {
        provider = std::make_shared<ScriptedBacklight>();
        provider->look = [this] {
            return std::pair{text_of("backlight_state_word"), text_of("backlight_status")};
        };
        open(provider, english, read_only);
        texts = &UiTexts::select(english);
    }

    std::string t(std::size_t entry) const { return std::string((*texts)[entry]); }

    // Clicks `button` and waits for the backlight call it leads to; the call must come no
    // sooner than `delay` after the click, with the pending texts already on the card.
    void press_and_wait(const char* button, std::chrono::milliseconds delay) {
        const std::size_t before = provider->calls.size();
        const auto clicked = Clock::now();
        click(button);
        ASSERT_TRUE(wait_until([&] { return provider->calls.size() > before; })) << "no backlight call after " << button;
        const ScriptedBacklight::Call& call = provider->calls.back();
        EXPECT_GE(call.at - clicked, delay - std::chrono::milliseconds(1)) << call.what;
        EXPECT_EQ(call.word_shown, t(139)) << "pending word while " << call.what << " runs";
        EXPECT_EQ(call.status_shown, t(150)) << "pending status while " << call.what << " runs";
    }

    void expect_card(Look look, const std::string& word, const std::string& action, bool level_enabled,
                     const std::string& status, const std::string& source) const {
        EXPECT_EQ(text_of("backlight_state_word"), word);
        EXPECT_EQ(text_of("backlight_level_button"), action);
        EXPECT_EQ(part("backlight_level_button")->isEnabled(), level_enabled);
        EXPECT_TRUE(part("backlight_refresh_button")->isEnabled());
        EXPECT_EQ(text_of("backlight_status"), status);
        QQuickItem* line = part("backlight_interface_line");
        EXPECT_EQ(line->opacity() > 0, !source.empty());
        if (!source.empty()) {
            EXPECT_EQ(text_of("backlight_interface_line"), "Interface · " + source);
        }

        const QColor bright("#ece7e5");
        const QColor muted("#9a8d8a");
        const bool lit = look == Look::lit;
        EXPECT_EQ(border_colour(part("backlight_panel")).rgba(), lit ? QColor("#4a3a18").rgba() : kWhite26.rgba());
        EXPECT_EQ(colour(part("backlight_pill")).rgba(), lit ? QColor("#2b2212").rgba() : kWhite1c.rgba());
        EXPECT_EQ(border_colour(part("backlight_pill")).rgba(), lit ? QColor("#6b5424").rgba() : kWhite26.rgba());
        const QColor word_colour = lit ? QColor("#ffb020") : look == Look::neutral ? bright : muted;
        EXPECT_EQ(colour(part("backlight_state_word")).rgba(), word_colour.rgba());
        EXPECT_EQ(colour(part("backlight_status")).rgba(), (look == Look::unavailable ? muted : bright).rgba());
    }

    void expect_keys(Keys keys) const {
        QQuickItem* key = part("key_cap");
        const QColor fills[] = {kWhite1c, kWhite1c, QColor("#3a2c14"), QColor("#ffb020")};
        const QColor captions[] = {QColor("#655856"), QColor("#9a8d8a"), QColor("#ffd98a"), QColor("#1b1204")};
        EXPECT_EQ(colour(key).rgba(), fills[static_cast<int>(keys)].rgba());
        EXPECT_EQ(colour(find_in(key, QStringLiteral("key_caption"))).rgba(), captions[static_cast<int>(keys)].rgba());
        const bool warm = keys == Keys::lit || keys == Keys::maximum;
        EXPECT_EQ(border_colour(part("keyboard_picture")).rgba(), warm ? QColor("#5a4520").rgba() : kWhite26.rgba());
    }

    std::shared_ptr<ScriptedBacklight> provider;
    const UiTexts* texts = &UiTexts::french();
};

// Every reading the core can publish, the first on opening the page and the others on
// Refresh, in both languages.
TEST_F(BacklightThroughCoreTest, ReadsShowTheSituationsTheCorePublishes) {
    for (const bool english : {false, true}) {
        SCOPED_TRACE(english ? "en" : "fr");
        open_with(english);
        const struct {
            const char* name;
            mirabex::hal::HalResult<KeyboardStatus> read;
            Look look;
            std::size_t word, action;
            bool enabled;
            std::size_t status;
            std::string source;
            Keys keys;
        } cases[] = {
            {"no interface", failure(mirabex::hal::HalError::unavailable("aucune LED")), Look::unavailable, 140, 141,
             false, 149, "", Keys::unavailable},
            {"read back, off", answer(status(true, 0, 2)), Look::neutral, 133, 141, true, 146, "HID standard", Keys::off},
            {"read back, low", answer(status(true, 1, 2, KeyboardSource::ThinkpadPm)), Look::lit, 134, 142, true, 146,
             "ThinkPad PM", Keys::lit},
            {"read back, high", answer(status(true, 2, 2, KeyboardSource::LenovoWmi)), Look::lit, 135, 143, true, 146,
             "Lenovo WMI", Keys::maximum},
            {"read back, a single level on", answer(status(true, 1, 1, KeyboardSource::Framework)), Look::lit, 136, 143,
             true, 146, "Framework", Keys::maximum},
            {"level reported above the maximum", answer(status(true, 7, 2)), Look::lit, 135, 143, true, 146,
             "HID standard", Keys::maximum},
            {"not readable", answer(status(false, 0, 2)), Look::neutral, 137, 141, true, 148, "HID standard", Keys::off},
            {"no interface again", failure(mirabex::hal::HalError::denied("LED protégée")), Look::unavailable, 140, 141,
             false, 149, "", Keys::unavailable},
        };
        bool first = true;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            provider->answers.push_back(c.read);
            if (first) {
                // Selecting the page starts the read: the pending texts come at once, and the
                // read no sooner than its delay after them (however late the loop gets to it).
                const auto clicked = Clock::now();
                click("nav_entry_6");
                ASSERT_TRUE(wait_until([&] { return !provider->calls.empty(); }));
                ASSERT_NE(part("devices_page"), nullptr);
                const auto& call = provider->calls.back();
                EXPECT_GE(call.at - clicked, kBacklightReadDelay - std::chrono::milliseconds(1));
                EXPECT_EQ(call.word_shown, t(139));
                EXPECT_EQ(call.status_shown, t(150));
                first = false;
            } else {
                press_and_wait("backlight_refresh_button", kBacklightReadDelay);
            }
            EXPECT_EQ(provider->calls.back().what, "read");
            expect_card(c.look, t(c.word), t(c.action), c.enabled, t(c.status), c.source);
            expect_keys(c.keys);
        }
        EXPECT_EQ(provider->calls.size(), std::size(cases));
        // A failed read is told on the standard error stream, once per failure.
        ASSERT_EQ(error_lines.size(), 2U);
        EXPECT_EQ(error_lines[0], "rétroéclairage clavier indisponible : ressource non disponible : aucune LED\n");
        EXPECT_TRUE(journal().empty()) << "reading is not an action";
        TearDown();
        error_lines.clear();
    }
}

// The level button cycles off, low, high, off through writes, on an interface that confirms
// and then on one that cannot; a refused write leaves the state as it was.
TEST_F(BacklightThroughCoreTest, LevelButtonWritesTheNextLevelAndShowsWhatCameBack) {
    open_with();
    provider->answers.push_back(answer(status(true, 0, 2)));
    open_devices_page();
    ASSERT_TRUE(wait_until([&] { return provider->calls.size() == 1; }));
    expect_card(Look::neutral, t(133), t(141), true, t(146), "HID standard");

    const struct {
        const char* name;
        const char* button;
        mirabex::hal::HalResult<KeyboardStatus> answer;
        std::string call;
        Look look;
        std::size_t word, action, status;
        Keys keys;
    } steps[] = {
        {"turned on", "backlight_level_button", answer(status(true, 1, 2)), "write 1", Look::lit, 134, 142, 146, Keys::lit},
        {"brighter", "backlight_level_button", answer(status(true, 2, 2)), "write 2", Look::lit, 135, 143, 146,
         Keys::maximum},
        {"turned off", "backlight_level_button", answer(status(true, 0, 2)), "write 0", Look::neutral, 133, 141, 146,
         Keys::off},
        {"an interface that cannot read", "backlight_refresh_button", answer(status(false, 0, 2)), "read", Look::neutral,
         137, 141, 148, Keys::off},
        {"applied, unconfirmed", "backlight_level_button", answer(status(false, 1, 2)), "write 1", Look::lit, 138, 142,
         147, Keys::lit},
        {"applied at the maximum, unconfirmed", "backlight_level_button", answer(status(false, 2, 2)), "write 2",
         Look::lit, 138, 143, 147, Keys::maximum},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        provider->answers.push_back(s.answer);
        const bool write = std::string(s.button) == "backlight_level_button";
        press_and_wait(s.button, write ? kBacklightWriteDelay : kBacklightReadDelay);
        EXPECT_EQ(provider->calls.back().what, s.call);
        expect_card(s.look, t(s.word), t(s.action), true, t(s.status), "HID standard");
        expect_keys(s.keys);
    }

    // A refused write: the words of the state as it stands, the error as the library gave it,
    // and the keys as they were.
    provider->answers.push_back(failure(mirabex::hal::HalError::denied("écriture refusée sur la LED <kbd>")));
    press_and_wait("backlight_level_button", kBacklightWriteDelay);
    EXPECT_EQ(provider->calls.back().what, "write 0");
    expect_card(Look::lit, t(138), t(143), true, t(151) + " accès refusé : écriture refusée sur la LED <kbd>",
                "HID standard");
    EXPECT_EQ(part("backlight_status")->property("textFormat").toInt(), 0) << "Text.PlainText";
    expect_keys(Keys::maximum);

    // The next press asks for the same next level again.
    provider->answers.push_back(answer(status(true, 0, 2)));
    press_and_wait("backlight_level_button", kBacklightWriteDelay);
    EXPECT_EQ(provider->calls.back().what, "write 0");
    expect_card(Look::neutral, t(133), t(141), true, t(146), "HID standard");

    EXPECT_EQ(journal(), (std::vector<std::string>{
                             "utilisateur\trétroéclairage\tniveau 1\tok",
                             "utilisateur\trétroéclairage\tniveau 2\tok",
                             "utilisateur\trétroéclairage\tniveau 0\tok",
                             "utilisateur\trétroéclairage\tniveau 1\tok",
                             "utilisateur\trétroéclairage\tniveau 2\tok",
                             "utilisateur\trétroéclairage\tniveau 0\téchec : accès refusé : écriture refusée sur la LED <kbd>",
                             "utilisateur\trétroéclairage\tniveau 0\tok",
                         }));
}

// Read-only mode: the refusal is on the card at once, journaled, and nothing is written, while
// Refresh still reads.
TEST_F(BacklightThroughCoreTest, ReadOnlyModeRefusesTheLevelWithoutWriting) {
    for (const bool english : {false, true}) {
        SCOPED_TRACE(english ? "en" : "fr");
        open_with(english, true);
        provider->answers.push_back(answer(status(true, 1, 2, KeyboardSource::ThinkpadPm)));
        open_devices_page();
        ASSERT_TRUE(wait_until([&] { return provider->calls.size() == 1; }));
        expect_card(Look::lit, t(134), t(142), true, t(146), "ThinkPad PM");

        click("backlight_level_button");
        EXPECT_EQ(text_of("backlight_status"), t(193)) << "set by the click's handler";
        // A shot on the core's own scheduler, armed after the click and due after a write's
        // delay: a write the click had armed would have run before it.
        bool witness = false;
        scheduler.single_shot(2 * kBacklightWriteDelay, [&witness] { witness = true; });
        ASSERT_TRUE(wait_until([&] { return witness; }));
        EXPECT_EQ(provider->names(), std::vector<std::string>{"read"});
        expect_card(Look::lit, t(134), t(142), true, t(193), "ThinkPad PM");
        expect_keys(Keys::lit);
        EXPECT_EQ(journal(),
                  std::vector<std::string>{"utilisateur\trétroéclairage\tniveau 2\tnon appliqué : mode lecture seule"});

        provider->answers.push_back(answer(status(true, 2, 2, KeyboardSource::ThinkpadPm)));
        press_and_wait("backlight_refresh_button", kBacklightReadDelay);
        EXPECT_EQ(provider->names(), (std::vector<std::string>{"read", "read"}));
        expect_card(Look::lit, t(135), t(143), true, t(146), "ThinkPad PM");
        TearDown();
        QFile::remove(home.path() + "/Mirabex/journal.log");
    }
}

}  // namespace
