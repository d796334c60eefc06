// Which UiTexts entry fills which text property of the window and of its globals.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "texts/ui_text_entries.h"
#include "texts/ui_texts.h"

namespace mirabex::ui {

struct TextBinding {
    std::string_view property;
    std::size_t entry;
};

// The 57 texts of the window's globals, in their property order.
std::span<const TextBinding> ui_texts_global_bindings() noexcept;

// The text properties of the main window that start-up writes once, with their first values.
std::span<const TextBinding> main_window_text_bindings() noexcept;

// The text of one globals property: the entry itself, except the version line, which is
// about_version entry followed by the program version.
std::string ui_texts_global_value(const UiTexts& texts, const TextBinding& binding);

// The three power plan titles of the notification-area menu, in menu order.
inline constexpr std::size_t kPlanLabelEntries[3] = {ui_text::plan_balanced, ui_text::plan_high_performance,
                                                     ui_text::plan_power_saver};

}  // namespace mirabex::ui
