// What the test launcher shows in place of a machine: the values the application core would
// publish at start-up on a ThinkPad X1 Nano, in the selected language.
#pragma once

namespace mirabex::ui {
class UiTexts;
}

namespace mirabex::ui::qt {

class MainWindow;

enum class FixtureData {
    // A plain machine: two memory modules, one graphics adapter, one disk, a few events.
    machine,
    // The same machine at its most crowded: a long commercial name, many hardware rows with long
    // values, long result lines, fifteen events and a long note: what must scroll into view.
    crowded,
};

// Writes the identity, the System page texts, the hardware rows and the sections of pages 1, 7
// and 8, and handlers for the System page's two buttons that answer with their success texts.
void fill_fixture_values(MainWindow& window, const UiTexts& texts, FixtureData data);

}  // namespace mirabex::ui::qt
