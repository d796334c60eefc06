// The replayed machines of the launcher: the two shipped folders read as the machines they
// describe, their counters move as a real machine's do, and a broken folder says what is wrong.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "mirabex/hal/identity.h"
#include "replay/replay_machine.h"

using namespace mirabex;
using namespace mirabex::ui;
using namespace std::chrono_literals;

namespace {

// Tests only read from this folder: they open machine subfolders by name, and BrokenFolder copies
// files out of it before damaging them.
const std::filesystem::path kMachines = MIRABEX_MACHINES_DIR;

// A wall clock the test moves by hand.
struct ManualWall {
    // The time sits behind a shared_ptr so that this struct and the clocks made from it share one
    // counter. Advancing the wall therefore also moves machines that are already open.
    std::shared_ptr<std::atomic<std::int64_t>> ms = std::make_shared<std::atomic<std::int64_t>>(0);
    replay::ReplayClock::WallClock clock() const {
        // The lambda holds its own copy of the shared_ptr, so a clock keeps working even if it
        // outlives the ManualWall that made it.
        return [ms = ms] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(ms->load())); };
    }
    // Can be const because only the counter behind the pointer changes, which lets the tests keep
    // their wall const.
    void advance(std::chrono::milliseconds by) const { *ms += by.count(); }
};

// Loads a shipped folder and binds it to the hand-moved wall. At speed 1.0 machine time equals
// wall time; at 1000.0 an advance of 300ms is 300 seconds of machine time.
MachineAccess open_machine(const char* name, const ManualWall& wall, double speed = 1.0) {
    auto data = replay::load_replay_folder(kMachines / name);
    // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void.
    EXPECT_TRUE(data.ok()) << data.error();
    return replay::replay_machine_access(std::move(data).value(), std::make_shared<replay::ReplayClock>(speed, wall.clock()));
}

TEST(ReplayMachine, TheShippedMachinesReadAsWhatTheyAre) {
    // One row per shipped folder. std::nullopt means the value must be absent, not empty: the
    // desktop has a manufacturer and a display name but no mtm.
    const struct {
        const char* folder;
        std::optional<std::string> manufacturer, mtm, display_name, bios_version;
        bool battery;
        std::size_t logical_processors, device_problems;
    } machines[] = {
        {"thinkpad-x1-nano", "LENOVO", "20UN", "ThinkPad X1 Nano Gen 1", "N2TET77W (1.55 )", true, 8, 3},
        {"desktop-optiplex", "Dell Inc.", std::nullopt, "OptiPlex", "1.14.0", false, 16, 0},
    };
    for (const auto& m : machines) {
        SCOPED_TRACE(m.folder);
        const ManualWall wall;
        MachineAccess machine = open_machine(m.folder, wall);
        auto identity = hal::read_machine_identity(*machine.firmware);
        ASSERT_TRUE(identity.ok()) << hal::hal_error_display(identity.error());
        EXPECT_EQ(identity->manufacturer, m.manufacturer);
        EXPECT_EQ(identity->mtm, m.mtm);
        EXPECT_EQ(identity->display_name, m.display_name);
        EXPECT_EQ(identity->smbios.bios_version, m.bios_version);
        // Only the presence of the serial number is checked, so the test does not depend on its
        // value.
        EXPECT_TRUE(identity->smbios.system_serial_number.has_value());

        auto report = machine.provider->collect_system_report();
        ASSERT_TRUE(report.ok());
        EXPECT_EQ(report->battery.has_value(), m.battery);
        // The members are optional, so this must stop the test before the lines below dereference
        // them.
        ASSERT_TRUE(report->memory && report->gpus && report->devices && report->logical_processors);
        EXPECT_EQ(report->memory->size(), 2U);
        EXPECT_FALSE(report->gpus->empty());
        EXPECT_EQ(report->devices->problems.size(), m.device_problems);
        EXPECT_EQ(report->logical_processors->size(), m.logical_processors);

        auto cores = machine.provider->read_per_core_counters();
        ASSERT_TRUE(cores.ok());
        EXPECT_EQ(cores->size(), m.logical_processors);
        // Success itself is the expectation: the laptop must give a battery state and the desktop
        // must fail to.
        EXPECT_EQ(machine.provider->read_battery_state().ok(), m.battery);
        auto power = machine.provider->read_power_status();
        ASSERT_TRUE(power.ok());
        // Comparing with a filled optional makes an unknown status fail; otherwise nullopt could
        // pass for false on the desktop.
        EXPECT_EQ(power->battery_present, std::optional<bool>(m.battery));
        // Holds for these two captures, not as a general rule: the laptop was running on its
        // battery and the desktop was on mains power. A laptop captured while plugged in would
        // need its own column.
        EXPECT_EQ(power->ac_online, std::optional<bool>(!m.battery));
    }
}

// What the live metrics compute from two readings a second apart is the captured load of that
// second, and the counters only ever grow.
TEST(ReplayMachine, CountersMoveWithTheReplayedLoad) {
    const ManualWall wall;
    MachineAccess machine = open_machine("thinkpad-x1-nano", wall);
    // The baseline reading. Later readings are compared with the one before them, so every
    // difference covers exactly one second of the wall.
    auto before = machine.provider->read_per_core_counters();
    std::vector<double> loads;
    for (int second = 0; second < 120; ++second) {
        wall.advance(1s);
        auto after = machine.provider->read_per_core_counters();
        ASSERT_TRUE(before.ok() && after.ok());
        const hal::CoreCounters& a = (*before)[0];
        const hal::CoreCounters& b = (*after)[0];
        // The three order checks come before the subtractions, since a counter that went backwards
        // would make the differences below meaningless.
        ASSERT_GE(b.idle, a.idle);
        ASSERT_GE(b.kernel, a.kernel);
        ASSERT_GE(b.user, a.user);
        // Idle time is already counted inside kernel time, so the total is kernel plus user and
        // idle is not added again.
        const double total = static_cast<double>((b.kernel - a.kernel) + (b.user - a.user));
        // The tolerance of 2 units leaves room for rounding the counters to whole units.
        ASSERT_NEAR(total, 1e7, 2.0);  // one second of one core, in 100-ns units
        // With a kernel difference of 8,000,000 that includes 7,000,000 idle, and 2,000,000 of
        // user time, the total is 10,000,000 and the load is 100 * (1 - 0.7) = 30 percent.
        loads.push_back(100.0 * (1.0 - static_cast<double>(b.idle - a.idle) / total));
        ASSERT_TRUE(b.current_mhz.has_value());
        // Comes last because a and b refer into the two readings and must not be used after this
        // move.
        before = std::move(after);
    }
    const auto [low, high] = std::minmax_element(loads.begin(), loads.end());
    EXPECT_GE(*low, 0.0);
    EXPECT_LE(*high, 100.0);
    EXPECT_GT(*high - *low, 5.0) << "the load of a core should move over two minutes";
}

// Hours pass in seconds at a higher speed: the sampling reports of an 8-hour day differ in
// temperature, load and battery flow, and the battery runs down.
TEST(ReplayMachine, TheDayMovesTheSamplingReports) {
    const ManualWall wall;
    // At speed 1000 the 300ms advance in the loop is 300 seconds, or 5 minutes; 96 of them make
    // 480 minutes, the 8 hours of the day.
    MachineAccess machine = open_machine("thinkpad-x1-nano", wall, 1000.0);
    std::vector<double> celsius;
    std::vector<std::uint32_t> milliwatts;
    for (int i = 0; i < 96; ++i) {  // every 5 minutes of machine time
        auto report = machine.sampling_provider->collect_system_report();
        ASSERT_TRUE(report.ok());
        celsius.push_back(report->processor_temperatures->front().celsius);
        ASSERT_TRUE(report->battery_status->discharge_rate_mw.has_value());
        milliwatts.push_back(*report->battery_status->discharge_rate_mw);
        // The first thermal zone must report the same temperature as the processor within one
        // report, so both have to be taken at the same replayed moment.
        EXPECT_EQ(report->thermal_zones->front().celsius, celsius.back());
        wall.advance(300ms);
    }
    // The bounds lie 30 degrees apart, so a constant temperature cannot satisfy both this line and
    // the next.
    EXPECT_GT(*std::max_element(celsius.begin(), celsius.end()), 85.0);
    EXPECT_LT(*std::min_element(celsius.begin(), celsius.end()), 55.0);
    EXPECT_GT(*std::max_element(milliwatts.begin(), milliwatts.end()), 15000U);

    // Read after the loop, so the comparison starts eight machine hours in and the battery must
    // still have charge left to lose.
    const auto start = machine.provider->read_battery_state();
    ASSERT_TRUE(start.ok() && start->percent.has_value());
    // 2000ms at speed 1000 is 2000 seconds, about 33 minutes of discharge, enough for the
    // percentage to drop strictly.
    wall.advance(2000ms);
    const auto later = machine.provider->read_battery_state();
    EXPECT_LT(*later->percent, *start->percent);
}

TEST(ReplayMachine, BacklightAndPowerPlanChangeInMemory) {
    const ManualWall wall;
    MachineAccess laptop = open_machine("thinkpad-x1-nano", wall);
    auto written = laptop.provider->write_keyboard_backlight(7);  // asked above the maximum
    ASSERT_TRUE(written.ok());
    // The request for 7 is clamped to the highest level, 2, and the write returns the level really
    // set rather than the one asked for.
    EXPECT_EQ(written->level, 2);
    EXPECT_EQ(laptop.provider->read_keyboard_backlight()->level, 2);
    // The provider and the compatibility interface must share one state: a level written through
    // the first is read back through the second. The power plan below follows the same rule.
    EXPECT_EQ(laptop.compatibility->read_keyboard_backlight()->level, 2);

    ASSERT_TRUE(laptop.power_plans.set_active(hal::kPowerSaverPlan).ok());
    EXPECT_EQ(laptop.power_plans.read_active().value(), hal::kPowerSaverPlan);
    EXPECT_EQ(laptop.compatibility->active_power_plan().value(), hal::kPowerSaverPlan);

    // The desktop has no backlight and no package temperature: the errors it was captured with.
    MachineAccess desktop = open_machine("desktop-optiplex", wall);
    EXPECT_EQ(desktop.provider->read_keyboard_backlight().error().kind, hal::HalErrorKind::Unavailable);
    // The message has to name PawnIO, so the test looks for that word and leaves the rest of the
    // wording free.
    EXPECT_NE(desktop.read_cpu_temperature().error().message.find("PawnIO"), std::string::npos);
    EXPECT_FALSE(desktop.provider->read_battery_state().ok());
}

// Gives each test a private, intact copy of the laptop folder, which the test then damages. SetUp
// can be called again in the middle of a test to restore the copy, and TearDown removes it.
class BrokenFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's folder.
        folder = std::filesystem::temp_directory_path() / ("mirabex-replay-" + std::to_string(::getpid()));
        // Needed for repeated calls as well as for leftovers: copy_file without an overwrite
        // option fails when the target already exists.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        for (const char* name : {"smbios.bin", "system-report.json", "machine.json"}) {
            std::filesystem::copy_file(kMachines / "thinkpad-x1-nano" / name, folder / name);
        }
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    // Replaces the whole file, not a part of it. The temporary stream is closed at the end of the
    // statement, so the text is on disk before the folder is loaded.
    void write(const char* name, const std::string& text) const { std::ofstream(folder / name, std::ios::binary) << text; }
    std::filesystem::path folder;
};

TEST_F(BrokenFolder, NamesTheFileAndTheFault) {
    // Each row replaces one file and gives a fragment the error must contain: the key at fault
    // where one value is wrong or missing, or the file name where the JSON is cut short or the
    // report has the wrong shape.
    const struct {
        const char* file;
        std::string text;
        const char* said;
    } cases[] = {
        {"machine.json", "{", "machine.json"},
        {"machine.json", R"({"memory": {"total_bytes": 1}})", "available_bytes"},
        {"machine.json", R"({"cores": []})", "cores"},
        {"machine.json", R"({"gpu_percent": {"every_s": 0, "values": [1]}})", "every_s"},
        {"machine.json", R"({"gpu_percent": ["x"]})", "gpu_percent"},
        {"machine.json", R"({"keyboard_backlight": {"source": "usb"}})", "source"},
        {"machine.json", R"({"power_plan": "balanced"})", "power_plan"},
        {"system-report.json", R"({"cpu": 3})", "system-report.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Restores all three files, so the fault of the previous row cannot be the one reported
        // for this row.
        SetUp();
        write(c.file, c.text);
        auto loaded = replay::load_replay_folder(folder);
        ASSERT_FALSE(loaded.ok());
        EXPECT_NE(loaded.error().find(c.said), std::string::npos) << loaded.error();
    }
    // The last row left a bad system-report.json behind; without this reset the error could name
    // that file instead of the missing one.
    SetUp();
    std::filesystem::remove(folder / "smbios.bin");
    EXPECT_NE(replay::load_replay_folder(folder).error().find("smbios.bin"), std::string::npos);
}

// Whatever a capture leaves out, the machine lacks: unavailable, as on a machine that has it not.
TEST_F(BrokenFolder, WhatIsLeftOutIsUnavailable) {
    // The text is valid and holds a name only, so loading must succeed and the gaps must show up
    // later, when the machine is read.
    write("machine.json", R"({"name": "bare"})");
    auto loaded = replay::load_replay_folder(folder);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    // A default clock is enough here, because none of the checks below depends on how much time
    // has passed.
    MachineAccess machine = replay::replay_machine_access(std::move(loaded).value(), std::make_shared<replay::ReplayClock>());
    EXPECT_EQ(machine.provider->read_memory_status().error().kind, hal::HalErrorKind::Unavailable);
    EXPECT_FALSE(machine.provider->read_per_core_counters().ok());
    EXPECT_FALSE(machine.provider->read_system_times().ok());
    // Writing is refused too: a machine captured without power plans must not gain one by having
    // it set.
    EXPECT_FALSE(machine.power_plans.set_active(hal::kBalancedPlan).ok());
    // The full report still works because system-report.json is the intact copy; only machine.json
    // was stripped.
    EXPECT_TRUE(machine.provider->collect_system_report().ok());
}

}  // namespace
