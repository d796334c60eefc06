// The test launcher's program mode, as the screenshot scripts call it: one command, a replayed
// machine, a page, a language and a size, and what the window showed written out.
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/bounds.h"
#include "window/window_contract.h"

using namespace mirabex::ui;

namespace {

// The result of one run. exit_code stays -1 when the process did not end normally, a value no test
// expects, so a timeout or a crash cannot pass for status 0, 1 or 2.
struct Launch {
    int exit_code = -1;
    QString errors;
    QString output;
};

QProcessEnvironment offscreen() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // insert() replaces an inherited platform, so the child draws off screen whatever session runs
    // the tests.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

// A session with no windowing system at all (a console login, ssh).
QProcessEnvironment no_windowing_system() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes too: an inherited "offscreen" would give the launcher a platform that
    // needs no display, and the cases meant to have none would test nothing.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_SESSION_TYPE"}) {
        environment.remove(QString::fromLatin1(name));
    }
    return environment;
}

// Runs the launcher to its end and collects its status and both streams. The arguments go as a
// list with no shell in between, so a path with spaces stays one argument.
Launch launch(const QStringList& arguments, const QProcessEnvironment& environment = offscreen()) {
    QProcess launcher;
    launcher.setProcessEnvironment(environment);
    launcher.start(QStringLiteral(MIRABEX_UI_FIXTURE), arguments);
    // This is false for a process that could not start as well as for one that outlasts the bound;
    // both give the default Launch, -1 with empty texts. A process still running is killed when
    // `launcher` is destroyed.
    if (!launcher.waitForFinished(mirabex::ui::testing::kBoundMs)) return {};
    // exitCode() has a meaning only after a normal exit, so a crash is turned into -1. The streams
    // are decoded as UTF-8 because some expected messages hold accents.
    return {launcher.exitStatus() == QProcess::NormalExit ? launcher.exitCode() : -1,
            QString::fromUtf8(launcher.readAllStandardError()), QString::fromUtf8(launcher.readAllStandardOutput())};
}

TEST(Launcher, DumpsWhatTheRealProgramShowsOfAReplayedDesktop) {
    QTemporaryDir folder;
    const QString dump = folder.filePath(QStringLiteral("battery.json"));
    const Launch run = launch({"--machine", "desktop-optiplex", "--lang", "en", "--notice", "acknowledged",
                               "--page", "5", "--after", "2", "--dump", dump});
    ASSERT_EQ(run.exit_code, 0) << run.errors.toStdString();

    QFile file(dump);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject values = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonObject window = values.value(QStringLiteral("main_window")).toObject();
    // Presence is checked apart from the values: a missing key would read as 0 or false below, and
    // an expectation of false would then hold for a property that was not written.
    for (const PropertySpec& spec : main_window_properties()) {
        EXPECT_TRUE(window.contains(QString::fromUtf8(spec.name.data(), static_cast<qsizetype>(spec.name.size()))))
            << spec.name;
    }
    EXPECT_EQ(window.value(QStringLiteral("page_index")).toInt(), 5);
    EXPECT_TRUE(window.value(QStringLiteral("notice_acknowledged")).toBool());
    EXPECT_EQ(window.value(QStringLiteral("manufacturer_value")).toString(), QStringLiteral("Dell Inc."));
    // A desktop on mains: the battery's own values stay unknown, in the selected language.
    EXPECT_FALSE(window.value(QStringLiteral("power_status_known")).toBool());
    EXPECT_EQ(window.value(QStringLiteral("battery_percent_text")).toString(), QStringLiteral("—"));
    EXPECT_EQ(window.value(QStringLiteral("power_card")).toObject().value(QStringLiteral("note")).toString(),
              QStringLiteral("power draw not exposed by this machine"));
    EXPECT_EQ(window.value(QStringLiteral("page_sections")).toArray().size(), 12);
    EXPECT_EQ(window.value(QStringLiteral("core_rows")).toArray().size(), 16);
    EXPECT_EQ(values.value(QStringLiteral("texts")).toObject().value(QStringLiteral("product_name")).toString(),
              QStringLiteral("Mirabex"));
    EXPECT_EQ(values.value(QStringLiteral("tray")).toObject().value(QStringLiteral("menu")).toArray().first().toString(),
              QStringLiteral("Balanced"));
}

TEST(Launcher, WritesAScreenshotOfTheSizeAsked) {
    QTemporaryDir folder;
    const QString shot = folder.filePath(QStringLiteral("system.png"));
    const Launch run = launch({"--machine", "thinkpad-x1-nano", "--size", "860x560", "--page", "0", "--after", "1",
                               "--shot", shot});
    ASSERT_EQ(run.exit_code, 0) << run.errors.toStdString();
    const QImage image(shot);
    // A missing or unreadable file gives a null image of size 0x0, so this one comparison also
    // proves that the shot was written.
    EXPECT_EQ(image.size(), QSize(860, 560));
}

// Asked for, the usage is the answer, on standard output, even where no window could be made;
// a refused command line gets the same text on standard error.
TEST(Launcher, AnswersHelpWithTheUsageOfBothModes) {
    const QProcessEnvironment no_display = no_windowing_system();
    // Run once, with the offscreen platform, and kept: the loop compares its standard error with
    // the answer to both spellings of the help option.
    const Launch refused = launch({"--no-such-option"});
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_TRUE(refused.output.isEmpty()) << refused.output.toStdString();
    for (const char* help : {"--help", "-h"}) {
        const Launch asked = launch({QString::fromLatin1(help)}, no_display);
        EXPECT_EQ(asked.exit_code, 0) << help << ": " << asked.errors.toStdString();
        EXPECT_TRUE(asked.errors.isEmpty()) << help << ": " << asked.errors.toStdString();
        EXPECT_TRUE(asked.output.startsWith(QStringLiteral("usage: mirabex-ui-fixture "))) << asked.output.toStdString();
        EXPECT_TRUE(asked.output.contains(QStringLiteral("--machine native|NAME|FOLDER"))) << asked.output.toStdString();
        // Containment rather than equality leaves room for the refusal's own words around the
        // usage. An empty answer would be contained too, which the startsWith check above rules
        // out.
        EXPECT_TRUE(refused.errors.contains(asked.output)) << refused.errors.toStdString();
    }
}

// In either mode, where no windowing system can start the toolkit would abort: the launcher
// says why in the program's own line instead, and ends with the program's status 1. A command
// line it refuses is still answered with its usage and status 2, as with a display.
TEST(Launcher, WithoutAWindowingSystemSaysWhyInOneLineAndEndsWithStatusOne) {
    QTemporaryDir folder;
    const QString shot = folder.filePath(QStringLiteral("shot.png"));
    QProcessEnvironment dead_display = no_windowing_system();
    // Here the variable is set but no server answers, so the failure comes from connecting and not
    // from a missing setting; the line must then name the display that was tried.
    dead_display.insert(QStringLiteral("DISPLAY"), QStringLiteral(":999"));
    struct Case {
        const char* what;
        QStringList arguments;
        QProcessEnvironment environment;
        const char* reason;  // what the line names; nullptr: a usage error
    };
    const Case cases[] = {
        {"fixture window, no windowing system", {"--page", "4", "--shot", shot}, no_windowing_system(), "DISPLAY"},
        {"program mode, no windowing system", {"--machine", "thinkpad-x1-nano", "--after", "1", "--shot", shot},
         no_windowing_system(), "DISPLAY"},
        {"program mode, an X display nobody serves", {"--machine", "thinkpad-x1-nano", "--after", "1", "--shot", shot},
         dead_display, ":999"},
        {"fixture window, an option it does not know", {"--page", "4", "--shot", shot, "--no-such-option"},
         no_windowing_system(), nullptr},
        {"program mode, a speed it refuses", {"--machine", "thinkpad-x1-nano", "--speed", "0.5", "--shot", shot},
         no_windowing_system(), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Launch run = launch(c.arguments, c.environment);
        const std::string errors = run.errors.toStdString();
        // The cases share one path, so a shot written by one of them would fail the later ones as
        // well.
        EXPECT_FALSE(QFile::exists(shot));
        // The command line is judged before the display: these cases run with no windowing system
        // too, and must still get status 2 without the "Error: " line.
        if (c.reason == nullptr) {
            EXPECT_EQ(run.exit_code, 2) << errors;
            EXPECT_TRUE(run.errors.startsWith(QStringLiteral("usage: mirabex-ui-fixture "))) << errors;
            EXPECT_FALSE(run.errors.contains(QStringLiteral("Error: "))) << errors;
            continue;
        }
        EXPECT_EQ(run.exit_code, 1) << errors;
        EXPECT_TRUE(run.errors.startsWith(QStringLiteral("Error: aucun système de fenêtres"))) << errors;
        // One newline in the whole text, and the next check puts it at the very end: together they
        // mean exactly one complete line.
        EXPECT_EQ(run.errors.count(QLatin1Char('\n')), 1) << errors;
        EXPECT_TRUE(run.errors.endsWith(QLatin1Char('\n'))) << errors;
        EXPECT_TRUE(run.errors.contains(QString::fromLatin1(c.reason))) << errors;
    }
}

TEST(Launcher, RefusesAMachineItCannotRead) {
    EXPECT_EQ(launch({"--machine", "no-such-machine", "--dump", "/dev/null"}).exit_code, 1);
    // A value out of range is a usage error, status 2, even though the machine named is a valid
    // one; a machine that cannot be read ends with 1.
    EXPECT_EQ(launch({"--machine", "native", "--speed", "0.5"}).exit_code, 2);
}

}  // namespace
