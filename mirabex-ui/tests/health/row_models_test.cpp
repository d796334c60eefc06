/*
 * Checks how diagnostic rows and sections become display models: each row goes from label, value,
 * source to label, source, value, and each section puts its text ahead of its converted rows.
 */
#include "health/row_models.h"

#include <gtest/gtest.h>

#include <array>

using namespace mirabex::ui;

namespace {

TEST(RowModels, DiagnosticRowsKeepOrderAndFields) {
    const std::vector<DiagnosticRow> rows = {{"Processeur", "Core i7", "Win32_Processor"}, {"Donnée", "non", ""}};
    EXPECT_EQ(make_hardware_rows_model(rows),
              (std::vector<DiagnosticRowItem>{{"Processeur", "Win32_Processor", "Core i7"}, {"Donnée", "", "non"}}));
    EXPECT_TRUE(make_hardware_rows_model({}).empty());
}

TEST(RowModels, TwelvePageSectionsInPageOrder) {
    // Value-initialised, so the ten sections left unset are empty and must still produce an entry,
    // keeping model index and page index equal.
    std::array<DiagnosticSection, 12> sections{};
    sections[1] = {{{"Version BIOS", "N2TET79W", "SMBIOS"}}, "BIOS à jour"};
    sections[11] = {{{"Processeur", "x", "Win32_Processor"}, {"Barrette", "y", ""}}, ""};
    const auto model = make_page_sections_model(sections);
    ASSERT_EQ(model.size(), 12U);
    EXPECT_EQ(model[1], (PageSection{"BIOS à jour", {{"Version BIOS", "SMBIOS", "N2TET79W"}}}));
    EXPECT_EQ(model[11].rows.size(), 2U);
    for (std::size_t page : {0U, 2U, 9U, 10U}) EXPECT_EQ(model[page], PageSection{}) << page;
}

}  // namespace
