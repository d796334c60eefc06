// The program's run, step by step: one instance, the options and texts, everything read of
// the machine once, the window filled, the shared state, the timers and the sampling thread,
// the handlers in their two groups around the icon, the event loop, then the teardown in its
// fixed order with the instance lock released last.
#include "core/startup/startup.h"

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/actions/auto_quiet_timer.h"
#include "core/actions/ui_controller.h"
#include "core/config/config_files.h"
#include "core/live/health_tick.h"
#include "core/live/live_metrics.h"
#include "core/live/metrics_timer.h"
#include "core/live/sampling_worker.h"
#include "core/live/thermal_chart.h"
#include "core/live/thermal_timer.h"
#include "core/startup/identity_view.h"
#include "core/startup/startup_options.h"
#include "health/bios_profile_sections.h"
#include "health/hardware_sections.h"
#include "health/row_models.h"
#include "mirabex/hal/catalog.h"
#include "texts/ui_text_entries.h"
#include "window/pages.h"
#include "window/shell_texts.h"
#include "window/ui_records.h"

namespace mirabex::ui {
namespace {

using namespace std::chrono_literals;

constexpr auto kAutoQuietInterval = 15s;
constexpr auto kMetricsInterval = 1s;
constexpr auto kThermalInterval = 1s;

// What start-up reads of the machine before the window exists.
struct StartupReadings {
    IdentityView identity;
    hal::SystemReport report;
    std::optional<hal::Catalog> catalog;
    std::vector<DiagnosticSection> sections = std::vector<DiagnosticSection>(kPageCount);
};

StartupReadings read_machine(const UiTexts& texts, MachineAccess& machine, const StartupOptions& options,
                             const std::function<void(std::string_view)>& write_error) {
    StartupReadings readings{.identity = read_identity_view(texts, *machine.firmware, machine.load_profiles,
                                                            options.profiles_dir, platform_word())};

    if (auto collected = machine.provider->collect_system_report()) {
        readings.report = std::move(*collected);
    } else {
        write_error("rapport système indisponible : " + hal::hal_error_display(collected.error()) + "\n");
    }

    if (auto loaded = hal::load_bios_catalog(machine.catalog_text)) {
        readings.catalog = std::move(*loaded);
    } else {
        write_error("catalogue BIOS illisible : " + loaded.error().text() + "\n");
    }

    const hal::SystemReport& report = readings.report;
    auto& sections = readings.sections;
    sections[kProfilesPage] = build_profile_rows(texts, machine.load_profiles(options.profiles_dir));

    std::optional<hal::PowerStatus> power;
    if (auto status = machine.provider->read_power_status()) power = *status;

    const IdentityView& identity = readings.identity;
    const MachineSummary& summary = identity.summary;
    BiosCatalogRows catalog_rows = build_bios_catalog_rows(texts, readings.catalog ? &*readings.catalog : nullptr,
                                                           summary.mtm, summary.model, summary.bios_version);
    sections[kBiosPage] = build_bios_section_rows(
        DiagnosticRow{std::string(texts[ui_text::bios_version_label]), identity[IdentityView::bios],
                      identity[IdentityView::bios_source]},
        DiagnosticRow{std::string(texts[ui_text::bios_date_label]), identity[IdentityView::bios_date],
                      identity[IdentityView::bios_date_source]},
        std::move(catalog_rows));
    sections[kPerformancePage] = build_performance_rows(texts, report);
    sections[kThermalPage] = build_cpu_temperature_rows(texts, report, machine.read_cpu_temperature());
    sections[kBatteryPage] = build_battery_rows(texts, power, report);
    sections[kDevicesPage] = build_pnp_rows(texts, report);
    sections[kStabilityPage] = build_system_event_rows(texts, report);
    sections[kDiagnosticsPage] = build_hardware_summary_rows(texts, report);
    return readings;
}

// The window's contents before it is shown: the texts once, the models and flags, the
// identity card.
void fill_window(MainWindowPort& window, const UiTexts& texts, const StartupOptions& options,
                 const StartupReadings& readings) {
    for (const TextBinding& binding : ui_texts_global_bindings()) {
        window.set_text_global(binding.property, ui_texts_global_value(texts, binding));
    }
    for (const TextBinding& binding : main_window_text_bindings()) {
        window.set_property(binding.property, std::string(texts[binding.entry]));
    }
    window.set_nav_items(make_nav_items(texts));
    window.set_property("read_only", options.read_only);
    window.set_property("compatibility_status", std::string(texts[ui_text::compatibility_detecting]));
    window.set_page_sections(make_page_sections_model(readings.sections));
    window.set_hardware_rows(make_hardware_rows_model(build_system_hardware_rows(texts, readings.report)));
    for (std::size_t field = 0; field < kIdentityProperties.size(); ++field) {
        window.set_property(kIdentityProperties[field], readings.identity.texts[field]);
    }
}

template <class Handler>
std::function<void()> bind(const std::shared_ptr<UiContext>& context, Handler handler) {
    return [context, handler] { handler(*context); };
}

template <class Arg, class Handler>
std::function<void(Arg)> bind_with(const std::shared_ptr<UiContext>& context, Handler handler) {
    return [context, handler](Arg value) { handler(*context, value); };
}

// The handlers registered before the icon exists, with the labels set among them.
void register_first_group(MainWindowPort& window, const std::shared_ptr<UiContext>& context) {
    const UiTexts& texts = *context->texts;
    window.set_property("export_profile_label", std::string(texts[ui_text::export_profile_label]));
    window.set_property("health_report_label", std::string(texts[ui_text::health_report_label]));
    window.on_export_profile(bind(context, UiController::on_export_profile));
    window.on_health_report(bind(context, UiController::on_health_report));
    window.set_property("copy_diagnostics_label", std::string(texts[ui_text::copy_diagnostics_label]));
    window.on_copy_diagnostics(bind(context, UiController::on_copy_diagnostics));
    window.on_reset_thermal_history(bind(context, UiController::on_reset_thermal_history));
    window.on_export_thermal_csv(bind(context, UiController::on_export_thermal_csv));
    window.on_reset_all(bind(context, UiController::on_reset_all));
    window.on_page_selected(bind_with<int>(context, UiController::on_page_selected));
    window.on_backlight_refresh(bind(context, UiController::on_backlight_refresh));
    window.on_backlight_level_requested(bind(context, UiController::on_backlight_level));
    window.on_undervolt_step(bind_with<int>(context, UiController::on_undervolt_step));
    window.on_undervolt_apply(bind(context, UiController::on_undervolt_apply));
    window.on_undervolt_cancel(bind(context, UiController::on_undervolt_cancel));
    window.on_undervolt_confirm(bind(context, UiController::on_undervolt_confirm));
}

// The handlers registered once the icon exists.
void register_second_group(MainWindowPort& window, const std::shared_ptr<UiContext>& context) {
    window.on_notice_continue(bind(context, UiController::on_notice_continue));
    window.on_auto_quiet_toggled(bind_with<bool>(context, UiController::on_auto_quiet_toggled));
    window.on_run_in_background_toggled(bind_with<bool>(context, UiController::on_run_in_background_toggled));
    window.on_start_with_windows_toggled(bind_with<bool>(context, UiController::on_start_with_windows_toggled));
    window.on_hide_now(bind(context, UiController::on_hide_now));
}

void set_up_tray(TrayPort& tray, const std::shared_ptr<UiContext>& context) {
    const UiTexts& texts = *context->texts;
    for (int plan = 0; plan < 3; ++plan) {
        tray.set_plan_label(plan, texts[kPlanLabelEntries[plan]]);
    }
    tray.set_tooltip(kTrayTooltip);
    tray.on_power_plan_selected(bind_with<int>(context, UiController::on_tray_power_plan));
    tray.on_open(bind(context, UiController::on_tray_open));
    tray.on_quit(bind(context, UiController::on_tray_quit));
    tray.set_visible(true);
}

}  // namespace

int run_mirabex_ui(std::span<const std::string> arguments, StartupPorts ports) {
    const Environment& environment = *ports.environment;
    const auto write_error = ports.write_error ? ports.write_error : AutoQuietTimerState::write_standard_error;
    ApplicationPort& application = *ports.application;
    SchedulerPort& scheduler = *ports.scheduler;
    MachineAccess& machine = ports.machine;

    // One instance: a later start hands over and ends here.
    std::unique_ptr<InstanceLock> instance = ports.acquire_instance();
    if (instance->another_instance()) return 0;

    // The options, and the texts of their language.
    const StartupOptions options = read_startup_options(arguments, environment);
    const UiTexts& texts = UiTexts::select(options.english);

    // The machine, read once: its identity, its system report, the BIOS catalog and the pages'
    // sections.
    StartupReadings readings = read_machine(texts, machine, options, write_error);
    auto section_store = std::make_shared<std::vector<DiagnosticSection>>(readings.sections);

    // The window, hidden; without one the run ends here.
    auto created_window = application.create_main_window();
    if (!created_window) {
        readings = StartupReadings{};
        instance.reset();
        write_error("Error: " + created_window.error() + "\n");
        return 1;
    }
    std::shared_ptr<MainWindowPort> window = std::move(*created_window);

    // The window filled before anything can show it.
    fill_window(*window, texts, options, readings);

    // The settings: the saved ones, but the start at login as the machine has it.
    auto preferences = std::make_shared<Preferences>(Preferences::load(environment));
    preferences->start_with_windows = ports.session->run_key_present();
    window->set_property("run_in_background_checked", preferences->run_in_background);
    window->set_property("undervolt_title", std::string(texts[ui_text::undervolt_title]));
    window->set_property("undervolt_note", std::string(texts[ui_text::undervolt_note]));
    window->set_property("start_with_windows_checked", preferences->start_with_windows);
    window->set_property("auto_quiet_checked", preferences->auto_quiet);

    // A start in the background, when the settings let it, opens hidden on the Monitoring page;
    // the notice shows until it is accepted.
    const bool start_hidden = options.background && preferences->run_in_background;
    if (start_hidden) window->set_property("page_index", static_cast<int>(kMonitoringPage));
    window->set_property("notice_acknowledged", notice_accepted(environment));

    // The automatic power saver.
    auto remembered_plan = std::make_shared<std::optional<hal::PowerPlanGuid>>();
    auto auto_quiet_state = std::make_shared<AutoQuietTimerState>(AutoQuietTimerState{
        .preferences = preferences,
        .remembered_plan = remembered_plan,
        .read_only = options.read_only,
        .provider = machine.provider,
        .plans = machine.power_plans,
        .journal = Journal(environment),
        .write_error = write_error,
    });
    std::unique_ptr<RepeatingTimer> auto_quiet_timer = scheduler.start_repeating(
        kAutoQuietInterval, [state = auto_quiet_state] { UiController::on_auto_quiet_timer(*state); });
    auto_quiet_state.reset();

    // The live metrics: one update now, so that the window opens with values.
    const HardwareSummaryTexts card_lines = build_hardware_summary_texts(texts, readings.report);
    auto metrics_state = std::make_shared<MetricsTimerState>(MetricsTimerState{
        .metrics = LiveMetrics(initial_core_count(readings.report)),
        .lines = MetricCardLines{card_lines.processor, card_lines.memory, card_lines.graphics},
        .window = window,
        .texts = &texts,
        .provider = machine.provider,
    });
    UiController::on_metrics_timer(*metrics_state);
    std::unique_ptr<RepeatingTimer> metrics_timer = scheduler.start_repeating(
        kMetricsInterval, [state = metrics_state] { UiController::on_metrics_timer(*state); });
    metrics_state.reset();

    // The thermal history, the sampling thread, the chart, the first verdicts.
    auto history = std::make_shared<ThermalHistory>(ports.thermal_clock());
    auto [worker, receiver] = SamplingWorker::start(
        SamplingSources{machine.sampling_provider, machine.read_cpu_temperature}, ports.sampling_period);
    window->set_thermal_chart(thermal_chart_rows(*history, texts));
    evaluate_and_publish_health(*window, *machine.provider, options.english, *history, readings.report.battery);
    auto thermal_state = std::make_shared<ThermalTimerState>(ThermalTimerState{
        .receiver = std::move(receiver),
        .history = history,
        .window = window,
        .interface_thread = std::this_thread::get_id(),
        .texts = &texts,
        .english = options.english,
        .battery = readings.report.battery,
        .provider = machine.provider,
        .now = ports.thermal_clock,
    });
    std::unique_ptr<RepeatingTimer> thermal_timer = scheduler.start_repeating(
        kThermalInterval, [state = thermal_state] { UiController::on_thermal_timer(*state); });
    thermal_state.reset();

    // The handlers' shared state, with the copies each of them reads.
    auto context = std::make_shared<UiContext>();
    context->texts = &texts;
    context->read_only = options.read_only;
    context->english = options.english;
    context->window = window;
    context->application = &application;
    context->scheduler = &scheduler;
    context->clipboard = ports.clipboard;
    context->session = ports.session;
    context->machine = machine;
    context->environment = &environment;
    context->journal = Journal(environment);
    context->write_error = write_error;
    context->preferences = preferences;
    context->remembered_plan = remembered_plan;
    context->section_store = section_store;
    context->thermal_history = history;
    const MachineSummary& summary = readings.identity.summary;
    context->copies = std::make_shared<const StartupCopies>(StartupCopies{
        .report = readings.report,
        .summary = summary,
        .serial_number = readings.identity.serial_number,
        .catalog = readings.catalog,
        .mtm = summary.mtm,
        .product_name = summary.model,
        .diagnostics_rows = readings.sections[kDiagnosticsPage].rows,
    });

    // The first group of handlers, before the icon exists; the Devices page's one backlight
    // probe starts unread.
    std::shared_ptr<bool> backlight_probed = context->backlight_probed;
    register_first_group(*window, context);

    // The notification-area icon.
    std::shared_ptr<TrayPort> tray;
    std::optional<std::string> failure;
    if (auto created_tray = application.create_tray_icon()) {
        tray = std::move(*created_tray);
        context->tray = tray;
        set_up_tray(*tray, context);

        // Once the icon exists: the second group of handlers, and the close request.
        register_second_group(*window, context);
        window->on_close_requested([context] {
            if (UiController::on_close_requested(*context) != CloseAnswer::hide) return;
            if (auto open = context->window.lock()) open->hide();
        });

        // A later start asks this one to come to the front, from the lock's own thread.
        instance->on_activate([&application, weak = std::weak_ptr<MainWindowPort>(window)] {
            application.post([weak] {
                if (auto open = weak.lock()) open->show_and_raise();
            });
        });
        context.reset();

        // The event loop, with the window hidden or shown.
        if (start_hidden) {
            window->hide();
        } else {
            window->show_and_raise();
        }
        if (auto ran = application.run_event_loop(); !ran) failure = ran.error();
        if (!start_hidden) window->hide();
    } else {
        failure = created_tray.error();
        context.reset();
    }

    // Teardown: the icon, the timers with their state (the channel's receiving end goes with
    // the thermal timer, so the sampling thread ends), the settings cells, the window with
    // every handler, the sections and what start-up read; the instance lock last.
    tray.reset();
    backlight_probed.reset();
    thermal_timer.reset();
    metrics_timer.reset();
    auto_quiet_timer.reset();
    worker.stop(SamplingWorker::stop_bound);
    remembered_plan.reset();
    preferences.reset();
    history.reset();
    window.reset();
    section_store.reset();
    readings = StartupReadings{};
    instance.reset();

    if (failure) {
        write_error("Error: " + *failure + "\n");
        return 1;
    }
    return 0;
}

}  // namespace mirabex::ui
