/*
 * Turns two command-line options into a backlight outcome and a device count, then writes that
 * choice into a window. The parsing step shortens argc and argv in place, so it has to run before
 * the launcher reads them. The filling step looks the outcome up in the table the parser matched
 * against, reads the window's published sections back, replaces one and publishes the whole list
 * again. It therefore belongs after whatever fills the other pages.
 */
#include "devices_fixture.h"

#include <QString>

#include <string>
#include <vector>

#include "qt/main_window.h"
#include "qt/record_list_model.h"
#include "qt/shell_window.h"
#include "texts/ui_texts.h"
#include "window/ui_records.h"

namespace mirabex::ui::qt {
namespace {

using Backlight = DevicesFixture::Backlight;

// The parser matches name; the filling step finds the row by backlight and copies the rest into
// properties. The last three members are entry numbers in UiTexts, so the wording shown depends on
// the texts passed in.
struct BacklightValues {
    const char* name;
    Backlight backlight;
    bool available;
    bool known;
    int level;
    int max_level;
    const char* source;
    std::size_t level_text;
    std::size_t action_text;
    std::size_t status;
};

// As the application core publishes each outcome.
constexpr BacklightValues kBacklights[] = {
    {"unavailable", Backlight::unavailable, false, false, 0, 2, "", 140, 141, 149},
    {"off", Backlight::off, true, true, 0, 2, "HID standard", 133, 141, 146},
    {"low", Backlight::low, true, true, 1, 2, "HID standard", 134, 142, 146},
    {"maximum", Backlight::maximum, true, true, 2, 2, "HID standard", 135, 143, 146},
    {"single", Backlight::single, true, true, 1, 1, "Lenovo WMI", 136, 143, 146},
    {"unknown", Backlight::unknown, true, false, 0, 2, "ThinkPad PM", 137, 141, 148},
    {"applied", Backlight::applied, true, false, 1, 2, "ThinkPad PM", 138, 142, 147},
};

// Devices as a system report names them, the odd ones included: no name, markup, a long one.
constexpr struct {
    const char* name;
    int code;
} kFaultyDevices[] = {
    {"Périphérique Bluetooth (RFCOMM Protocol TDI)", 10},
    {"", 28},
    {"<b>PCI</b> Simple Communications Controller <img src=x>", 28},
    {"Intel(R) Management Engine Interface #1", 31},
    {"Synaptics UWP WBDI (Fingerprint Reader with a rather long driver name, Match-On-Chip)", 43},
};

std::string text(const UiTexts& texts, std::size_t entry) { return std::string(texts[entry]); }

// The first two rows are totals: with 3 in error they read 145 and 3, and three device rows
// follow. Zero gives the totals alone, and a negative count gives one row with no source in their
// place.
PageSection devices_section(const UiTexts& texts, int in_error) {
    if (in_error < 0) return PageSection{"", {{text(texts, 82), "", text(texts, 81)}}};
    PageSection section;
    section.rows.push_back({text(texts, 157), "Win32_PnPEntity", std::to_string(142 + in_error)});
    section.rows.push_back({text(texts, 158), "Win32_PnPEntity", std::to_string(in_error)});
    constexpr int kKinds = static_cast<int>(std::size(kFaultyDevices));
    for (int i = 0; i < in_error; ++i) {
        const auto& device = kFaultyDevices[i % kKinds];
        std::string name = device.name;
        // From the sixth device on, the names repeat with the number of the round: index 5 gives 5
        // / 5 + 1, so " #2", and index 19 gives " #4". A nameless device stays nameless in later
        // rounds too.
        if (i >= kKinds && !name.empty()) name += " #" + std::to_string(i / kKinds + 1);
        section.rows.push_back({name, "Win32_PnPEntity", text(texts, 159) + " " + std::to_string(device.code)});
    }
    return section;
}

// The sections already published, read back from the window's model.
std::vector<PageSection> published_sections(MainWindow& window) {
    // The model holds Qt strings while set_page_sections takes std::string records, so each text
    // is converted on the way back.
    std::vector<PageSection> sections;
    QAbstractItemModel* model = window.page_sections();
    for (int r = 0; r < model->rowCount(); ++r) {
        const QModelIndex at = model->index(r, 0);
        PageSection section{model->data(at, PageSectionListModel::NoteRole).toString().toStdString(), {}};
        const auto* rows = dynamic_cast<const RecordListModel<DiagnosticRowItem>*>(
            model->data(at, PageSectionListModel::RowsRole).value<QObject*>());
        // A section whose rows are not the expected model type keeps its note and comes back
        // without rows.
        if (rows != nullptr) {
            for (const qt::DiagnosticRowItem& row : rows->rows()) {
                section.rows.push_back({row.label.toStdString(), row.source.toStdString(), row.value.toStdString()});
            }
        }
        sections.push_back(std::move(section));
    }
    return sections;
}

}  // namespace

DevicesFixture take_devices_fixture_options(int& argc, char** argv) {
    DevicesFixture fixture;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // argv[argc] is null, and a std::string must not be built from null, hence the test before
        // the value is read.
        const std::string value = i + 1 < argc ? argv[i + 1] : "";
        bool taken = false;
        if (option == "--backlight") {
            for (const BacklightValues& values : kBacklights) {
                if (value == values.name) {
                    fixture.backlight = values.backlight;
                    taken = true;
                }
            }
        } else if (option == "--devices") {
            taken = value == "none" || value == "0" || value == "3" || value == "20";
            // stoi cannot throw here, as the value is already one of the accepted numbers.
            if (taken) fixture.devices_in_error = value == "none" ? -1 : std::stoi(value);
        }
        if (taken) {
            ++i;
        } else {
            // kept never passes i, so no argument is overwritten before it is read. With "prog
            // --backlight low --lang en", "--lang" moves to slot 1, "en" to slot 2, and argc ends
            // at 3.
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    argv[argc] = nullptr;
    return fixture;
}

void fill_devices_fixture(ShellGlobals& globals, const UiTexts& texts, const DevicesFixture& fixture) {
    MainWindow& window = *globals.main_window();
    for (const BacklightValues& values : kBacklights) {
        if (values.backlight != fixture.backlight) continue;
        window.setProperty("backlight_available", values.available);
        window.setProperty("backlight_known", values.known);
        window.setProperty("backlight_level", values.level);
        window.setProperty("backlight_max_level", values.max_level);
        window.setProperty("backlight_source", QString::fromUtf8(values.source));
        window.setProperty("backlight_level_text", QString::fromStdString(text(texts, values.level_text)));
        window.setProperty("backlight_action_text", QString::fromStdString(text(texts, values.action_text)));
        window.setProperty("backlight_status", QString::fromStdString(text(texts, values.status)));
        // The backlight object gets the same four values as the window, so the two agree; the
        // texts and the source go to the window alone.
        BacklightState& state = *globals.backlight();
        state.setProperty("available", values.available);
        state.setProperty("known", values.known);
        state.setProperty("level", values.level);
        state.setProperty("max_level", values.max_level);
    }

    std::vector<PageSection> sections = published_sections(window);
    // This only lengthens the list: entry 6 exists even when nothing was published before, and a
    // longer list keeps its tail.
    if (sections.size() < 12) sections.resize(12);
    sections[6] = devices_section(texts, fixture.devices_in_error);
    window.set_page_sections(sections);
}

}  // namespace mirabex::ui::qt
