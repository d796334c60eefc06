// The level button on a keyboard LED of a fixture tree, end to end: the page, the core's
// handlers, the program's own provider, then either the console program's service over its
// Unix socket or, with no service, the backlight script run by the program itself.
#if defined(__linux__)

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QColor>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/actions/machine_access.h"
#include "support/bounds.h"
#include "support/core_wired_window.h"
#include "support/file_text.h"
#include "support/linux/bounded_wait.h"

using namespace mirabex::ui;
using mirabex::ui::testing::kBound;
using mirabex::ui::testing::kBoundMs;

namespace {

class BacklightOnFixtureLedTest : public mirabex::ui::testing::CoreWiredWindow {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        const std::filesystem::path base(root.path().toStdString());
        led = base / "sys/class/leds/tpacpi::kbd_backlight";
        std::filesystem::create_directories(led);
        std::ofstream(led / "brightness") << "0\n";
        std::ofstream(led / "max_brightness") << "2\n";
        // A capslock LED beside it, which the script must leave alone.
        std::filesystem::create_directories(base / "sys/class/leds/input3::capslock");
        std::ofstream(base / "sys/class/leds/input3::capslock/brightness") << "1\n";
        std::ofstream(base / "sys/class/leds/input3::capslock/max_brightness") << "1\n";
        std::filesystem::create_directories(base / "run");
        for (const std::filesystem::path& folder : {base, base / "run"}) ::chmod(folder.c_str(), 0755);
        socket_path = base / "run/mirabex/hal.sock";
        ::setenv("MIRABEX_LINUX_ROOT", root.path().toLocal8Bit().constData(), 1);
    }

    void TearDown() override {
        CoreWiredWindow::TearDown();
        stop_service();
        ::unsetenv("MIRABEX_LINUX_ROOT");
        if (saved_tmpdir) {
            ::setenv("TMPDIR", saved_tmpdir->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }

    void start_service() {
        service = ::fork();
        if (service == 0) {
            ::execl(MIRABEX_PROGRAM, MIRABEX_PROGRAM, "--service", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ASSERT_GT(service, 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(socket_path); }, kBoundMs));
    }

    // A service that does not end on its stop request is killed at the bound, so that the test
    // fails instead of waiting for it.
    void stop_service() {
        if (service <= 0) return;
        EXPECT_TRUE(mirabex::testing::stop_child(std::exchange(service, -1), kBound))
            << "the service did not end on its stop request";
    }

    // From here on the program's own fallback cannot run: the script has no temporary folder
    // to go into, so whatever reaches the LED came through the service.
    void forbid_own_script() {
        if (const char* tmp = std::getenv("TMPDIR")) saved_tmpdir = tmp;
        ::setenv("TMPDIR", (root.path() + "/no-such-folder").toLocal8Bit().constData(), 1);
    }

    void open_program_window() {
        machine = native_machine_access(environment);
        open(machine.provider);
        texts = &UiTexts::french();
    }

    std::string t(std::size_t entry) const { return std::string((*texts)[entry]); }

    // Waits for the answer of the exchange the last click started.
    bool wait_for_answer() {
        return wait_until([&] { return text_of("backlight_status") != t(150); }, kBoundMs);
    }

    // Clicks the level button through off, low, high and off, and checks the LED and the page
    // at each step.
    void cycle_levels() {
        open_devices_page();
        ASSERT_TRUE(wait_for_answer());
        EXPECT_EQ(text_of("backlight_state_word"), t(133));
        EXPECT_EQ(text_of("backlight_interface_line"), "Interface · ThinkPad PM");
        const struct {
            const char* file;
            std::size_t word, action;
            QColor key;
        } steps[] = {
            {"1\n", 134, 142, QColor("#3a2c14")},
            {"2\n", 135, 143, QColor("#ffb020")},
            {"0\n", 133, 141, QColor(255, 255, 255, 0x1c)},
        };
        for (const auto& s : steps) {
            SCOPED_TRACE(s.file);
            click("backlight_level_button");
            EXPECT_EQ(text_of("backlight_state_word"), t(139));
            ASSERT_TRUE(wait_for_answer());
            EXPECT_EQ(mirabex::testing::read_whole_file(led / "brightness"), s.file);
            EXPECT_EQ(text_of("backlight_state_word"), t(s.word));
            EXPECT_EQ(text_of("backlight_level_button"), t(s.action));
            EXPECT_EQ(text_of("backlight_status"), t(146)) << "read back after the write";
            EXPECT_EQ(part("key_cap")->property("color").value<QColor>().rgba(), s.key.rgba());
        }
        EXPECT_EQ(mirabex::testing::read_whole_file(root.path().toStdString() + "/sys/class/leds/input3::capslock/brightness"), "1\n");
        EXPECT_EQ(journal(), (std::vector<std::string>{"utilisateur\trétroéclairage\tniveau 1\tok",
                                                       "utilisateur\trétroéclairage\tniveau 2\tok",
                                                       "utilisateur\trétroéclairage\tniveau 0\tok"}));
        EXPECT_TRUE(error_lines.empty()) << error_lines.front();
    }

    QTemporaryDir root;
    std::filesystem::path led;
    std::filesystem::path socket_path;
    pid_t service = -1;
    std::optional<std::string> saved_tmpdir;
    MachineAccess machine;
    const UiTexts* texts = &UiTexts::french();
};

TEST_F(BacklightOnFixtureLedTest, LevelButtonCyclesTheLedThroughTheService) {
    if (::geteuid() != 0) GTEST_SKIP() << "the service runs as root, and its clients trust only root";
    start_service();
    forbid_own_script();
    open_program_window();
    cycle_levels();
}

TEST_F(BacklightOnFixtureLedTest, LevelButtonCyclesTheLedThroughTheScriptWithoutService) {
    open_program_window();
    cycle_levels();
    EXPECT_FALSE(std::filesystem::exists(socket_path));
}

// No keyboard LED at all (this machine): the page says so, and the level stays disabled.
TEST_F(BacklightOnFixtureLedTest, WithoutAKeyboardLedThePageShowsItUnavailable) {
    std::filesystem::remove_all(led);
    open_program_window();
    open_devices_page();
    ASSERT_TRUE(wait_for_answer());
    EXPECT_EQ(text_of("backlight_state_word"), t(140));
    EXPECT_EQ(text_of("backlight_status"), t(149));
    EXPECT_FALSE(part("backlight_level_button")->isEnabled());
    ASSERT_EQ(error_lines.size(), 1U);
    EXPECT_EQ(error_lines[0].rfind("rétroéclairage clavier indisponible : ", 0), 0U) << error_lines[0];
}

// The same through the real program (its start-up, its own provider and journal), started by
// the test launcher on this machine with the fixture tree standing for /: two clicks on the
// level button, a second apart at the least and the second once the first has its answer (a
// click before it would ask for level 1 again), then what the window holds once the second has
// its own, five seconds after the start at the earliest.
TEST_F(BacklightOnFixtureLedTest, RealProgramCyclesTheLedThroughTheServiceOrItsOwnScript) {
    for (const bool with_service : {true, false}) {
        SCOPED_TRACE(with_service ? "service" : "script");
        if (with_service && ::geteuid() != 0) continue;
        std::ofstream(led / "brightness") << "0\n";
        QTemporaryDir home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("MIRABEX_LINUX_ROOT", root.path());
        if (with_service) {
            start_service();
            // As above: only the service can have reached the LED.
            environment.insert("TMPDIR", root.path() + "/no-such-folder");
        }
        const QString dump = home.filePath("window.json");
        QProcess launcher;
        launcher.setProcessEnvironment(environment);
        launcher.start(MIRABEX_UI_FIXTURE, {"--machine", "native", "--notice", "acknowledged", "--page", "6",
                                            "--press", "backlight_level_button", "--when", "backlight_level=1",
                                            "--press", "backlight_level_button", "--when", "backlight_level=2",
                                            "--after", "5", "--home", home.path(), "--dump", dump});
        ASSERT_TRUE(launcher.waitForFinished(kBoundMs));
        EXPECT_EQ(launcher.exitCode(), 0) << launcher.readAllStandardError().toStdString();

        EXPECT_EQ(mirabex::testing::read_whole_file(led / "brightness"), "2\n");
        QFile file(dump);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QJsonObject window = QJsonDocument::fromJson(file.readAll()).object().value("main_window").toObject();
        EXPECT_TRUE(window.value("backlight_available").toBool());
        EXPECT_EQ(window.value("backlight_level").toInt(), 2);
        EXPECT_EQ(window.value("backlight_level_text").toString().toStdString(), "Fort");
        EXPECT_EQ(window.value("backlight_action_text").toString().toStdString(), "Éteindre");
        EXPECT_EQ(window.value("backlight_source").toString().toStdString(), "ThinkPad PM");
        EXPECT_EQ(window.value("backlight_status").toString().toStdString(), t(146));

        std::vector<std::string> lines;
        std::ifstream in(home.path().toStdString() + "/.config/Mirabex/journal.log");
        for (std::string line; std::getline(in, line);) lines.push_back(line.substr(line.find('\t') + 1));
        EXPECT_EQ(lines, (std::vector<std::string>{"utilisateur\trétroéclairage\tniveau 1\tok",
                                                   "utilisateur\trétroéclairage\tniveau 2\tok"}));
        stop_service();
    }
}

}  // namespace

#endif
