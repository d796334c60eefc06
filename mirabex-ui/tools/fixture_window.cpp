// Test-only launcher. Fixture mode: opens the shell window with fixture values, then either
// writes a screenshot or measures start-up (first frame, resident memory, idle processor use).
// Program mode (--machine): runs the real program on this machine or on a replayed one, with
// the options of program_mode.cpp's usage text.
//
//   mirabex-ui-fixture [--lang fr|en] [--size WxH] [--notice shown|acknowledged] [--page N]
//                      [--data machine|crowded] [--scroll top|bottom] [--live SETTINGS]
//                      (--shot FILE.png | --measure | --time-switch PAGE)
//   and the options of the Diagnostics, Settings and About pages' values (fixture_diagnostics.h)
//   and of the Devices page's values (devices_fixture.h)
//
//   mirabex-ui-fixture --help | -h    prints this usage, the program mode's included
//
// --live sets what the Monitoring, Performance, Thermal and Battery pages show (live_pages_fixture.h);
// --time-switch times twenty switches from --page to PAGE.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "devices_fixture.h"
#include "fixture_data.h"
#include "fixture_diagnostics.h"
#include "launcher_support.h"
#include "live_pages_fixture.h"
#include "program_mode.h"
#include "qt/shell_window.h"
#include "qt/tray_icon.h"
#include "qt/windowing_system.h"
#include "texts/ui_texts.h"
#include "window/shell_texts.h"

using namespace mirabex::ui;
using mirabex::ui::qt::cpu_seconds;
using mirabex::ui::qt::resident_kib;
using mirabex::ui::qt::scroll_to_bottom;
using mirabex::ui::qt::seconds_since_exec;

namespace {

struct Options {
    bool english = false;
    int width = 1120;
    int height = 720;
    bool notice = true;
    int page = 0;
    qt::FixtureData data = qt::FixtureData::machine;
    bool scroll_to_bottom = false;
    qt::LivePagesFixture live;
    int time_switch_to = -1;
    QString shot;
    bool measure = false;
};

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "--lang" && has_value) {
            o.english = std::strncmp(argv[++i], "en", 2) == 0;
        } else if (arg == "--size" && has_value) {
            if (std::sscanf(argv[++i], "%dx%d", &o.width, &o.height) != 2) return false;
        } else if (arg == "--notice" && has_value) {
            o.notice = std::strcmp(argv[++i], "acknowledged") != 0;
        } else if (arg == "--page" && has_value) {
            o.page = std::atoi(argv[++i]);
        } else if (arg == "--data" && has_value) {
            const std::string name = argv[++i];
            if (name != "machine" && name != "crowded") return false;
            o.data = name == "crowded" ? qt::FixtureData::crowded : qt::FixtureData::machine;
        } else if (arg == "--scroll" && has_value) {
            const std::string where = argv[++i];
            if (where != "top" && where != "bottom") return false;
            o.scroll_to_bottom = where == "bottom";
        } else if (arg == "--live" && has_value) {
            if (!qt::parse_live_pages_fixture(argv[++i], o.live)) return false;
        } else if (arg == "--shot" && has_value) {
            o.shot = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == "--time-switch" && has_value) {
            o.time_switch_to = std::atoi(argv[++i]);
        } else if (arg == "--measure") {
            o.measure = true;
        } else {
            return false;
        }
    }
    return o.measure || !o.shot.isEmpty() || o.time_switch_to >= 0;
}

// Both modes' options: asked for, on standard output; after a refused command line, on standard error.
void write_usage(std::FILE* to) {
    std::fputs("usage: mirabex-ui-fixture [--lang fr|en] [--size WxH] [--notice shown|acknowledged] "
               "[--page N] [--data machine|crowded] [--scroll top|bottom] [--live SETTINGS]\n"
               "                          (--shot FILE.png | --measure | --time-switch PAGE)\n",
               to);
    std::fprintf(to, "       %s\n", qt::kDiagnosticsFixtureUsage);
    std::fprintf(to, "       %s\n", qt::kDevicesFixtureUsage);
    std::fprintf(to, "   or: %s\n", qt::kProgramModeUsage);
}

int usage_error() {
    write_usage(stderr);
    return 2;
}

bool help_requested(int argc, char** argv) {
    return argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
}

}  // namespace

int main(int argc, char** argv) {
    if (help_requested(argc, argv)) {
        write_usage(stdout);
        return 0;
    }
    // Where no windowing system can start, Qt would abort: the program's own line instead, once
    // the command line has been read.
    qt::WindowingSystem windowing = qt::find_windowing_system(std::vector<std::string>(argv, argv + argc));
    if (qt::program_mode_requested(argc, argv)) return qt::run_program_mode(argc, argv, std::move(windowing));
    QElapsedTimer since_main;
    since_main.start();
    const qt::DiagnosticsFixtureOptions diagnostics = qt::take_diagnostics_fixture_options(argc, argv);
    const qt::DevicesFixture devices = qt::take_devices_fixture_options(argc, argv);
    Options options;
    // Without a toolkit none takes its own options (-platform ...) out of the command line, which
    // is the launcher's alone there.
    if (windowing.missing) {
        if (!parse(argc, argv, options)) return usage_error();
        return qt::no_windowing_system(*windowing.missing);
    }
    QApplication app(argc, argv);
    windowing.asked.reset();  // the toolkit holds its own connection now
    QApplication::setQuitOnLastWindowClosed(false);
    const qint64 application_ns = since_main.nsecsElapsed();
    if (!parse(argc, argv, options)) return usage_error();

    auto created = qt::ShellWindow::create();
    if (!created) {
        std::fprintf(stderr, "%s\n", created.error().toUtf8().constData());
        return 1;
    }
    std::unique_ptr<qt::ShellWindow> shell = std::move(created).value();
    const qint64 interface_ns = since_main.nsecsElapsed();
    const UiTexts& texts = UiTexts::select(options.english);
    qt::fill_shell_texts(shell->globals(), texts);
    qt::MainWindow& window = shell->contract();
    qt::fill_fixture_values(window, texts, options.data);
    qt::fill_diagnostics_fixture(window, texts, diagnostics);
    qt::fill_devices_fixture(shell->globals(), texts, devices);
    qt::fill_live_pages_fixture(window, texts, options.live);
    window.setProperty("page_index", options.page);
    window.setProperty("notice_acknowledged", !options.notice);
    window.on_notice_continue([&window] { window.setProperty("notice_acknowledged", true); });

    qt::TrayIcon tray;
    for (int plan = 0; plan < 3; ++plan) {
        tray.set_plan_label(plan, QString::fromStdString(std::string(texts[kPlanLabelEntries[plan]])));
    }

    const qint64 tray_ns = since_main.nsecsElapsed();

    QQuickWindow* native = shell->window();
    native->resize(options.width, options.height);
    qint64 shown_ns = 0;

    bool first_frame = true;
    QObject::connect(native, &QQuickWindow::frameSwapped, native, [&] {
        if (!first_frame) return;
        first_frame = false;
        if (options.time_switch_to >= 0) {
            QTimer::singleShot(300, native, [&] {
                qt::time_page_switch(*native, window, options.time_switch_to, 20);
                QCoreApplication::quit();
            });
            return;
        }
        if (options.measure) {
            const auto ms = [](qint64 ns) { return static_cast<double>(ns) / 1e6; };
            std::printf("first frame: %.0f ms after main, %.0f ms after exec, %.0f ms of processor time\n",
                        ms(since_main.nsecsElapsed()), seconds_since_exec() * 1000.0, cpu_seconds() * 1000.0);
            std::printf("  after main: application %.0f ms, interface loaded %.0f ms, tray %.0f ms, shown %.0f ms\n",
                        ms(application_ns), ms(interface_ns), ms(tray_ns), ms(shown_ns));
            std::fflush(stdout);
            return;
        }
        // Let the frame settle (late text layout), then grab what is on screen.
        QTimer::singleShot(options.scroll_to_bottom ? 150 : 0, native, [&] {
            if (options.scroll_to_bottom) scroll_to_bottom(native->contentItem());
        });
        QTimer::singleShot(300, native, [&] {
            const QImage image = native->grabWindow();
            const bool saved = image.save(options.shot);
            std::fprintf(stderr, "%s %dx%d -> %s\n", saved ? "saved" : "FAILED", image.width(), image.height(),
                         options.shot.toUtf8().constData());
            QCoreApplication::exit(saved ? 0 : 1);
        });
    });

    if (options.measure) {
        static double cpu_at_start = 0;
        QTimer::singleShot(5000, native, [] {
            std::printf("resident after 5 s: %.1f MB\n", static_cast<double>(resident_kib()) / 1024.0);
            std::fflush(stdout);
            cpu_at_start = cpu_seconds();
        });
        QTimer::singleShot(35000, native, [] {
            const double used = cpu_seconds() - cpu_at_start;
            std::printf("idle processor over 30 s: %.3f s, %.2f %% of one core\n", used, used / 30.0 * 100.0);
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    }

    native->show();
    shown_ns = since_main.nsecsElapsed();
    return QCoreApplication::exec();
}
