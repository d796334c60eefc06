// The keyboard backlight panel: the level button, the refresh button, and the publication of
// every reading into the panel's properties and the keyboard picture's global.
#include <algorithm>
#include <string>

#include "core/actions/ui_context.h"
#include "core/actions/ui_controller.h"
#include "core/ports/window_values.h"
#include "texts/ui_text_entries.h"

namespace mirabex::ui {
namespace {

// Indexes into the texts for the panel's level label and its button, chosen together so that the
// two agree.
struct LevelWords {
    std::size_t level_text;
    std::size_t action_text;
};

// Level 0 is settled first, whatever the maximum. Above it, an unconfirmed level gets its own
// label, a light with a single level is just on, and otherwise level 1 is low and anything higher
// is high. The button follows the maximum alone: with a maximum of 3, level 2 reads high and still
// offers brighter, while level 3 offers to turn off.
LevelWords level_words(bool known, int max_in_status, int level, int max_level) {
    const bool at_maximum = level >= max_level;
    const std::size_t brighter_or_off = at_maximum ? ui_text::backlight_turn_off : ui_text::backlight_brighter;
    if (level == 0) return {known ? ui_text::backlight_off : ui_text::backlight_ready, ui_text::backlight_turn_on};
    if (!known) return {ui_text::backlight_unconfirmed, brighter_or_off};
    if (max_in_status <= 1) return {ui_text::backlight_on, brighter_or_off};
    return {level == 1 ? ui_text::backlight_low : ui_text::backlight_high, brighter_or_off};
}

// The window's level and maximum as the level rules read them: a level outside 1..255 is 0, a
// maximum outside 2..255 is 1.
int current_level(const MainWindowPort& window) {
    const int level = read_int(window, "backlight_level");
    return level >= 1 && level <= 255 ? level : 0;
}
int current_maximum(const MainWindowPort& window) {
    const int max_level = read_int(window, "backlight_max_level");
    return max_level >= 2 && max_level <= 255 ? max_level : 1;
}

// Changes the two texts and leaves the level and maximum properties alone: a failed write derives
// its words from them afterwards.
void show_pending(MainWindowPort& window, const UiTexts& texts) {
    window.set_property("backlight_level_text", std::string(texts[ui_text::backlight_reading]));
    window.set_property("backlight_status", std::string(texts[ui_text::backlight_detecting]));
}

std::string level_detail(unsigned level) { return "niveau " + std::to_string(level); }

// What a write's reply says of the level asked. The service carries out the writes that wait
// together as one, at the level asked last, and every writer gets that run's reply: a reply at
// another level means the light was left there, not at the level asked. Both are taken as the
// panel shows them, so a level above the light's maximum that comes back at the maximum is the
// write carried out.
JournalOutcome write_outcome(std::uint8_t asked, const hal::KeyboardStatus& reply) {
    // A maximum of 0 counts as 1. With a maximum of 2, asking 3 and getting 2 back compares 2 with
    // 2 and is a success; asking 1 and getting 2 back is journaled as not applied, with level 2
    // instead.
    const int max_level = reply.max_level == 0 ? 1 : reply.max_level;
    const int left = std::min<int>(reply.level, max_level);
    if (left == std::min<int>(asked, max_level)) return JournalOutcome::ok();
    return JournalOutcome::not_applied(level_detail(static_cast<unsigned>(left)) + " à la place");
}

}  // namespace

// Steps up by one and wraps to 0 at the maximum: with a maximum of 2, the levels run 0, 1, 2, 0. A
// level above the maximum also goes to 0. The result fits the byte, because one is added only
// below a maximum of at most 255.
std::uint8_t next_backlight_level(int level, int max_level) noexcept {
    const int current = level >= 1 && level <= 255 ? level : 0;
    const int maximum = max_level >= 2 && max_level <= 255 ? max_level : 1;
    return static_cast<std::uint8_t>(current < maximum ? current + 1 : 0);
}

// Writes the whole panel from one result, so no property of an earlier reading survives beside the
// new ones. The same values go to the picture's global in both branches. An empty `write_error` is
// allowed and drops the line.
void publish_backlight_status(MainWindowPort& window, const UiTexts& texts,
                              const hal::HalResult<hal::KeyboardStatus>& result,
                              const std::function<void(std::string_view)>& write_error) {
    if (!result) {
        std::string line = "rétroéclairage clavier indisponible : " + hal::hal_error_display(result.error()) + "\n";
        if (write_error) write_error(line);
        window.set_property("backlight_available", false);
        window.set_property("backlight_known", false);
        window.set_property("backlight_level", 0);
        // Level 0 of 2 makes next_backlight_level answer 1, so a press after a failed reading asks
        // for the first level.
        window.set_property("backlight_max_level", 2);
        window.set_property("backlight_level_text", std::string(texts[ui_text::backlight_not_available]));
        window.set_property("backlight_action_text", std::string(texts[ui_text::backlight_turn_on]));
        window.set_property("backlight_source", std::string());
        window.set_property("backlight_status", std::string(texts[ui_text::backlight_no_interface]));
        window.set_backlight_global({.available = false, .known = false, .level = 0, .max_level = 2});
        return;
    }
    const hal::KeyboardStatus& status = *result;
    const int max_level = status.max_level == 0 ? 1 : status.max_level;
    // The level is capped before it is shown: a status of 3 with a maximum of 2 is published as 2.
    const int level = std::min<int>(status.level, max_level);
    const LevelWords words = level_words(status.known, status.max_level, level, max_level);
    std::size_t status_text = ui_text::backlight_state_confirmed;
    // Without confirmation, a level above 0 is presented as a command that was sent, and level 0
    // as a state that can't be read.
    if (!status.known) status_text = level > 0 ? ui_text::backlight_command_sent : ui_text::backlight_state_unreadable;

    window.set_property("backlight_available", true);
    window.set_property("backlight_known", status.known);
    window.set_property("backlight_level", level);
    window.set_property("backlight_max_level", max_level);
    window.set_property("backlight_level_text", std::string(texts[words.level_text]));
    window.set_property("backlight_action_text", std::string(texts[words.action_text]));
    window.set_property("backlight_source", std::string(hal::keyboard_source_label(status.source)));
    window.set_property("backlight_status", std::string(texts[status_text]));
    window.set_backlight_global({.available = true, .known = status.known, .level = level, .max_level = max_level});
}

// A failed write brings no new status, so the words are rebuilt from the level and maximum already
// in the window. This replaces the pending text left by show_pending; the level, the availability
// and the picture's global stay as they were.
void publish_backlight_write_result(MainWindowPort& window, const UiTexts& texts, const hal::HalError& error) {
    const bool known = read_bool(window, "backlight_known");
    const int max_level = current_maximum(window);
    const int level = std::min(current_level(window), max_level);
    // The maximum the properties hold stands for the status's own: 1 reads as a one-level light.
    const LevelWords words = level_words(known, max_level, level, max_level);
    window.set_property("backlight_level_text", std::string(texts[words.level_text]));
    window.set_property("backlight_action_text", std::string(texts[words.action_text]));
    window.set_property("backlight_status",
                        fill_template("{} {}", texts[ui_text::backlight_command_failed], hal::hal_error_display(error)));
}

namespace UiController {

void on_backlight_level(const UiContext& context) {
    const auto window = context.window.lock();
    if (!window) return;
    // Worked out before the read-only test, because the refusal is journaled with the level that
    // was asked.
    const std::uint8_t next = next_backlight_level(read_int(*window, "backlight_level"),
                                                   read_int(*window, "backlight_max_level"));
    if (context.read_only) {
        window->set_property("backlight_status", std::string((*context.texts)[ui_text::read_only_refused]));
        context.record(journal_action::kBacklight, level_detail(next),
                       JournalOutcome::not_applied(std::string(kReadOnlyReason)));
        return;
    }
    show_pending(*window, *context.texts);
    // The callback holds the context, so it outlives the delay, and carries the level chosen at
    // the press instead of reading the properties again.
    context.scheduler->single_shot(kBacklightWriteDelay, [held = context.shared_from_this(), next] {
        apply_backlight_level(*held, next);
    });
}

// Nothing is written once the window is gone. The write's own reply serves twice: it refreshes the
// panel without a second reading, and it is compared with the level asked for the journal.
void apply_backlight_level(const UiContext& context, std::uint8_t level) {
    const auto window = context.window.lock();
    if (!window) return;
    const auto written = context.machine.provider->write_keyboard_backlight(level);
    if (written) {
        publish_backlight_status(*window, *context.texts, written, context.write_error);
        context.record(journal_action::kBacklight, level_detail(level), write_outcome(level, *written));
        return;
    }
    publish_backlight_write_result(*window, *context.texts, written.error());
    context.record(journal_action::kBacklight, level_detail(level),
                   JournalOutcome::failed(hal::hal_error_display(written.error())));
}

void on_backlight_refresh(const UiContext& context) { show_backlight_pending(context); }

// The pending texts go in before the reading is scheduled and stay until read_backlight_state
// overwrites them, whether it succeeds or fails.
void show_backlight_pending(const UiContext& context) {
    const auto window = context.window.lock();
    if (!window) return;
    show_pending(*window, *context.texts);
    context.scheduler->single_shot(kBacklightReadDelay, [held = context.shared_from_this()] {
        read_backlight_state(*held);
    });
}

void read_backlight_state(const UiContext& context) {
    // Locked again, since the window may have closed during the delay.
    const auto window = context.window.lock();
    if (!window) return;
    publish_backlight_status(*window, *context.texts, context.machine.provider->read_keyboard_backlight(),
                             context.write_error);
}

}  // namespace UiController

}  // namespace mirabex::ui
