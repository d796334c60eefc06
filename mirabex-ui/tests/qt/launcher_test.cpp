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

#include "window/window_contract.h"

using namespace mirabex::ui;

namespace {

struct Launch {
    int exit_code = -1;
    QString errors;
    QString output;
};

QProcessEnvironment offscreen() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

Launch launch(const QStringList& arguments, const QProcessEnvironment& environment = offscreen()) {
    QProcess launcher;
    launcher.setProcessEnvironment(environment);
    launcher.start(QStringLiteral(MIRABEX_UI_FIXTURE), arguments);
    if (!launcher.waitForFinished(60000)) return {};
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
    EXPECT_EQ(image.size(), QSize(860, 560));
}

// Asked for, the usage is the answer, on standard output, even where no window could be made;
// a refused command line gets the same text on standard error.
TEST(Launcher, AnswersHelpWithTheUsageOfBothModes) {
    QProcessEnvironment no_display = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) no_display.remove(QString::fromLatin1(name));
    const Launch refused = launch({"--no-such-option"});
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_TRUE(refused.output.isEmpty()) << refused.output.toStdString();
    for (const char* help : {"--help", "-h"}) {
        const Launch asked = launch({QString::fromLatin1(help)}, no_display);
        EXPECT_EQ(asked.exit_code, 0) << help << ": " << asked.errors.toStdString();
        EXPECT_TRUE(asked.errors.isEmpty()) << help << ": " << asked.errors.toStdString();
        EXPECT_TRUE(asked.output.startsWith(QStringLiteral("usage: mirabex-ui-fixture "))) << asked.output.toStdString();
        EXPECT_TRUE(asked.output.contains(QStringLiteral("--machine native|NAME|FOLDER"))) << asked.output.toStdString();
        EXPECT_TRUE(refused.errors.contains(asked.output)) << refused.errors.toStdString();
    }
}

TEST(Launcher, RefusesAMachineItCannotRead) {
    EXPECT_EQ(launch({"--machine", "no-such-machine", "--dump", "/dev/null"}).exit_code, 1);
    EXPECT_EQ(launch({"--machine", "native", "--speed", "0.5"}).exit_code, 2);
}

}  // namespace
