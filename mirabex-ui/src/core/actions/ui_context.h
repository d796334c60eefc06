// The state the window's and the icon's handlers share, the constants they agree on, and the
// helpers more than one of them (or a test) calls. Everything here runs on the interface
// thread; the window and the icon are reached only through weak references, and a handler
// whose component is gone skips what needs it. The handlers themselves are declared in
// core/actions/ui_controller.h.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/actions/machine_access.h"
#include "core/config/config_files.h"
#include "core/config/journal.h"
#include "core/config/user_session.h"
#include "core/live/thermal_history.h"
#include "core/ports/application_port.h"
#include "core/ports/clipboard_port.h"
#include "core/ports/scheduler_port.h"
#include "core/ports/tray_port.h"
#include "core/ports/window_port.h"
#include "core/system/environment.h"
#include "core/system/standard_error.h"
#include "health/diagnostic_row.h"
#include "mirabex/hal/catalog.h"
#include "mirabex/hal/error.h"
#include "mirabex/hal/keyboard.h"
#include "mirabex/hal/power_plan.h"
#include "mirabex/hal/system_report.h"
#include "readings/machine_summary.h"
#include "texts/ui_texts.h"

namespace mirabex::ui {

// What start-up read once and hands to the handlers; nothing changes it afterwards.
struct StartupCopies {
    hal::SystemReport report;
    MachineSummary summary;
    std::optional<std::string> serial_number;
    std::optional<hal::Catalog> catalog;
    // The identity's MTM and commercial name, as the compatibility detection looks them up.
    std::optional<std::string> mtm;
    std::optional<std::string> product_name;
    // The rows of section 11 as start-up built them: what the diagnostics copy copies.
    std::vector<DiagnosticRow> diagnostics_rows;
};

// The state the handlers share. The cells are shared with the timers; the ports outlive
// every handler (start-up drops the handlers before it returns). Made with make_shared: the
// single shots a handler arms keep the context alive until they have run.
struct UiContext : std::enable_shared_from_this<UiContext> {
    const UiTexts* texts = &UiTexts::french();
    bool read_only = false;
    bool english = false;

    std::weak_ptr<MainWindowPort> window;
    std::weak_ptr<TrayPort> tray;

    ApplicationPort* application = nullptr;
    SchedulerPort* scheduler = nullptr;
    std::shared_ptr<ClipboardPort> clipboard;
    std::shared_ptr<UserSession> session;
    MachineAccess machine;
    const Environment* environment = &process_environment();
    Journal journal{process_environment()};
    // One line of the standard error stream, line feed included.
    std::function<void(std::string_view line)> write_error = write_standard_error;

    std::shared_ptr<Preferences> preferences = std::make_shared<Preferences>();
    std::shared_ptr<std::optional<hal::PowerPlanGuid>> remembered_plan =
        std::make_shared<std::optional<hal::PowerPlanGuid>>();
    std::shared_ptr<std::vector<DiagnosticSection>> section_store = std::make_shared<std::vector<DiagnosticSection>>();
    std::shared_ptr<bool> backlight_probed = std::make_shared<bool>(false);
    std::shared_ptr<ThermalHistory> thermal_history =
        std::make_shared<ThermalHistory>(ThermalHistory::Clock::now());
    std::shared_ptr<const StartupCopies> copies = std::make_shared<const StartupCopies>();

    // Standard error and journal, with the context's own sinks.
    void error_line(std::string_view line) const;
    void record(std::string_view action, std::string_view detail, const JournalOutcome& outcome) const;
};

// How long a pending text stays on screen before the blocking work behind it runs.
inline constexpr std::chrono::milliseconds kCompatibilityDelay{40};
inline constexpr std::chrono::milliseconds kBacklightReadDelay{30};
inline constexpr std::chrono::milliseconds kBacklightWriteDelay{20};

// The three plans of the icon's menu, in menu order.
struct TrayPowerPlan {
    std::string_view guid;
    std::string_view journal_name;
};
inline constexpr TrayPowerPlan kTrayPowerPlans[3] = {
    {hal::kBalancedPlan, "équilibré"},
    {hal::kHighPerformancePlan, "haute performance"},
    {hal::kPowerSaverPlan, "économie d'énergie"},
};

// The icon's tooltip when nothing went wrong.
inline constexpr std::string_view kTrayTooltip = "Mirabex";

// One line per row: "label : value (source)", or "label : value" without a source; CR LF
// between lines, none after the last.
std::string collect_diagnostic_lines(const std::vector<DiagnosticRow>& rows);

// Every backlight property and the backlight global, from a reading or from its failure (which
// also goes to the standard error stream through `write_error`).
void publish_backlight_status(MainWindowPort& window, const UiTexts& texts, const hal::HalResult<hal::KeyboardStatus>& status,
                              const std::function<void(std::string_view)>& write_error);
// A failed write: the level word and caption of the state as it stands, and the failure.
void publish_backlight_write_result(MainWindowPort& window, const UiTexts& texts, const hal::HalError& error);

// The next level of the level button from the window's level and maximum as they stand.
std::uint8_t next_backlight_level(int level, int max_level) noexcept;

// Writes the offset to register 0x150 of every logical processor, stopping at the first
// refusal (the library refuses every register write).
hal::HalResult<Unit> apply_undervolt_offset(std::int32_t offset_mv);

}  // namespace mirabex::ui
