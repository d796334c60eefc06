// What the test launcher shows on the Diagnostics, Settings and About pages in place of a
// machine: the values the application core would publish, and handlers that answer the pages'
// buttons the way the core does, without touching the machine.
#pragma once

namespace mirabex::ui {
class UiTexts;
}

namespace mirabex::ui::qt {

class MainWindow;

struct DiagnosticsFixtureOptions {
    enum class Undervolt { note, stepper, confirm };

    bool read_only = false;   // --read-only: as if started with --read-only
    bool detecting = false;   // --detecting: the matrix before the first detection has ended
    Undervolt undervolt = Undervolt::note;  // --undervolt stepper|confirm: writes enabled
    bool crowded = false;     // --data crowded: many hardware rows, long reasons and results
};

inline constexpr const char* kDiagnosticsFixtureUsage =
    "[--read-only] [--detecting] [--undervolt stepper|confirm]";

// Takes these pages' options out of the command line, so that the launcher parses the rest.
// An option it knows with a value it does not know stays, for the launcher to refuse; the
// launcher's --data crowded is read and left in place.
DiagnosticsFixtureOptions take_diagnostics_fixture_options(int& argc, char** argv);

// Writes the metric cards (when nobody has yet), the compatibility rows, section 11 of the page
// sections (keeping the sections already published), the read-only and undervolt flags, and
// handlers for the buttons of the Diagnostics and Settings pages.
void fill_diagnostics_fixture(MainWindow& window, const UiTexts& texts, const DiagnosticsFixtureOptions& options);

}  // namespace mirabex::ui::qt
