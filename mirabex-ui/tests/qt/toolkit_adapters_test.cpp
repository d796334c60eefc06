// The core's other toolkit ports on Qt: timers, the event loop and its posted tasks, the
// clipboard and the icon.
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "qt/application_adapter.h"
#include "qt/clipboard_adapter.h"
#include "qt/scheduler_adapter.h"
#include "qt/shell_window.h"
#include "qt/tray_adapter.h"
#include "support/bounds.h"

using namespace mirabex::ui;
using namespace std::chrono_literals;

namespace {

// Runs the adapter's event loop until `done` holds or the bound passes.
bool run_loop_until(qt::ApplicationAdapter& application, const std::function<bool()>& done) {
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done()) application.quit();
    });
    poll.start();
    // The bound goes with this call: a shot left pending would end a later test's loop, or
    // touch an adapter that is gone, once its time is up.
    bool bounded_out = false;
    QObject bound;
    QTimer::singleShot(mirabex::ui::testing::kBound, &bound, [&] {
        bounded_out = true;
        application.quit();
    });
    EXPECT_TRUE(application.run_event_loop().ok());
    return !bounded_out;
}

// Runs the loop until a single shot armed now, `after` from now, has run: whatever timer was due
// before it (a timer that should have gone, a shot run twice) has had its turn by then, since
// the loop serves timers in the order they fall due.
bool witness_ran(std::chrono::milliseconds after) {
    bool ran = false;
    QObject context;  // the shot goes with it, run or not
    QTimer::singleShot(after, &context, [&ran] { ran = true; });
    return QTest::qWaitFor([&ran] { return ran; }, mirabex::ui::testing::kBoundMs);
}

TEST(SchedulerAdapter, RepeatedTimersTickOnlyOnceTheLoopRunsAndStopWithTheirHandle) {
    qt::ApplicationAdapter application;
    qt::SchedulerAdapter scheduler;
    auto state = std::make_shared<int>(0);
    const std::thread::id interface_thread = std::this_thread::get_id();
    bool off_thread = false;
    auto timer = scheduler.start_repeating(10ms, [state, &off_thread, interface_thread] {
        ++*state;
        off_thread |= std::this_thread::get_id() != interface_thread;
    });

    // Start-up goes on for a while before the loop: nothing ticks meanwhile. No event can
    // show a tick that does not come, so the thread is held for five periods without the loop.
    QTest::qSleep(50);
    EXPECT_EQ(*state, 0);

    ASSERT_TRUE(run_loop_until(application, [&] { return *state >= 3; }));
    EXPECT_FALSE(off_thread);

    // Dropping the handle stops the timer and releases what the tick held.
    const int ticks = *state;
    timer.reset();
    EXPECT_EQ(state.use_count(), 1);
    EXPECT_TRUE(witness_ran(30ms));
    EXPECT_EQ(*state, ticks);
}

TEST(SchedulerAdapter, SingleShotsRunOnceInOrderAndGoWithTheScheduler) {
    qt::ApplicationAdapter application;
    std::vector<int> ran;
    {
        qt::SchedulerAdapter scheduler;
        scheduler.single_shot(30ms, [&] { ran.push_back(30); });
        scheduler.single_shot(20ms, [&] { ran.push_back(20); });
        ASSERT_TRUE(run_loop_until(application, [&] { return ran.size() == 2; }));
        EXPECT_TRUE(witness_ran(60ms));
        EXPECT_EQ(ran, (std::vector<int>{20, 30}));

        // Still pending when the scheduler goes: dropped, never run.
        scheduler.single_shot(20ms, [&] { ran.push_back(99); });
    }
    EXPECT_TRUE(witness_ran(60ms));
    EXPECT_EQ(ran.size(), 2U);
}

TEST(ApplicationAdapter, TasksPostedFromAnotherThreadRunOnTheInterfaceThread) {
    qt::ApplicationAdapter application;
    const std::thread::id interface_thread = std::this_thread::get_id();
    std::atomic<int> ran{0};
    bool on_interface_thread = true;
    std::thread other([&] {
        for (int i = 0; i < 3; ++i) {
            application.post([&] {
                on_interface_thread &= std::this_thread::get_id() == interface_thread;
                ++ran;
            });
        }
    });
    other.join();
    EXPECT_EQ(ran, 0);
    ASSERT_TRUE(run_loop_until(application, [&] { return ran == 3; }));
    EXPECT_TRUE(on_interface_thread);
}

TEST(ApplicationAdapter, QuitEndsTheLoopWithoutClosingTheWindow) {
    qt::ApplicationAdapter application;
    auto window = application.create_main_window();
    ASSERT_TRUE(window.ok()) << window.error();
    int close_requests = 0;
    window.value()->on_close_requested([&] { ++close_requests; });
    window.value()->show_and_raise();

    QObject context;
    QTimer::singleShot(20ms, &context, [&] { application.quit(); });
    EXPECT_TRUE(application.run_event_loop().ok());
    EXPECT_EQ(close_requests, 0);
    EXPECT_TRUE(window.value()->visible());
}

TEST(ApplicationAdapter, TasksStillQueuedWhenItGoesAreDropped) {
    int ran = 0;
    {
        qt::ApplicationAdapter application;
        application.post([&] { ++ran; });
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 0);
}

TEST(ApplicationAdapter, TellsWhoWatchesOfEveryWindowItMakes) {
    qt::ApplicationAdapter application;
    QQuickWindow* seen = nullptr;
    application.on_window_created([&](qt::ShellWindow& shell) { seen = shell.window(); });
    auto window = application.create_main_window();
    ASSERT_TRUE(window.ok());
    ASSERT_NE(seen, nullptr);
    EXPECT_FALSE(seen->isVisible());  // hidden until the core shows it
}

TEST(ClipboardAdapter, PutsTheTextOnTheClipboardAsUnicode) {
    qt::ClipboardAdapter clipboard;
    const std::string text = "Processeur\tIntel® Core™ i7\r\nMémoire\t16 Gio";
    ASSERT_TRUE(clipboard.copy_text(text).ok());
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), text);
}

TEST(TrayAdapter, CarriesTheCoreTextsToTheIcon) {
    ::testing::internal::CaptureStderr();  // no notification area offscreen
    qt::TrayAdapter tray;
    ::testing::internal::GetCapturedStderr();
    tray.set_plan_label(2, "Économie d'énergie");
    EXPECT_EQ(tray.icon().plan_label(2), QStringLiteral("Économie d'énergie"));

    // The notification area's limit is counted in UTF-16 units, not bytes.
    tray.set_tooltip(std::string(200, 'e') + "é");
    EXPECT_EQ(tray.icon().tooltip().size(), 127);
    tray.set_visible(false);
    EXPECT_FALSE(tray.icon().visible());

    int plan = -1;
    int quits = 0;
    tray.on_power_plan_selected([&](int p) { plan = p; });
    tray.on_quit([&] { ++quits; });
    tray.icon().menu()->actions()[1]->trigger();
    tray.icon().menu()->actions()[4]->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(plan, 1);
    EXPECT_EQ(quits, 1);
}

}  // namespace
