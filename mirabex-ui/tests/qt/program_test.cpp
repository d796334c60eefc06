// The real program on this machine's Linux backend: its start-up through the Qt adapters in
// this process, and its binary as a second start or as a process the system asks to stop.
#include <QFile>
#include <QProcess>
#include <QQuickItem>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "core/startup/startup.h"
#include "qt/application_adapter.h"
#include "qt/clipboard_adapter.h"
#include "qt/record_list_model.h"
#include "qt/scheduler_adapter.h"
#include "qt/shell_window.h"
#include "qt/tray_icon.h"
#include "replay/replay_machine.h"
#include "replay/time_lapse_scheduler.h"
#include "support/bounds.h"
#include "support/file_text.h"
#include "support/own_user.h"

using namespace mirabex::ui;
using mirabex::ui::testing::kBound;
using mirabex::ui::testing::kBoundMs;
using mirabex::ui::testing::OwnUserTest;

namespace {

namespace fs = std::filesystem;

// What a scenario reaches of the running program.
struct Running {
    qt::ApplicationAdapter* application = nullptr;
    qt::ShellWindow* shell = nullptr;
    qt::TrayIcon* tray = nullptr;

    QVariant property(const char* name) const { return shell->contract().property(name); }

    QQuickItem* find(const char* name) const { return find_in(shell->window()->contentItem(), QString::fromUtf8(name)); }
    static QQuickItem* find_in(QQuickItem* item, const QString& name) {
        if (item->objectName() == name) return item;
        for (QQuickItem* child : item->childItems()) {
            if (QQuickItem* found = find_in(child, name)) return found;
        }
        return nullptr;
    }
    void click(const char* name) const {
        QQuickItem* item = find(name);
        ASSERT_NE(item, nullptr) << name;
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(shell->window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
};

// Steps that run one after the other on the interface thread, each as soon as what it waits for
// holds (a step without a condition runs at once). The program is never timed: a step waits for
// what the program shows, and only the run's bound ends a wait that never ends.
struct Step {
    const char* waits_for;
    std::function<bool(const Running&)> ready;
    std::function<void(Running&)> run;
};

class ProgramTest : public OwnUserTest {
protected:
    fs::path notice_marker() const { return home() / ".config" / "Mirabex" / "notice-accepted"; }
    fs::path instance_socket() const { return runtime() / "Mirabex.SingleInstance.socket"; }
    fs::path instance_lock() const { return runtime() / "Mirabex.SingleInstance.lock"; }
    fs::path journal() const { return home() / ".config" / "Mirabex" / "journal.log"; }

    // Runs the program in this process, with the steps once its event loop runs; the last
    // step must end it. Returns its exit status.
    int run_program(std::vector<std::string> extra, std::vector<Step> steps) {
        qt::ApplicationAdapter application;
        qt::SchedulerAdapter scheduler;
        Running running{&application};
        application.on_tray_created([&](qt::TrayIcon& icon) { running.tray = &icon; });
        std::string waiting = "the window";
        application.on_window_created([&](qt::ShellWindow& shell) {
            running.shell = &shell;
            application.post([&] { play(running, steps, 0, waiting); });
        });
        // However a scenario goes wrong, the run ends.
        QTimer bound;
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, [&] {
            ADD_FAILURE() << "the program was still running at the bound, waiting for " << waiting;
            application.quit();
        });
        bound.start(kBound);

        std::vector<std::string> arguments{"mirabex-ui", "--profiles", MIRABEX_PROFILES_DIR};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        ::testing::internal::CaptureStderr();  // no notification area offscreen
        const int status = run_mirabex_ui(arguments, native_startup_ports(application, scheduler,
                                                                          std::make_shared<qt::ClipboardAdapter>()));
        errors = ::testing::internal::GetCapturedStderr();
        return status;
    }

    static void play(Running& running, std::vector<Step>& steps, std::size_t next, std::string& waiting) {
        if (next == steps.size()) {
            waiting = "the last step to end the program";
            return;
        }
        waiting = steps[next].waits_for;
        auto* poll = new QTimer(running.shell->window());
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, poll, [&running, &steps, next, &waiting, poll] {
            if (steps[next].ready && !steps[next].ready(running)) return;
            poll->stop();
            poll->deleteLater();
            steps[next].run(running);
            play(running, steps, next + 1, waiting);
        });
        poll->start();
    }

    // The program's binary with this test's user, offscreen.
    QProcessEnvironment program_environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return environment;
    }

    // The same user in a session with no windowing system at all (a console login, ssh).
    QProcessEnvironment no_windowing_environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_SESSION_TYPE"}) {
            environment.remove(QString::fromLatin1(name));
        }
        return environment;
    }

    // Sessions that name a windowing system nobody serves: the toolkit would abort in each.
    struct DeadSession {
        const char* what;
        QProcessEnvironment environment;
        const char* reason;  // what the error line names
    };
    std::vector<DeadSession> dead_sessions() const {
        const auto with = [this](std::initializer_list<std::pair<const char*, const char*>> variables) {
            QProcessEnvironment environment = no_windowing_environment();
            for (const auto& [name, value] : variables) environment.insert(QString::fromLatin1(name), QString::fromLatin1(value));
            return environment;
        };
        return {
            {"an X display nobody serves", with({{"DISPLAY", ":999"}}), ":999"},
            {"a Wayland display nobody serves", with({{"WAYLAND_DISPLAY", "mirabex-no-compositor"}}), "mirabex-no-compositor"},
            {"the X platform named without a display", with({{"QT_QPA_PLATFORM", "xcb"}}), "DISPLAY"},
        };
    }

    // The real binary, alone, in `environment`: it ends by itself.
    static void start_binary(QProcess& program, const QProcessEnvironment& environment) {
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(MIRABEX_UI_PROGRAM), {QStringLiteral("--profiles"), QStringLiteral(MIRABEX_PROFILES_DIR)});
    }

    // The instance lock is free and its socket gone: the teardown released what start-up took.
    void expect_instance_released() const {
        EXPECT_FALSE(fs::exists(instance_socket()));
        const int lock = ::open(instance_lock().c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(lock, 0);
        EXPECT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0) << "the instance lock is still held";
        ::close(lock);
    }

    std::string errors;
};

TEST_F(ProgramTest, ShowsTheNoticeUntilItIsAcknowledgedOnceAndQuitsFromTheIconOrByClosing) {
    const int first = run_program({}, {
        {"the notice on the shown window",
         [](const Running& r) {
             const QQuickItem* check = r.find("notice_check");
             return r.shell->window()->isVisible() && check != nullptr && check->width() > 0;
         },
         [](Running& r) {
             EXPECT_FALSE(r.property("notice_acknowledged").toBool());
             EXPECT_NE(r.find("notice_page"), nullptr);
             r.click("notice_check");
         }},
        {"the box checked and Continue enabled",
         [](const Running& r) {
             const QQuickItem* button = r.find("notice_continue");
             return button != nullptr && button->isEnabled();
         },
         [](Running& r) {
             EXPECT_TRUE(r.find("notice_check")->property("checked").toBool());
             r.click("notice_continue");
         }},
        {"the notice gone", [](const Running& r) { return r.find("notice_page") == nullptr; },
         [this](Running& r) {
             EXPECT_TRUE(r.property("notice_acknowledged").toBool());
             std::ifstream marker(notice_marker());
             std::string text;
             std::getline(marker, text);
             EXPECT_EQ(text, "1");
             // Running in the background, but offscreen no icon could bring a hidden window
             // back: closing it ends the program, the icon set invisible first.
             EXPECT_TRUE(r.property("run_in_background_checked").toBool());
             r.shell->window()->close();
             EXPECT_FALSE(r.tray->visible());
         }},
    });
    EXPECT_EQ(first, 0) << errors;
    EXPECT_NE(errors.find("zone de notification indisponible : fermer la fenêtre quitte Mirabex\n"), std::string::npos)
        << errors;

    const int second = run_program({}, {
        {"the window", nullptr,
         [](Running& r) {
             EXPECT_TRUE(r.property("notice_acknowledged").toBool());
             EXPECT_EQ(r.find("notice_page"), nullptr);
             r.tray->raise_quit();
         }},
    });
    EXPECT_EQ(second, 0) << errors;
}

// The machine's own readings reach the window every second.
TEST_F(ProgramTest, TheLiveMetricsMoveWhileItRuns) {
    const auto curve_of = [](const Running& r) {
        const auto* curves = qobject_cast<qt::RecordListModelBase*>(r.property("metric_curves").value<QAbstractItemModel*>());
        return curves == nullptr || curves->count() < 4 ? QString() : curves->get(0).value(QStringLiteral("curve")).toString();
    };
    QString first_curve;
    const int status = run_program({}, {
        {"a first processor curve", [&](const Running& r) { return !curve_of(r).isEmpty(); },
         [&](Running& r) {
             first_curve = curve_of(r);
             EXPECT_GT(r.property("logical_core_count").toInt(), 0);
         }},
        {"the processor curve to move", [&](const Running& r) { return curve_of(r) != first_curve; },
         [&](Running& r) {
             const auto* cores = qobject_cast<qt::RecordListModelBase*>(r.property("core_rows").value<QAbstractItemModel*>());
             EXPECT_EQ(cores->count(), r.property("logical_core_count").toInt());
             r.application->quit();
         }},
    });
    EXPECT_EQ(status, 0) << errors;
}

// The launcher's time-lapse: a replayed machine whose clock, sampling thread and timers all run
// a thousand times faster fills the thermal history as hours would, one point a minute.
TEST_F(ProgramTest, AReplayedMachineLivesThroughHoursInSeconds) {
    qt::ApplicationAdapter application;
    qt::SchedulerAdapter real_timers;
    replay::TimeLapseScheduler timers(real_timers, 1000.0);
    auto data = replay::load_replay_folder(fs::path(MIRABEX_MACHINES_DIR) / "thinkpad-x1-nano");
    ASSERT_TRUE(data.ok()) << data.error();
    const auto clock = std::make_shared<replay::ReplayClock>(1000.0);
    StartupPorts ports = native_startup_ports(application, timers, std::make_shared<qt::ClipboardAdapter>());
    ports.machine = replay::replay_machine_access(std::move(data).value(), clock);
    ports.sampling_period = timers.scaled(SamplingWorker::default_period);
    ports.thermal_clock = [clock] { return clock->now(); };

    std::size_t points = 0;
    application.on_window_created([&](qt::ShellWindow& shell) {
        auto* poll = new QTimer(shell.window());
        poll->setInterval(50);
        QObject::connect(poll, &QTimer::timeout, poll, [&] {
            const auto* chart = qobject_cast<qt::RecordListModelBase*>(
                shell.contract().property("thermal_chart").value<QAbstractItemModel*>());
            if (chart == nullptr || chart->count() == 0) return;
            const QString curve = chart->get(0).value(QStringLiteral("curve")).toString();
            points = 0;
            for (const QString& token : curve.split(QLatin1Char(' '))) points += token == "L" || token == "M";
            if (points >= 20) application.quit();
        });
        poll->start();
        QTimer::singleShot(kBound, shell.window(), [&] { application.quit(); });
    });
    ::testing::internal::CaptureStderr();
    const std::vector<std::string> arguments{"mirabex-ui", "--profiles", MIRABEX_PROFILES_DIR};
    EXPECT_EQ(run_mirabex_ui(arguments, std::move(ports)), 0);
    ::testing::internal::GetCapturedStderr();
    // Twenty points are twenty minutes of the machine's time, reached in seconds; a machine
    // living in real time would have drawn one a minute, a few by the time the bound ends it.
    static_assert(kBound < std::chrono::minutes(19), "a machine in real time would reach twenty points by the bound");
    EXPECT_GE(points, 20U);
}

// The single-instance check comes first: a later start hands over to the running instance even
// from a session where it could not open a window of its own.
TEST_F(ProgramTest, ASecondStartShowsTheFirstAndEndsAtOnce) {
    struct Session {
        std::string session;
        QProcessEnvironment environment;
    };
    std::vector<Session> cases{{"offscreen", program_environment()}, {"no windowing system", no_windowing_environment()}};
    for (const DeadSession& dead : dead_sessions()) cases.push_back({dead.what, dead.environment});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.session);
        QProcess second;
        second.setProcessEnvironment(c.environment);
        const int status = run_program({"--background"}, {
            {"the loop", nullptr,
             [&](Running& r) {
                 // Offscreen there is no notification area: started in the background, the
                 // window shows at once on the Monitoring page, since no icon could open it.
                 EXPECT_TRUE(r.shell->window()->isVisible());
                 EXPECT_EQ(r.property("page_index").toInt(), 2);
                 // Its Hide button cannot hide it where no icon would open it: it is minimised,
                 // and the second start brings it back.
                 r.shell->contract().hide_now();
                 EXPECT_TRUE(r.shell->window()->isVisible());
                 EXPECT_TRUE(r.shell->window()->windowStates() & Qt::WindowMinimized);
                 second.start(QStringLiteral(MIRABEX_UI_PROGRAM), {});
             }},
            // The loop goes on meanwhile: the request comes over the socket and is posted to it.
            {"the second start to end and the window to be restored",
             [&](const Running& r) {
                 return second.state() == QProcess::NotRunning &&
                        !(r.shell->window()->windowStates() & Qt::WindowMinimized);
             },
             [&](Running& r) {
                 EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
                 // Handed over without a word: no error line, whatever the session could not open.
                 const std::string said = second.readAllStandardError().toStdString();
                 EXPECT_EQ(second.exitCode(), 0) << said;
                 EXPECT_EQ(said.find("Error"), std::string::npos) << said;
                 EXPECT_TRUE(r.shell->window()->isVisible());
                 r.tray->raise_quit();
             }},
        });
        EXPECT_EQ(status, 0) << errors;
        for (const char* why : {"zone de notification indisponible : la fenêtre est affichée malgré --background\n",
                                "zone de notification indisponible : la fenêtre est réduite au lieu d'être masquée\n"}) {
            EXPECT_NE(errors.find(why), std::string::npos) << errors;
        }
    }
}

// Alone in a session with no windowing system, or one whose display does not answer, the
// program says why on its error stream and ends with status 1, where the toolkit would have
// aborted; what it took is released.
TEST_F(ProgramTest, WithoutAWindowingSystemItSaysWhyAndEndsWithStatusOne) {
    std::vector<DeadSession> cases{{"no windowing system", no_windowing_environment(), "DISPLAY"}};
    for (DeadSession& dead : dead_sessions()) cases.push_back(std::move(dead));
    for (const DeadSession& c : cases) {
        SCOPED_TRACE(c.what);
        QProcess program;
        start_binary(program, c.environment);
        ASSERT_TRUE(program.waitForFinished(kBoundMs));
        const std::string errors = program.readAllStandardError().toStdString();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << errors;
        EXPECT_EQ(program.exitCode(), 1) << errors;
        const std::size_t line = errors.rfind("Error: ");
        EXPECT_NE(line, std::string::npos) << errors;
        if (line != std::string::npos) {  // each session is tried, whatever the one before said
            EXPECT_TRUE(line == 0 || errors[line - 1] == '\n') << errors;
            EXPECT_NE(errors.find(c.reason, line), std::string::npos) << errors;
            EXPECT_EQ(errors.back(), '\n');
        }
        expect_instance_released();
        // Nothing was shown or written: no notice marker, no journal.
        EXPECT_FALSE(fs::exists(notice_marker()));
        EXPECT_FALSE(fs::exists(journal()));
    }
}

// The system's stop (SIGTERM), an interrupt (SIGINT) and the end of the terminal it was started
// from (SIGHUP) each end the window in order, as a quit from its menu does.
TEST_F(ProgramTest, TheBinaryEndsCleanlyWhenTheSystemOrItsTerminalAsksItToStop) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(::strsignal(signal));
        // What earlier runs left in the journal: the stop must neither cut nor rewrite it.
        const std::string earlier = "2026-12-15 09:12:44 | manuel | mode_silencieux | activé | ok\n"
                                    "2026-12-15 09:13:02 | manuel | exporter_profil | mirabex-profil.json | ok\n";
        mirabex::testing::write_whole_file(journal(), earlier);

        QProcess program;
        program.setProcessEnvironment(program_environment());
        program.start(QStringLiteral(MIRABEX_UI_PROGRAM), {QStringLiteral("--profiles"), QStringLiteral(MIRABEX_PROFILES_DIR)});
        ASSERT_TRUE(program.waitForStarted(kBoundMs));
        // In its loop once it has made its icon, the last step of its start-up: offscreen there is
        // no notification area, and it says so on its standard error stream.
        std::string errors;
        const bool in_loop = QTest::qWaitFor(
            [&] {
                errors += program.readAllStandardError().toStdString();
                return errors.find("zone de notification indisponible") != std::string::npos;
            },
            kBoundMs);
        ASSERT_TRUE(in_loop) << errors;
        ASSERT_TRUE(fs::exists(instance_socket()));
        ASSERT_EQ(program.state(), QProcess::Running);

        ::kill(static_cast<pid_t>(program.processId()), signal);
        ASSERT_TRUE(program.waitForFinished(kBoundMs));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        errors += program.readAllStandardError().toStdString();
        EXPECT_EQ(errors.find("Error"), std::string::npos) << errors;
        // The teardown ran to its last step: the lock was released and its socket removed.
        expect_instance_released();
        // The journal kept every earlier line, and whatever the run added ends with its line.
        const std::string kept = mirabex::testing::read_whole_file(journal());
        EXPECT_EQ(kept.substr(0, earlier.size()), earlier);
        EXPECT_EQ(kept.back(), '\n');
    }
}

}  // namespace
