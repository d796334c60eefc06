// The interface texts of mirabex-ui: one table in French, one in English, same numbering.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace mirabex::ui {

inline constexpr std::size_t kUiTextCount = 210;

// Entry numbers are part of the contract between the interface and the logic: code cites a
// text by its number, named in texts/ui_text_entries.h, never by key or by content.
class UiTexts {
public:
    // The table of the chosen language; both live for the whole program.
    static const UiTexts& select(bool english) noexcept;
    static const UiTexts& french() noexcept;
    static const UiTexts& english() noexcept;

    // Entry 0..209; an entry outside the table is a programming error and aborts.
    std::string_view operator[](std::size_t entry) const noexcept;
    std::size_t size() const noexcept { return entries_->size(); }
    bool is_english() const noexcept { return english_; }

private:
    UiTexts(const std::array<std::string_view, kUiTextCount>* entries, bool english) noexcept
        : entries_(entries), english_(english) {}
    const std::array<std::string_view, kUiTextCount>* entries_;
    bool english_;
};

// Replaces every "{}" of the template with the value. The value is inserted as is: a "{}"
// inside it is not a place and stays.
std::string fill_template(std::string_view text, std::string_view value);

// The only two-place template: the first "{}" takes the first value, then the first remaining
// "{}" of the template (never one brought in by the first value) takes the second.
std::string fill_template(std::string_view text, std::string_view first, std::string_view second);

// The program version shown by the footer, the sidebar and the About page.
inline constexpr std::string_view kProgramVersion = "0.1.0";

}  // namespace mirabex::ui
