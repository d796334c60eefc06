// The program's run in stages: one instance, the options and texts, everything read of the
// machine once, the window made and filled, the settings, the timers and the sampling thread,
// the handlers in their two groups around the icon, the event loop, then the teardown. What
// the run holds lives in one RunHoldings, whose destruction is the teardown, in the order of
// its members, with the instance lock released last.
#include "core/startup/startup.h"

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/actions/auto_quiet_timer.h"
#include "core/actions/metrics_timer.h"
#include "core/actions/thermal_timer.h"
#include "core/actions/ui_context.h"
#include "core/actions/ui_controller.h"
#include "core/config/config_files.h"
#include "core/live/health_tick.h"
#include "core/live/live_metrics.h"
#include "core/live/sampling_worker.h"
#include "core/live/thermal_chart.h"
#include "core/startup/identity_view.h"
#include "core/startup/startup_options.h"
#include "core/system/standard_error.h"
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
    tray.on_notification_area_lost(bind(context, UiController::on_notification_area_lost));
    tray.set_visible(true);
}

// What every stage reads and none releases: the ports, the options with the texts of their
// language, and the error stream.
struct RunInputs {
    StartupPorts& ports;
    const Environment& environment;
    StartupOptions options;
    const UiTexts& texts;
    std::function<void(std::string_view)> write_error;
};

// Everything the run holds. C++ destroys members in the reverse order of their declaration, so
// they are declared from the last to go to the first, and destroying this object is the
// teardown: the icon, the timers with their state (the channel's receiving end goes with the
// thermal timer, so the sampling thread ends), the sampling thread waited for, the settings
// cells, the window with every handler, the sections and what start-up read; the instance
// lock last.
struct RunHoldings {
    // Taken before anything else, released last.
    std::unique_ptr<InstanceLock> instance;
    StartupReadings readings;
    std::shared_ptr<std::vector<DiagnosticSection>> section_store;
    std::shared_ptr<MainWindowPort> window;
    std::shared_ptr<ThermalHistory> history;
    std::shared_ptr<Preferences> preferences;
    std::shared_ptr<std::optional<hal::PowerPlanGuid>> remembered_plan;
    // Its destructor stops the thread and waits for it up to SamplingWorker::stop_bound.
    std::optional<SamplingWorker> worker;
    std::unique_ptr<RepeatingTimer> auto_quiet_timer;
    std::unique_ptr<RepeatingTimer> metrics_timer;
    std::unique_ptr<RepeatingTimer> thermal_timer;
    // The Devices page's one backlight probe, unread until its first visit.
    std::shared_ptr<bool> backlight_probed;
    std::shared_ptr<TrayPort> tray;
};

// One instance: false when another one runs, which a later start hands over to.
bool hold_the_instance(RunHoldings& held, const StartupPorts& ports) {
    held.instance = ports.acquire_instance();
    return !held.instance->another_instance();
}

// The options, and the texts of their language.
RunInputs read_options_and_texts(std::span<const std::string> arguments, StartupPorts& ports,
                                 std::function<void(std::string_view)> write_error) {
    StartupOptions options = read_startup_options(arguments, *ports.environment);
    const UiTexts& texts = UiTexts::select(options.english);
    return RunInputs{.ports = ports,
                     .environment = *ports.environment,
                     .options = std::move(options),
                     .texts = texts,
                     .write_error = std::move(write_error)};
}

// The window, hidden, filled before anything can show it; the toolkit's error without one.
std::optional<std::string> make_window(RunHoldings& held, const RunInputs& in) {
    auto created_window = in.ports.application->create_main_window();
    if (!created_window) return created_window.error();
    held.window = std::move(*created_window);
    fill_window(*held.window, in.texts, in.options, held.readings);
    return std::nullopt;
}

// The settings: the saved ones, but the start at login as the machine has it. A start in the
// background, when the settings let it, opens hidden on the Monitoring page; the notice shows
// until it is accepted. True when the window starts hidden.
bool apply_settings(RunHoldings& held, const RunInputs& in) {
    MainWindowPort& window = *held.window;
    const UiTexts& texts = in.texts;
    held.preferences = std::make_shared<Preferences>(Preferences::load(in.environment));
    Preferences& preferences = *held.preferences;
    preferences.start_with_windows = in.ports.session->run_key_present();
    window.set_property("run_in_background_checked", preferences.run_in_background);
    window.set_property("undervolt_title", std::string(texts[ui_text::undervolt_title]));
    window.set_property("undervolt_note", std::string(texts[ui_text::undervolt_note]));
    window.set_property("start_with_windows_checked", preferences.start_with_windows);
    window.set_property("auto_quiet_checked", preferences.auto_quiet);

    const bool start_hidden = in.options.background && preferences.run_in_background;
    if (start_hidden) window.set_property("page_index", static_cast<int>(kMonitoringPage));
    window.set_property("notice_acknowledged", notice_accepted(in.environment));
    return start_hidden;
}

// The automatic power saver.
void start_auto_quiet_timer(RunHoldings& held, const RunInputs& in) {
    const MachineAccess& machine = in.ports.machine;
    held.remembered_plan = std::make_shared<std::optional<hal::PowerPlanGuid>>();
    auto state = std::make_shared<AutoQuietTimerState>(AutoQuietTimerState{
        .preferences = held.preferences,
        .remembered_plan = held.remembered_plan,
        .read_only = in.options.read_only,
        .provider = machine.provider,
        .plans = machine.power_plans,
        .journal = Journal(in.environment),
        .write_error = in.write_error,
    });
    held.auto_quiet_timer = in.ports.scheduler->start_repeating(
        kAutoQuietInterval, [state] { UiController::on_auto_quiet_timer(*state); });
}

// The live metrics: one update now, so that the window opens with values.
void start_metrics_timer(RunHoldings& held, const RunInputs& in) {
    const hal::SystemReport& report = held.readings.report;
    const HardwareSummaryTexts card_lines = build_hardware_summary_texts(in.texts, report);
    auto state = std::make_shared<MetricsTimerState>(MetricsTimerState{
        .metrics = LiveMetrics(initial_core_count(report)),
        .lines = MetricCardLines{card_lines.processor, card_lines.memory, card_lines.graphics},
        .window = held.window,
        .texts = &in.texts,
        .provider = in.ports.machine.provider,
    });
    UiController::on_metrics_timer(*state);
    held.metrics_timer = in.ports.scheduler->start_repeating(
        kMetricsInterval, [state] { UiController::on_metrics_timer(*state); });
}

// The thermal history, the sampling thread, the chart, the first verdicts.
void start_thermal_timer(RunHoldings& held, const RunInputs& in) {
    const StartupPorts& ports = in.ports;
    const MachineAccess& machine = ports.machine;
    held.history = std::make_shared<ThermalHistory>(ports.thermal_clock());
    auto [worker, receiver] = SamplingWorker::start(
        SamplingSources{machine.sampling_provider, machine.read_cpu_temperature}, ports.sampling_period);
    held.worker.emplace(std::move(worker));
    held.window->set_thermal_chart(thermal_chart_rows(*held.history, in.texts));
    evaluate_and_publish_health(*held.window, *machine.provider, in.options.english, *held.history,
                                held.readings.report.battery);
    auto state = std::make_shared<ThermalTimerState>(ThermalTimerState{
        .receiver = std::move(receiver),
        .history = held.history,
        .window = held.window,
        .interface_thread = std::this_thread::get_id(),
        .texts = &in.texts,
        .english = in.options.english,
        .battery = held.readings.report.battery,
        .provider = machine.provider,
        .now = ports.thermal_clock,
    });
    held.thermal_timer = in.ports.scheduler->start_repeating(
        kThermalInterval, [state] { UiController::on_thermal_timer(*state); });
}

// The handlers' shared state, with the copies each of them reads, and the first group of
// handlers, before the icon exists. The sections' store is made here, so that a run without a
// window holds nothing but what start-up read and the instance lock.
std::shared_ptr<UiContext> register_first_handlers(RunHoldings& held, const RunInputs& in) {
    const StartupPorts& ports = in.ports;
    const StartupReadings& readings = held.readings;
    held.section_store = std::make_shared<std::vector<DiagnosticSection>>(readings.sections);
    auto context = std::make_shared<UiContext>();
    context->texts = &in.texts;
    context->read_only = in.options.read_only;
    context->english = in.options.english;
    context->window = held.window;
    context->application = ports.application;
    context->scheduler = ports.scheduler;
    context->clipboard = ports.clipboard;
    context->session = ports.session;
    context->machine = ports.machine;
    context->environment = &in.environment;
    context->journal = Journal(in.environment);
    context->write_error = in.write_error;
    context->preferences = held.preferences;
    context->remembered_plan = held.remembered_plan;
    context->section_store = held.section_store;
    context->thermal_history = held.history;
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

    held.backlight_probed = context->backlight_probed;
    register_first_group(*held.window, context);
    return context;
}

// The event loop, with the window hidden or shown; the loop's error, if any.
std::optional<std::string> run_event_loop(ApplicationPort& application, MainWindowPort& window, bool start_hidden) {
    if (start_hidden) {
        window.hide();
    } else {
        window.show_and_raise();
    }
    std::optional<std::string> failure;
    if (auto ran = application.run_event_loop(); !ran) failure = ran.error();
    if (!start_hidden) window.hide();
    return failure;
}

// The notification-area icon, the handlers that need it, then the event loop; the error of
// the icon or of the loop, if any. The context is dropped before the loop runs: from then on
// only the handlers hold it.
std::optional<std::string> run_with_icon(RunHoldings& held, const RunInputs& in, std::shared_ptr<UiContext> context,
                                         bool start_hidden) {
    ApplicationPort* application = in.ports.application;
    auto created_tray = application->create_tray_icon();
    if (!created_tray) return created_tray.error();
    held.tray = std::move(*created_tray);
    context->tray = held.tray;
    set_up_tray(*held.tray, context);

    // Once the icon exists: the second group of handlers, and the close request.
    register_second_group(*held.window, context);
    held.window->on_close_requested([context] {
        if (UiController::on_close_requested(*context) != CloseAnswer::hide) return;
        if (auto open = context->window.lock()) open->hide();
    });

    // A later start asks this one to come to the front, from the lock's own thread.
    held.instance->on_activate([application, weak = std::weak_ptr<MainWindowPort>(held.window)] {
        application->post([weak] {
            if (auto open = weak.lock()) open->show_and_raise();
        });
    });
    context.reset();

    // Hidden with no icon on screen to open it from, the window could only come back through a
    // second start: it shows, as the icon would have shown it.
    const bool hidden = start_hidden && held.tray->shown_in_notification_area();
    if (start_hidden && !hidden) {
        in.write_error("zone de notification indisponible : la fenêtre est affichée malgré --background\n");
    }
    return run_event_loop(*application, *held.window, hidden);
}

}  // namespace

int run_mirabex_ui(std::span<const std::string> arguments, StartupPorts ports) {
    const auto write_error = ports.write_error ? ports.write_error : write_standard_error;
    std::optional<RunHoldings> held(std::in_place);

    // A later start hands over and ends here.
    if (!hold_the_instance(*held, ports)) return 0;
    const RunInputs inputs = read_options_and_texts(arguments, ports, write_error);

    // The machine, read once: its identity, its system report, the BIOS catalog and the pages'
    // sections.
    held->readings = read_machine(inputs.texts, ports.machine, inputs.options, write_error);

    // Without a window the run ends here.
    std::optional<std::string> failure = make_window(*held, inputs);
    if (!failure) {
        const bool start_hidden = apply_settings(*held, inputs);
        start_auto_quiet_timer(*held, inputs);
        start_metrics_timer(*held, inputs);
        start_thermal_timer(*held, inputs);
        failure = run_with_icon(*held, inputs, register_first_handlers(*held, inputs), start_hidden);
    }

    // Teardown: RunHoldings' members, from the icon to the instance lock; then the error, if
    // any, once everything is released.
    held.reset();
    if (failure) {
        write_error("Error: " + *failure + "\n");
        return 1;
    }
    return 0;
}

}  // namespace mirabex::ui
