// The undervolt block of the Diagnostics page: the stepper, Apply, the confirmation and its
// cancel. The library refuses every register write, so a confirmed offset always ends in
// its refusal; each confirmed attempt is journaled all the same, as the page promises.
#include <algorithm>
#include <string>
#include <thread>

#include "core/actions/ui_context.h"
#include "core/actions/ui_controller.h"
#include "core/ports/window_values.h"
#include "mirabex/hal/msr.h"
#include "texts/ui_text_entries.h"

namespace mirabex::ui {
namespace {

constexpr std::uint32_t kVoltageOffsetRegister = 0x150;
// The stepper's floor; with the ceiling of 0 used beside it, no step leaves a positive offset in
// the window.
constexpr int kLowestOffsetMv = -100;

std::string offset_detail(int offset_mv) { return std::to_string(offset_mv) + " mV"; }

}  // namespace

hal::HalResult<Unit> apply_undervolt_offset(std::int32_t offset_mv) {
    // Encoded once, before the loop, so an offset that cannot be encoded fails with no register
    // write attempted.
    const auto word = hal::encode_voltage_offset(0, offset_mv);
    if (!word) return fail(word.error());
    const unsigned reported = std::thread::hardware_concurrency();
    // The standard library may answer 0 when the count is unknown; processor 0 is then still
    // tried, since an empty loop would report success without writing anything.
    const std::uint32_t cores = reported == 0 ? 1 : reported;
    for (std::uint32_t core = 0; core < cores; ++core) {
        const auto written = hal::write_msr(core, kVoltageOffsetRegister, *word);
        if (!written) return fail(written.error());
    }
    return Unit{};
}

namespace UiController {

void on_undervolt_step(const UiContext& context, int delta_mv) {
    const auto window = context.window.lock();
    if (!window) return;
    // Added in 64 bits so that a large delta cannot overflow before the clamp. From -95 a step of
    // -10 gives -105, stored as -100; from -5 a step of 10 gives 5, stored as 0.
    const long long wanted = static_cast<long long>(read_int(*window, "undervolt_offset_mv")) + delta_mv;
    const int offset = static_cast<int>(std::clamp<long long>(wanted, kLowestOffsetMv, 0));
    window->set_property("undervolt_offset_mv", offset);
    // A status left by an earlier attempt spoke of the previous offset.
    window->set_property("undervolt_status", std::string());
}

// Only brings up the confirmation: no register write is attempted before on_undervolt_confirm.
void on_undervolt_apply(const UiContext& context) {
    if (auto window = context.window.lock()) window->set_property("undervolt_confirm_visible", true);
}

void on_undervolt_cancel(const UiContext& context) {
    if (auto window = context.window.lock()) window->set_property("undervolt_confirm_visible", false);
}

void on_undervolt_confirm(const UiContext& context) {
    const auto window = context.window.lock();
    if (!window) return;
    const UiTexts& texts = *context.texts;
    // Hidden before the outcome is known, so every return below leaves the confirmation closed.
    window->set_property("undervolt_confirm_visible", false);
    const int offset = read_int(*window, "undervolt_offset_mv");
    // Tested before the write switch, so in read-only mode a confirmation is journaled as not
    // applied whatever that switch says.
    if (context.read_only) {
        window->set_property("undervolt_status", std::string(texts[ui_text::read_only_refused]));
        context.record(journal_action::kUndervolt, offset_detail(offset),
                       JournalOutcome::not_applied(std::string(kReadOnlyReason)));
        return;
    }
    if (!read_bool(*window, "undervolt_write_enabled")) {
        window->set_property("undervolt_status", std::string(texts[ui_text::undervolt_note]));
        return;
    }
    const auto applied = apply_undervolt_offset(offset);
    if (applied) {
        window->set_property("undervolt_status", std::string(texts[ui_text::undervolt_applied]));
        context.record(journal_action::kUndervolt, offset_detail(offset), JournalOutcome::ok());
        return;
    }
    const std::string error = hal::hal_error_display(applied.error());
    window->set_property("undervolt_status", std::string(texts[ui_text::undervolt_failed_prefix]) + error);
    context.record(journal_action::kUndervolt, offset_detail(offset), JournalOutcome::failed(error));
}

}  // namespace UiController

}  // namespace mirabex::ui
