// Expected rows written once for both languages: a text is a UiTexts entry (with an optional
// literal after it) or a literal that both languages share.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "health/diagnostic_row.h"
#include "texts/ui_texts.h"

namespace mirabex::ui::expected {

struct Text {
    Text(const char* literal) : literal(literal) {}
    Text(std::string literal) : literal(std::move(literal)) {}
    Text(std::size_t entry, std::string suffix) : entry(entry), has_entry(true), literal(std::move(suffix)) {}

    std::string in(const UiTexts& texts) const {
        return has_entry ? std::string(texts[entry]) + literal : literal;
    }

    std::size_t entry = 0;
    bool has_entry = false;
    std::string literal;
};

// UiTexts entry `entry`, then `suffix`.
inline Text T(std::size_t entry, std::string suffix = {}) { return Text(entry, std::move(suffix)); }

struct Row {
    Text label;
    Text value;
    std::string source;
};

inline std::vector<DiagnosticRow> rows_in(const UiTexts& texts, const std::vector<Row>& rows) {
    std::vector<DiagnosticRow> out;
    for (const Row& row : rows) out.push_back({row.label.in(texts), row.value.in(texts), row.source});
    return out;
}

// The rows in both languages.
template <class Build>
void expect_rows(Build build, const std::vector<Row>& rows) {
    for (const UiTexts* texts : {&UiTexts::french(), &UiTexts::english()}) {
        SCOPED_TRACE(texts->is_english() ? "English" : "French");
        EXPECT_EQ(build(*texts), rows_in(*texts, rows));
    }
}

}  // namespace mirabex::ui::expected
