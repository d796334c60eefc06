/*
 * Checks the French and English text tables, the filling of their templates, and the window
 * properties and navigation entries drawn from them. A text is known by its index, the same in
 * both tables, and a binding pairs a property name with such an index. Inserting or moving an
 * entry therefore shifts the numbers used here and in the bindings.
 */
#include "texts/ui_texts.h"
#include "window/shell_texts.h"
#include "window/ui_records.h"

#include <gtest/gtest.h>

#include <set>
#include <span>
#include <string>

using namespace mirabex::ui;

namespace {

TEST(UiTexts, BothTablesHaveEveryEntryAndShareTheLanguageFreeOnes) {
    const UiTexts& fr = UiTexts::french();
    const UiTexts& en = UiTexts::english();
    // Fatal, so that the loop below never indexes past the end of a shorter table.
    ASSERT_EQ(fr.size(), 210U);
    ASSERT_EQ(en.size(), 210U);
    for (std::size_t i = 0; i < 210; ++i) {
        EXPECT_FALSE(fr[i].empty()) << i;
        EXPECT_FALSE(en[i].empty()) << i;
    }
    EXPECT_EQ(fr[0], "Mirabex");
    EXPECT_EQ(en[0], "Mirabex");
    // Entries 3 and 57 hold the same text within each language, so changing one means changing the
    // other.
    EXPECT_EQ(fr[3], fr[57]);
    EXPECT_EQ(en[3], en[57]);
    EXPECT_EQ(fr[126], "Échec : ");  // the trailing space is part of the text
    EXPECT_EQ(fr[56], en[56]);
    // Addresses are compared: select must return the shared table itself, not an equal copy.
    EXPECT_EQ(&UiTexts::select(true), &en);
    EXPECT_EQ(&UiTexts::select(false), &fr);
}

TEST(UiTexts, StoredExactlyWithTheirOwnCharacters) {
    struct Case {
        std::size_t entry;
        std::string_view french;
        std::string_view english;
    };
    // The samples include punctuation that is easily altered by mistake: entry 122 ends with a
    // single ellipsis character in French but three dots in English, and entry 113 uses guillemets
    // in one and curly quotes in the other.
    const Case cases[] = {
        {27, "LECTURE SEULE · CLAVIER", "READ-ONLY · KEYBOARD"},
        {32, "Valeurs lues sur cette machine. « non disponible » signifie que la lecture a échoué.",
         "Values read from this machine. not available means the reading failed."},
        {113, "La puissance est lue dans BatteryState. Sur secteur sans décharge, Windows ne fournit pas de mesure : la "
              "carte indique alors « non disponible ».",
         "Power is read from BatteryState. When plugged in without discharging, Windows provides no measurement: the "
         "card then shows “not available”."},
        {122, "Appliquer…", "Apply..."},
        {186, "Clé HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run, accessible sans administrateur.",
         "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run key, writable without administrator rights."},
        {197, "Réinitialisation terminée : {} action(s) appliquée(s), {} ignorée(s).",
         "Reset complete: {} action(s) applied, {} skipped."},
        {209, "Mirabex : profil non appliqué", "Mirabex: power profile not applied"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UiTexts::french()[c.entry], c.french) << c.entry;
        EXPECT_EQ(UiTexts::english()[c.entry], c.english) << c.entry;
    }
    EXPECT_NE(UiTexts::french()[3].find("sans aucune garantie"), std::string_view::npos);
    EXPECT_NE(UiTexts::english()[3].find("without any warranty"), std::string_view::npos);
}

TEST(FillTemplate, ReplacesOnlyTheTemplatesOwnPlaces) {
    EXPECT_EQ(fill_template("CSV enregistré : {}", "C:\\exports\\thermique1.csv"),
              "CSV enregistré : C:\\exports\\thermique1.csv");
    // A single value fills every place, whereas two values are used in order, as the next template
    // with 3 and 1 shows.
    EXPECT_EQ(fill_template("{} et {}", "x"), "x et x");
    EXPECT_EQ(fill_template("sans place", "x"), "sans place");
    // A value holding "{}" is inserted as is and not scanned again.
    EXPECT_EQ(fill_template("Copie impossible : {}", "{} {}"), "Copie impossible : {} {}");
    EXPECT_EQ(fill_template(UiTexts::english()[197], "3", "1"), "Reset complete: 3 action(s) applied, 1 skipped.");
    // The first value is itself "{}". Scanning resumes after it, so "b" goes to the template's
    // second place; a rescan would have put it in the first.
    EXPECT_EQ(fill_template("{} puis {}", "{}", "b"), "{} puis b");
    // A value with no place left for it is dropped.
    EXPECT_EQ(fill_template("{} seul", "a", "b"), "a seul");
}

TEST(ShellTexts, GlobalsAndWindowTextsComeFromTheirEntries) {
    const auto globals = ui_texts_global_bindings();
    ASSERT_EQ(globals.size(), 57U);
    std::set<std::string_view> names;
    for (const TextBinding& b : globals) names.insert(b.property);
    // A set drops duplicates, so 57 names for 57 bindings means that no property is bound twice.
    EXPECT_EQ(names.size(), 57U);

    // Looked up by name, so that a renamed or dropped property fails instead of skipping its check.
    const auto binding = [](std::span<const TextBinding> bindings, std::string_view property) -> const TextBinding* {
        for (const TextBinding& b : bindings)
            if (b.property == property) return &b;
        return nullptr;
    };
    const UiTexts& en = UiTexts::english();
    const UiTexts& fr = UiTexts::french();
    const TextBinding* version = binding(globals, "about_version");
    const TextBinding* soon = binding(globals, "soon_text");
    const TextBinding* checkbox = binding(globals, "notice_checkbox_label");
    // These checks are fatal because the pointers are dereferenced just below.
    ASSERT_NE(version, nullptr);
    ASSERT_NE(soon, nullptr);
    ASSERT_NE(checkbox, nullptr);
    EXPECT_EQ(ui_texts_global_value(en, *version), "Version 0.1.0");
    EXPECT_EQ(ui_texts_global_value(fr, *version), "Version 0.1.0");
    EXPECT_EQ(ui_texts_global_value(fr, *soon), "bientôt");
    EXPECT_EQ(ui_texts_global_value(en, *checkbox), "I understand");

    const TextBinding* status = binding(main_window_text_bindings(), "compatibility_status");
    ASSERT_NE(status, nullptr);
    // The binding supplies only the index; the table it is applied to decides the language.
    EXPECT_EQ(fr[status->entry], "Détection des interfaces en cours…");
}

TEST(NavItems, TwelveEnabledEntriesInPageOrder) {
    const auto fr = make_nav_items(UiTexts::french());
    const auto en = make_nav_items(UiTexts::english());
    // Fatal, since front() and back() on an empty list would be undefined.
    ASSERT_EQ(fr.size(), 12U);
    ASSERT_EQ(en.size(), 12U);
    EXPECT_EQ(fr.front().label, "Système");
    EXPECT_EQ(fr[9].label, "À propos");
    // Index 6 matches nav_entry_6, which the backlight tests click to open the devices page.
    EXPECT_EQ(en[6].label, "Devices");
    EXPECT_EQ(en.back().label, "Diagnostics");
    for (const auto& item : fr) EXPECT_TRUE(item.enabled);
}

}  // namespace
