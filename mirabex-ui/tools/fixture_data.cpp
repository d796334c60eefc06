/*
 * Fills the main window with fixed values describing one laptop, without reading any hardware.
 * Single values go in as named properties, while the hardware rows and the page sections are built
 * by helpers and handed over as lists. The crowded variant keeps the same base and adds more rows,
 * longer names, markup and a long note, to load the layout. The two save actions get handlers that
 * change only a status text.
 */
#include "fixture_data.h"

#include <QString>

#include <string>
#include <string_view>
#include <vector>

#include "qt/main_window.h"
#include "texts/ui_texts.h"
#include "window/ui_records.h"

namespace mirabex::ui::qt {
namespace {

std::string text(const UiTexts& texts, std::size_t entry) { return std::string(texts[entry]); }

// The name must match a declared property exactly. Qt accepts an unknown name as a new dynamic
// property, so a misspelt one compiles and leaves the real property unchanged.
void set(MainWindow& window, const char* name, const std::string& value) {
    window.setProperty(name, QString::fromStdString(value));
}

// Gives 6 rows, or 12 when crowded. The module, graphics and disk labels are a text entry plus a
// number added here, so a new row needs the next number of its kind.
std::vector<ui::DiagnosticRowItem> hardware_rows(const UiTexts& texts, bool crowded) {
    const std::string module = text(texts, 38);
    const std::string graphics = text(texts, 39);
    const std::string disk = text(texts, 40);
    std::vector<ui::DiagnosticRowItem> rows{
        {text(texts, 36), "Win32_Processor", "11th Gen Intel(R) Core(TM) i7-1180G7 @ 1.30GHz"},
        {text(texts, 37), "Win32_BaseBoard", "LENOVO · 20UN005QFR"},
        {module + " 1", "Win32_PhysicalMemory", "Samsung K4UBE3D4AA-MGCL · 8 Go · 4267 MHz"},
        {module + " 2", "Win32_PhysicalMemory", "Samsung K4UBE3D4AA-MGCL · 8 Go · 4267 MHz"},
        {graphics + " 1", "Registre du pilote (HardwareInformation)", "Intel(R) Iris(R) Xe Graphics · 2 Go"},
        {disk + " 1", "Get-PhysicalDisk", "WDC PC SN530 SDBPMPZ-512G-1101 · 512 Go · SSD"},
    };
    if (!crowded) return rows;
    rows.push_back({graphics + " 2", "Registre du pilote (HardwareInformation)",
                    "NVIDIA GeForce RTX 3050 Ti Laptop GPU with Max-Q Design · 4 Go"});
    rows.push_back({graphics + " 3", "Registre du pilote (HardwareInformation)",
                    "DisplayLink USB Device (Dell Universal Dock D6000 on the second USB-C port)"});
    rows.push_back({disk + " 2", "Get-PhysicalDisk",
                    "Samsung SSD 980 PRO with Heatsink 2TB (NVMe, PCIe 4.0 x4, firmware 5B2QGXA7) · 2.0 To · SSD"});
    // Markup in a device name: a view that took the value for rich text would show bold type and
    // an image in place of these characters.
    rows.push_back({disk + " 3", "Get-PhysicalDisk", "<b>Generic</b> STORAGE DEVICE <img src=usb.png> · 64 Go"});
    // A row with no source, paired with the same text entry that the Devices page uses when its
    // report has no record.
    rows.push_back({disk + " 4", "", text(texts, 81)});
    // The third module comes after the disks, so the rows of one kind are not all next to each
    // other in the crowded list.
    rows.push_back({module + " 3", "Win32_PhysicalMemory",
                    "Micron Technology MT53E1G32D2FW-046 WT:B · 16 Go · DDR4 · 3200 MHz (max 4267)"});
    return rows;
}

// The latest version goes into both the note and the last row from one string, so the two cannot
// disagree.
ui::PageSection bios_section(const UiTexts& texts) {
    const std::string latest = "1.57 (N2TET79W), 2023-05-26";
    return ui::PageSection{
        fill_template(texts[49], latest),
        {
            {text(texts, 44), "SMBIOS type 0 (BIOS) : Vendor ; SMBIOS type 0 (BIOS) : Version", "LENOVO N2TET65W (1.43 )"},
            {text(texts, 45), "SMBIOS type 0 (BIOS) : Release Date", "07/06/2021"},
            {text(texts, 46), text(texts, 47) + " · 2026-10-23", latest},
        }};
}

// The first row is the general profile, with a text entry of its own; the model rows share another
// entry and add their machine types. This section is the same in both variants.
ui::PageSection profiles_section(const UiTexts& texts) {
    return ui::PageSection{text(texts, 91),
                       {
                           {"ThinkPad", "thinkpad", text(texts, 93)},
                           {"ThinkPad X1 Nano Gen 1", "thinkpad-x1-nano-gen1", text(texts, 92) + " · MTM 20UN, 20UQ"},
                           {"ThinkPad X260", "thinkpad-x260", text(texts, 92) + " · MTM 20F6"},
                       }};
}

ui::PageSection stability_section(const UiTexts& texts, bool crowded) {
    const std::string source = "Journal System (7 jours)";
    struct Event {
        const char* time;
        const char* provider;
        int id;
        const char* message;
    };
    static constexpr Event kEvents[] = {
        {"2026-11-03 09:14", "Microsoft-Windows-Kernel-Power", 41,
         "Le système a redémarré sans arrêt correct préalable. Cette erreur peut être provoquée si le système ne "
         "répond plus, se bloque ou est arrêté de manière inattendue."},
        {"2026-11-02 22:41", "Service Control Manager", 7031,
         "Le service Service de mise en file d'attente de l'imprimante s'est arrêté de façon inattendue."},
        {"2026-11-02 18:05", "Microsoft-Windows-WHEA-Logger", 17,
         "Une erreur matérielle corrigée s'est produite."},
        {"2026-11-01 07:58", "disk", 153, "L'opération d'E/S à l'adresse logique 0x1c3e8 du disque 0 a été relancée."},
        {"2026-10-31 16:20", "Microsoft-Windows-DistributedCOM", 10016,
         "Les paramètres d'autorisation propres à l'application n'accordent pas l'autorisation Activation locale."},
    };
    // The first row states how many events follow, as a literal. It has to be changed together
    // with count below, or the total would no longer match the rows listed.
    ui::PageSection section{"", {{text(texts, 160), source, crowded ? "15" : "5"}}};
    const int count = crowded ? 15 : 5;
    for (int i = 0; i < count; ++i) {
        // The five events are reused in turn, so the crowded list shows each three times: index 7
        // gives 7 % 5 = 2, the third event. A sixth event would need this divisor changed to be
        // reached.
        const Event& e = kEvents[i % 5];
        section.rows.push_back({std::string(e.time) + " · " + e.provider + " (" + std::to_string(e.id) + ")", source,
                                e.message});
    }
    // The note stays empty in the usual variant; the crowded one gives the page a paragraph long
    // enough to wrap over several lines.
    if (crowded) {
        section.note =
            "Les événements viennent du journal System des sept derniers jours : erreurs et critiques seulement. "
            "Un redémarrage inattendu (Kernel-Power 41) suit le plus souvent une coupure d'alimentation, un blocage "
            "ou un arrêt forcé ; une erreur matérielle corrigée (WHEA-Logger 17) est sans conséquence tant qu'elle "
            "reste rare. Les messages sont ceux de Windows, dans la langue du système, et leur première ligne "
            "seulement est montrée ici.";
    }
    return section;
}

}  // namespace

void fill_fixture_values(MainWindow& window, const UiTexts& texts, FixtureData data) {
    const bool crowded = data == FixtureData::crowded;
    set(window, "manufacturer_value", "LENOVO");
    set(window, "manufacturer_source", "SMBIOS type 1 (System) : Manufacturer");
    set(window, "mtm_value", "20UN005QFR");
    set(window, "mtm_source", "SMBIOS type 1 (System) : Product Name");
    set(window, "product_name_value",
        crowded ? "ThinkPad X1 Nano Gen 1 (Type 20UN) Intel vPro Evo Platform Edition" : "ThinkPad X1 Nano Gen 1");
    set(window, "bios_version_value", "LENOVO N2TET65W (1.43 )");
    set(window, "bios_version_source", "SMBIOS type 0 (BIOS) : Vendor ; SMBIOS type 0 (BIOS) : Version");
    set(window, "bios_date_value", "07/06/2021");
    set(window, "bios_date_source", "SMBIOS type 0 (BIOS) : Release Date");
    set(window, "machine_profile_value", text(texts, 74) + " : ThinkPad X1 Nano Gen 1");
    set(window, "data_source_value", text(texts, 72));
    set(window, "system_extra_text", text(texts, 80));
    set(window, "export_profile_label", text(texts, 200));
    set(window, "health_report_label", text(texts, 203));

    // Both messages are built ahead because they serve twice: at once in the crowded variant, and
    // later in the handlers.
    const std::string profile_saved = fill_template(texts[201], "profil-1793707200.json");
    const std::string report_saved = fill_template(texts[204], "sante-1793707260.html");
    // Crowded shows the window as if both saves had been made, the second with an opening error
    // appended. Running that action again replaces it with the plain message.
    if (crowded) {
        set(window, "export_profile_status", profile_saved);
        set(window, "health_report_status",
            report_saved + " — explorer.exe : le fichier n'a pas pu être ouvert (os error 1155)");
    }
    // The handlers run after this function has returned, so each keeps its own copy of the
    // message. The window is held by reference and must outlive them; the texts are not needed any
    // more.
    window.on_export_profile([&window, profile_saved] { set(window, "export_profile_status", profile_saved); });
    window.on_health_report([&window, report_saved] { set(window, "health_report_status", report_saved); });

    window.set_hardware_rows(hardware_rows(texts, crowded));
    // A section's position in the list is its page's entry, so the list has all 12 and the unset
    // ones stay empty. Entry 6 is among those: fill_devices_fixture has to run after this
    // function, or its section would be replaced by an empty one.
    std::vector<ui::PageSection> sections(12);
    sections[1] = bios_section(texts);
    sections[7] = profiles_section(texts);
    sections[8] = stability_section(texts, crowded);
    window.set_page_sections(sections);
}

}  // namespace mirabex::ui::qt
