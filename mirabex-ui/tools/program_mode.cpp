/*
 * Runs the real program on a native or replayed machine and drives it from the command line. The
 * parsed options become start-up ports whose environment, session, instance lock, clock, timers
 * and sampling provider belong to the run, and run_mirabex_ui then works on those ports until
 * something quits it. When the window is created, a posted callback selects the page and builds a
 * StepRunner, which takes the clicks in order and then the end step that writes the shot, the dump
 * and the figures before quitting. The callbacks share the locals of run_program_mode by
 * reference, so they rely on that function staying on the stack while the program runs. A step
 * that fails does not stop the run: it sets a status that becomes the exit code.
 */
#include "program_mode.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/config/config_files.h"
#include "core/startup/startup.h"
#include "launcher_support.h"
#include "live_pages_fixture.h"
#include "mirabex/hal/utf8_path.h"
#include "qt/application_adapter.h"
#include "qt/clipboard_adapter.h"
#include "qt/scheduler_adapter.h"
#include "qt/shell_window.h"
#include "qt/termination_requests.h"
#include "qt/tray_icon.h"
#include "replay/replay_machine.h"
#include "replay/time_lapse_scheduler.h"
#include "window_dump.h"

namespace mirabex::ui::qt {

// Text only: parse() and the initial values of ProgramOptions hold the real list of options and
// defaults, so a change in one place has to be made in the other too.
const char* const kProgramModeUsage =
    "mirabex-ui-fixture --machine native|NAME|FOLDER [--lang fr|en] [--size WxH] [--page N]\n"
    "                   [--notice shown|acknowledged] [--read-only] [--scroll top|bottom] [--speed K]\n"
    "                   [--after S] [--shot FILE.png] [--dump FILE.json] [--measure] [--time-switch P]\n"
    "                   [--home DIR] [[--when PROPERTY=VALUE] --press NAME]... [--when PROPERTY=VALUE]\n"
    "  runs the real program (start-up, timers, handlers) on a machine:\n"
    "  --machine native       this machine, through the platform's own backend\n"
    "  --machine NAME|FOLDER  a replayed machine: a folder of captured data, or one of the shipped\n"
    "                         ones by name (thinkpad-x1-nano, desktop-optiplex)\n"
    "  --lang fr|en           the program's language (default fr)\n"
    "  --size WxH             the window's size (default 1120x720)\n"
    "  --page N               selects page N once the program runs, as a click on its entry does\n"
    "  --notice shown|acknowledged  acknowledged: the notice marker is written before the start\n"
    "  --read-only            starts the program in read-only mode\n"
    "  --scroll top|bottom    bottom: scrolls every scrolling area to its end before the shot\n"
    "  --speed K              the machine's time and the program's timers run K times faster\n"
    "                         (--speed 1000 --after 28800: an eight-hour history in 29 s)\n"
    "  --after S              seconds of the machine's time before the shot and the dump (default 3)\n"
    "  --shot FILE.png        writes what the window shows after S seconds, then quits\n"
    "  --dump FILE.json       writes every window property and row list after S seconds, then quits\n"
    "  --measure              prints the time to the first frame, and after S seconds the resident\n"
    "                         memory, the processor time and the samples taken, then quits\n"
    "  --time-switch P        after S seconds, times twenty switches from --page to page P, then quits\n"
    "  --home DIR             the user folder of the run (configuration, Downloads, autostart);\n"
    "                         default: a new temporary folder, removed at the end\n"
    "  --press NAME           clicks the centre of the item with that object name, as the mouse\n"
    "                         does (repeatable: the k-th click comes k seconds of the machine's\n"
    "                         time after the program runs and after the click before it; the shot\n"
    "                         and the dump come after the last click)\n"
    "  --when PROPERTY=VALUE  holds back the next --press, or the shot and the dump when no --press\n"
    "                         follows, until the window's property PROPERTY reads VALUE (\"1\",\n"
    "                         \"true\", a text), as a click waits for the answer to the one before\n"
    "                         it; after 30 s the run fails, and the step is taken all the same\n"
    "  without --shot, --dump, --measure or --time-switch the program runs until its icon's Quit or\n"
    "  SIGTERM";

namespace {

// A click of the run, or its end (the shot, the dump, the measure or the timing) when `press` is
// empty: taken `at` after the program runs, once the steps before it are taken and, when
// `property` is given, once the window's property of that name reads `value`.
struct Step {
    QString press;
    QString property;
    QString value;
    // In real milliseconds, already divided by the speed. parse() leaves it at zero, and
    // run_program_mode fills it in once the program runs.
    std::chrono::milliseconds at{0};
};

struct ProgramOptions {
    std::string machine;
    bool english = false;
    int width = 1120;
    int height = 720;
    // Empty when --page is absent, in which case the program keeps the page it opens on.
    std::optional<int> page;
    bool notice = true;
    bool read_only = false;
    bool scroll_to_bottom = false;
    double speed = 1.0;
    double after_s = 3.0;
    QString shot;
    QString dump;
    bool measure = false;
    std::optional<int> time_switch_to;
    QString home;
    std::vector<Step> presses;
    // While the arguments are read it also gathers a --when, which the next --press takes away
    // with it; what is left after the last argument belongs to the end of the run.
    Step end;  // its `at` is --after's

    // Decides whether the end step is queued at all. Without one of these four options, --after,
    // --scroll and a trailing --when have no effect, and the program runs until it is told to
    // quit.
    bool ends_by_itself() const { return measure || time_switch_to || !shot.isEmpty() || !dump.isEmpty(); }
};

// Reads the arguments from left to right. An unknown option, or a known one that lacks its value,
// falls through to the last branch and refuses the whole command line. On false, `o` may be partly
// filled and must not be used.
bool parse(int argc, char** argv, ProgramOptions& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        // Moves `i` on to the value and accepts it only when strtod stops at its very end, so "3s"
        // is refused. The isfinite test is needed because strtod also reads "inf" and "nan" as
        // numbers.
        const auto number = [&](double& into) {
            char* end = nullptr;
            into = std::strtod(argv[++i], &end);
            return end != nullptr && *end == '\0' && std::isfinite(into);
        };
        if (arg == "--machine" && has_value) {
            o.machine = argv[++i];
        } else if (arg == "--lang" && has_value) {
            // Only the first two letters count: "en_GB" gives English, and a value that does not
            // begin with "en" gives French.
            o.english = std::strncmp(argv[++i], "en", 2) == 0;
        } else if (arg == "--size" && has_value) {
            if (std::sscanf(argv[++i], "%dx%d", &o.width, &o.height) != 2) return false;
        } else if (arg == "--page" && has_value) {
            double page = 0;
            if (!number(page)) return false;
            // The fraction is cut off: 2.9 selects page 2.
            o.page = static_cast<int>(page);
        } else if (arg == "--notice" && has_value) {
            const std::string state = argv[++i];
            if (state != "shown" && state != "acknowledged") return false;
            o.notice = state == "shown";
        } else if (arg == "--read-only") {
            o.read_only = true;
        } else if (arg == "--scroll" && has_value) {
            const std::string where = argv[++i];
            if (where != "top" && where != "bottom") return false;
            o.scroll_to_bottom = where == "bottom";
        } else if (arg == "--speed" && has_value) {
            // A speed below 1 is refused, so the divisions by the speed further down can only
            // shorten a delay and never divide by zero.
            if (!number(o.speed) || o.speed < 1.0) return false;
        } else if (arg == "--after" && has_value) {
            if (!number(o.after_s) || o.after_s < 0) return false;
        } else if (arg == "--shot" && has_value) {
            o.shot = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == "--dump" && has_value) {
            o.dump = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == "--measure") {
            o.measure = true;
        } else if (arg == "--time-switch" && has_value) {
            double page = 0;
            if (!number(page)) return false;
            o.time_switch_to = static_cast<int>(page);
        } else if (arg == "--home" && has_value) {
            o.home = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == "--press" && has_value) {
            o.end.press = QString::fromLocal8Bit(argv[++i]);
            // Moves the pending step, with the --when gathered before it, into the clicks and
            // leaves a blank one behind. For example "--when a=1 --press B --when c=2" gives one
            // click on B that waits for a to read 1, and an end step that waits for c to read 2.
            o.presses.push_back(std::exchange(o.end, {}));
        } else if (arg == "--when" && has_value && o.end.property.isEmpty()) {
            // A second --when before any --press does not reach this branch and is refused, since
            // a step holds a single condition.
            const QString condition = QString::fromLocal8Bit(argv[++i]);
            const qsizetype equals = condition.indexOf(u'=');
            // -1 means there is no equals sign and 0 means there is no name before it; both are
            // refused. The first sign splits the text, so "title=a=b" waits for title to read
            // "a=b", and "title=" waits for an empty text.
            if (equals <= 0) return false;
            o.end.property = condition.left(equals);
            o.end.value = condition.mid(equals + 1);
        } else {
            return false;
        }
    }
    return !o.machine.empty();
}

// The process's environment with the user's folder moved into the run's own, so that a run
// never reads or writes the real user's configuration, Downloads or autostart entries.
class RunEnvironment final : public Environment {
public:
    explicit RunEnvironment(const std::filesystem::path& home) {
        const std::string base = path_to_utf8(home);
        overrides_["HOME"] = base;
        overrides_["XDG_CONFIG_HOME"] = base + "/.config";
        // An entry without a value reports the variable as unset, which differs from having no
        // entry, where the process's own value shows through.
        overrides_["APPDATA"] = std::nullopt;
        // Hides the variable from the program, so that the language of a run does not depend on
        // the shell it was started from.
        overrides_["MIRABEX_LANG"] = std::nullopt;
    }
    std::optional<std::string> variable(std::string_view name) const override {
        // A found entry is returned even when it is empty; falling back to the process here would
        // bring the hidden variables back.
        if (auto found = overrides_.find(std::string(name)); found != overrides_.end()) return found->second;
        return process_environment().variable(name);
    }
    std::chrono::system_clock::time_point now() const override { return process_environment().now(); }
    std::optional<std::filesystem::path> executable_path() const override { return process_environment().executable_path(); }
    std::filesystem::path working_folder() const override { return process_environment().working_folder(); }

private:
    std::map<std::string, std::optional<std::string>> overrides_;
};

// Runs beside a real instance of the program, and beside other runs: it takes no lock.
class NoInstanceLock final : public InstanceLock {
public:
    bool another_instance() const override { return false; }
    // The handler is dropped: with no lock taken, no later launch has an instance to wake.
    void on_activate(std::function<void()>) override {}
};

// The user's session of the run: its own files, and a report that is not opened in a browser.
class RunSession final : public UserSession {
public:
    explicit RunSession(std::shared_ptr<UserSession> inner) : inner_(std::move(inner)) {}
    bool run_key_present() override { return inner_->run_key_present(); }
    IoStatus set_run_key(std::string_view executable, bool on) override { return inner_->set_run_key(executable, on); }
    IoResult<std::filesystem::path> write_health_report(std::string_view html) override {
        return inner_->write_health_report(html);
    }
    // Answers with success, so the program goes on as if the file had been opened. The path is
    // printed with an explicit length because a string_view need not end with a null character.
    IoStatus open_in_explorer(std::string_view path) override {
        std::fprintf(stderr, "ouverture de %.*s (non faite par le lanceur)\n", static_cast<int>(path.size()), path.data());
        return Unit{};
    }

private:
    std::shared_ptr<UserSession> inner_;
};

// Counts the sampling thread's reports: the number of entries an eight-hour run has taken.
class CountingProvider final : public hal::HardwareProvider {
public:
    // Stands in front of the real provider and hands each call on unchanged, so the program
    // samples the same machine with or without it.
    explicit CountingProvider(std::shared_ptr<hal::HardwareProvider> inner) : inner_(std::move(inner)) {}
    long reports() const { return reports_; }

    hal::HalResult<hal::MemoryStatus> read_memory_status() override { return inner_->read_memory_status(); }
    hal::HalResult<hal::SystemTimes> read_system_times() override { return inner_->read_system_times(); }
    hal::HalResult<std::vector<hal::CoreCounters>> read_per_core_counters() override {
        return inner_->read_per_core_counters();
    }
    hal::HalResult<double> read_gpu_utilization() override { return inner_->read_gpu_utilization(); }
    hal::HalResult<hal::BatteryState> read_battery_state() override { return inner_->read_battery_state(); }
    hal::HalResult<hal::PowerStatus> read_power_status() override { return inner_->read_power_status(); }
    hal::HalResult<hal::SystemReport> collect_system_report() override {
        // Counted before the read, so a report that fails counts as well.
        ++reports_;
        return inner_->collect_system_report();
    }
    hal::HalResult<hal::KeyboardStatus> read_keyboard_backlight() override { return inner_->read_keyboard_backlight(); }
    hal::HalResult<hal::KeyboardStatus> write_keyboard_backlight(std::uint8_t level) override {
        return inner_->write_keyboard_backlight(level);
    }

private:
    std::shared_ptr<hal::HardwareProvider> inner_;
    // Atomic because the sampling thread adds to it while the interface thread reads it for
    // --measure.
    std::atomic<long> reports_{0};
};

// Searches depth first, an item before its children, and returns the first match, so with a
// repeated name the earliest in the tree wins. It follows the visual children, which are the ones
// laid out in the window, and not the QObject ones.
QQuickItem* find_named(QQuickItem* item, const QString& name) {
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = find_named(child, name)) return found;
    }
    return nullptr;
}

// A left click at the centre of the named item, delivered to the window as the mouse's own.
bool click_named(QQuickWindow* window, const QString& name) {
    QQuickItem* item = find_named(window->contentItem(), name);
    if (item == nullptr) return false;
    // The centre is taken in the item's own coordinates and then mapped, so nesting, scrolling and
    // scaling are accounted for. An unscaled item of 100x40 at (200, 300) in the scene is clicked
    // at (250, 320).
    const QPointF scene = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    const QPointF global = window->mapToGlobal(scene);
    QMouseEvent press(QEvent::MouseButtonPress, scene, scene, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // sendEvent runs the handlers before it returns, and they may destroy the item. The release
    // below therefore uses the positions computed beforehand and no longer touches `item`.
    QCoreApplication::sendEvent(window, &press);
    // The buttons argument is the state after the event: the left button is the one that changed,
    // and none is held any more.
    QMouseEvent release(QEvent::MouseButtonRelease, scene, scene, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(window, &release);
    return true;
}

// Takes the steps one after the other, each at its time and once its property reads its value.
class StepRunner {
public:
    using Take = std::function<void(const Step&)>;
    // `context` owns the timers' callbacks: when it is destroyed, pending steps are dropped.
    // `window` is the object whose properties are read. The timers also capture `this`, so the
    // runner must neither move nor be destroyed while steps remain. The times of the steps count
    // from this constructor.
    StepRunner(QObject& context, const QObject& window, std::vector<Step> steps, Take take, int& status)
        : context_(context), window_(window), steps_(std::move(steps)), take_(std::move(take)), status_(status) {
        since_.start();
    }

    void start() { next(0); }

private:
    // Real seconds, not divided by the speed, and counted for each step from the moment its own
    // time has come.
    static constexpr std::chrono::seconds kLongestWait{30};

    // Waits for what is left of the step's time. A step due at 1000 ms with 400 ms gone waits 600
    // ms; when an earlier step was held past that time, the remainder is negative and is raised to
    // zero, so the step follows at once but still in order. Even a zero wait goes through the
    // event loop.
    void next(std::size_t k) {
        if (k == steps_.size()) return;
        const auto left = steps_[k].at - std::chrono::milliseconds(since_.elapsed());
        QTimer::singleShot(std::max(left, std::chrono::milliseconds(0)), &context_,
                           [this, k] { hold(k, QDeadlineTimer(kLongestWait)); });
    }

    // Checks the condition of step k and takes the step when it is met. While it is not, the
    // method returns to the event loop and calls itself again through a timer, which lets the
    // program do the work being waited for.
    void hold(std::size_t k, const QDeadlineTimer& limit) {
        const Step& step = steps_[k];
        if (!step.property.isEmpty()) {
            const QVariant now = window_.property(step.property.toUtf8().constData());
            // An invalid value means the object has no such property, so waiting would be
            // pointless: the run is marked as failed and the step goes ahead.
            if (!now.isValid()) {
                std::fprintf(stderr, "aucune propriété %s à attendre\n", step.property.toUtf8().constData());
                status_ = 1;
            } else if (now.toString() != step.value) {
                // The comparison is made on text: a boolean reads "true" or "false", and a whole
                // number its digits.
                if (!limit.hasExpired()) {
                    QTimer::singleShot(10, &context_, [this, k, limit] { hold(k, limit); });
                    return;
                }
                std::fprintf(stderr, "%s vaut encore %s au lieu de %s après %lld s\n", step.property.toUtf8().constData(),
                             now.toString().toUtf8().constData(), step.value.toUtf8().constData(),
                             static_cast<long long>(kLongestWait.count()));
                status_ = 1;
            }
        }
        // Reached when there is no condition, when it is met, and also after either failure, so
        // one missed condition does not leave the run hanging.
        take_(step);
        next(k + 1);
    }

    QObject& context_;
    const QObject& window_;
    std::vector<Step> steps_;
    Take take_;
    int& status_;
    QElapsedTimer since_;
};

// A shipped machine by name, else the folder as given.
std::filesystem::path machine_folder(const std::string& machine) {
    // An existing folder comes first, relative to the current one, so a local folder named like a
    // shipped machine hides it. Otherwise the name is looked up under MIRABEX_MACHINES_DIR; an
    // absolute path that does not exist stays as given, since joining an absolute path replaces
    // the left side.
    const std::filesystem::path given = path_from_utf8(machine);
    if (std::filesystem::is_directory(given)) return given;
    return path_from_utf8(MIRABEX_MACHINES_DIR) / given;
}

}  // namespace

// Looks for the exact word anywhere among the arguments and leaves their checking to parse().
bool program_mode_requested(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--machine") == 0) return true;
    }
    return false;
}

// Returns 2 for a wrong command line and 1 when the notice marker or the replayed machine fails;
// otherwise the program's own exit status, or that of the steps.
int run_program_mode(int argc, char** argv, WindowingSystem windowing) {
    QElapsedTimer since_main;
    // Started before anything else, so that the times printed by --measure include the parsing and
    // the toolkit's start-up.
    since_main.start();
    ProgramOptions options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s\n", kProgramModeUsage);
        return 2;
    }
    // Has to come before QApplication, which aborts the process when it cannot reach a windowing
    // system.
    if (windowing.missing) return no_windowing_system(*windowing.missing);
    QApplication app(argc, argv);
    windowing.asked.reset();  // the toolkit holds its own connection now
    // Closing the window must not end the run, because the program lives on behind its icon; only
    // an explicit quit does.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName(QStringLiteral("Mirabex"));

    // Declared ahead of the ports and adapters, so it is destroyed after them and the folder is
    // removed once they no longer use it. With --home it stays empty and the folder is kept.
    std::optional<QTemporaryDir> temporary_home;
    std::filesystem::path home;
    if (options.home.isEmpty()) {
        temporary_home.emplace();
        home = path_from_utf8(temporary_home->path().toStdString());
    } else {
        home = path_from_utf8(options.home.toStdString());
        std::filesystem::create_directories(home);
    }
    // As on a desktop that has one: the health report is written there.
    std::filesystem::create_directories(home / "Downloads");
    // The ports keep a pointer to this object, so it has to outlive run_mirabex_ui.
    const RunEnvironment environment(home);
    // "shown" writes nothing and removes nothing: a marker already present in a reused --home
    // stays there.
    if (!options.notice) {
        if (auto accepted = accept_notice(environment); !accepted) {
            std::fprintf(stderr, "marqueur de l'avertissement non écrit\n");
            return 1;
        }
    }

    // Shared by the replayed machine and, above speed 1, by the thermal clock, so that readings
    // and their times advance together.
    const auto clock = std::make_shared<replay::ReplayClock>(options.speed);
    MachineAccess machine;
    if (options.machine == "native") {
        machine = native_machine_access(environment);
    } else {
        auto data = replay::load_replay_folder(machine_folder(options.machine));
        if (!data) {
            std::fprintf(stderr, "machine rejouée illisible : %s\n", data.error().c_str());
            return 1;
        }
        std::fprintf(stderr, "machine rejouée : %s\n", replay::replay_name(*data.value()).c_str());
        // The data is moved away here, which is why its name is printed first.
        machine = replay::replay_machine_access(std::move(data).value(), clock);
    }
    // The wrapper goes in before the machine is handed to the ports; this second reference is kept
    // to read the count at the end.
    auto counting = std::make_shared<CountingProvider>(machine.sampling_provider);
    machine.sampling_provider = counting;

    ApplicationAdapter application;
    SchedulerAdapter real_timers;
    replay::TimeLapseScheduler timers(real_timers, options.speed);
    StartupPorts ports = native_startup_ports(application, timers, std::make_shared<ClipboardAdapter>());
    ports.machine = std::move(machine);
    ports.environment = &environment;
    ports.session = std::make_shared<RunSession>(native_user_session(environment));
    ports.acquire_instance = [] { return std::make_unique<NoInstanceLock>(); };
    if (options.speed > 1.0) {
        // The floor of one millisecond keeps a high speed from bringing the period down to zero.
        // At speed 1 the ports keep their own period and clock.
        ports.sampling_period = std::max(timers.scaled(SamplingWorker::default_period), std::chrono::milliseconds(1));
        ports.thermal_clock = [clock] { return clock->now(); };
    }

    // Filled by the callbacks below while run_mirabex_ui runs. The tray pointer stays null when no
    // icon is created, and the dump receives it as it is.
    ShellWindow* shell = nullptr;
    TrayIcon* tray = nullptr;
    int status = 0;
    // Optional because the runner holds references to the window, which does not exist yet;
    // emplace builds it in place later.
    std::optional<StepRunner> runner;
    double cpu_at_loop = 0;
    QElapsedTimer since_loop;
    double tray_ms = 0;
    application.on_tray_created([&](TrayIcon& icon) {
        tray = &icon;
        tray_ms = static_cast<double>(since_main.nsecsElapsed()) / 1e6;
    });
    application.on_window_created([&](ShellWindow& made) {
        shell = &made;
        QQuickWindow* window = made.window();
        window->resize(options.width, options.height);
        if (options.measure) {
            // The machine read and the interface loaded: everything start-up does before the window.
            const double made_ms = static_cast<double>(since_main.nsecsElapsed()) / 1e6;
            // The signal comes with every frame, and this flag lets only the first one print. It
            // is shared because the lambda cannot change a value it has captured by copy.
            auto first = std::make_shared<bool>(true);
            // Naming the window as context brings the call to its own thread, as frameSwapped may
            // be emitted from the render thread. An icon time of 0 in the output means the icon
            // had not been made by the first frame.
            QObject::connect(window, &QQuickWindow::frameSwapped, window, [first, made_ms, &tray_ms, &since_main] {
                if (!std::exchange(*first, false)) return;
                std::printf("first frame: %.0f ms after main, %.0f ms after exec, %.0f ms of processor time\n"
                            "  after main: window made %.0f ms, icon made %.0f ms\n",
                            static_cast<double>(since_main.nsecsElapsed()) / 1e6, seconds_since_exec() * 1000.0,
                            cpu_seconds() * 1000.0, made_ms, tray_ms);
                std::fflush(stdout);
            });
        }
        // Once the program runs: the page a click would select, then the look after a while.
        application.post([&] {
            // Both starting points are taken here, so that --measure leaves the start-up out of
            // its processor share.
            cpu_at_loop = cpu_seconds();
            since_loop.start();
            if (options.page && shell != nullptr) {
                shell->contract().setProperty("page_index", *options.page);
                shell->contract().page_selected(*options.page);
            }
            std::vector<Step> steps = options.presses;
            for (std::size_t k = 0; k < steps.size(); ++k) {
                // One second of the machine's time apart, counted from 1: at speed 2 the third
                // click is due after 1500 ms.
                steps[k].at = std::chrono::milliseconds(static_cast<long long>(1000.0 * static_cast<double>(k + 1) / options.speed));
            }
            if (options.ends_by_itself()) {
                // The end always comes last in the list, so it waits for the clicks even when its
                // time is earlier: with three clicks and --after 1 at speed 1, it is taken after
                // the third click, at about 3 s. For --after 28800 at speed 1000 it is due after
                // 28.8 s.
                steps.push_back(options.end);
                steps.back().at = std::chrono::milliseconds(static_cast<long long>(options.after_s * 1000.0 / options.speed));
            }
            runner.emplace(*shell->window(), shell->contract(), std::move(steps), [&](const Step& step) {
                if (!step.press.isEmpty()) {
                    // A missing item marks the run as failed, but the following steps are still
                    // taken, so the shot and the dump can show what was there instead.
                    if (click_named(shell->window(), step.press)) return;
                    std::fprintf(stderr, "aucun élément nommé %s à cliquer\n", step.press.toUtf8().constData());
                    status = 1;
                    return;
                }
                if (options.scroll_to_bottom) scroll_to_bottom(shell->window()->contentItem());
                // The pause is in real time and lets the scrolled content be laid out and drawn
                // before it is captured. The callback outlives this call, and what it uses are
                // locals of run_program_mode.
                QTimer::singleShot(options.scroll_to_bottom ? 150 : 0, shell->window(), [&] {
                    if (!options.shot.isEmpty()) {
                        const QImage image = shell->window()->grabWindow();
                        const bool saved = image.save(options.shot);
                        std::fprintf(stderr, "%s %dx%d -> %s\n", saved ? "saved" : "FAILED", image.width(), image.height(),
                                     options.shot.toUtf8().constData());
                        if (!saved) status = 1;
                    }
                    if (!options.dump.isEmpty()) {
                        QFile out(options.dump);
                        const QByteArray json = QJsonDocument(dump_window(*shell, tray)).toJson(QJsonDocument::Indented);
                        // A short write counts as a failure, as does a file that cannot be opened.
                        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(json) != json.size()) {
                            std::fprintf(stderr, "FAILED -> %s\n", options.dump.toUtf8().constData());
                            status = 1;
                        }
                    }
                    // Comes after the shot and the dump, so that its page switches do not show in
                    // them.
                    if (options.time_switch_to) {
                        time_page_switch(*shell->window(), shell->contract(), *options.time_switch_to, 20);
                    }
                    if (options.measure) {
                        // Last of the four, so when several are asked for together, the time spent
                        // on the others is included. Half a second of processor time over 25 s
                        // prints as 2.00 % of one core.
                        const double wall = static_cast<double>(since_loop.nsecsElapsed()) / 1e9;
                        const double used = cpu_seconds() - cpu_at_loop;
                        std::printf("after %.0f s of the machine's time (%.1f s): resident %.1f MB, "
                                    "processor %.2f s (%.2f %% of one core), %ld samples taken\n",
                                    options.after_s, wall, static_cast<double>(resident_kib()) / 1024.0, used,
                                    wall > 0 ? used / wall * 100.0 : 0.0, counting->reports());
                        std::fflush(stdout);
                    }
                    // Ends the event loop, so that control returns from run_mirabex_ui below.
                    application.quit();
                });
            }, status);
            runner->start();
        });
    });

    // A termination request leaves through the same quit as the end of a run, so the function
    // returns normally and the temporary folder is removed.
    quit_on_termination_requests([&application] { application.quit(); });
    // The first entry stands where a command line has the program's name; the rest are options as
    // a user would type them.
    std::vector<std::string> arguments{"mirabex-ui", "--lang", options.english ? "en" : "fr", "--profiles",
                                       MIRABEX_PROFILES_DIR};
    if (options.read_only) arguments.emplace_back("--read-only");
    const int exit_status = run_mirabex_ui(arguments, std::move(ports));
    // The program's own failure takes precedence; a failed click, wait, shot or dump shows only
    // when the program itself ended with 0.
    return exit_status != 0 ? exit_status : status;
}

}  // namespace mirabex::ui::qt
