// The interface tests run offscreen inside one QApplication (the tray needs widgets), in a home
// of their own: what the toolkit and the libraries beneath it keep between runs (Qt's QML and
// shader caches, fontconfig's and mesa's), and whatever the programs the tests start write in a
// home or a runtime folder, go into a folder of this run's, removed at its end. The caller's
// home is never written, whoever runs the tests and wherever.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir own(QDir::tempPath() + QStringLiteral("/mirabex-ui-tests-XXXXXX"));
    const QString home = own.filePath(QStringLiteral("home"));
    const QString runtime = own.filePath(QStringLiteral("run"));
    if (!own.isValid() || !QDir().mkdir(home) || !QDir().mkdir(runtime) ||
        ::chmod(QFile::encodeName(runtime).constData(), 0700) != 0) {
        std::fprintf(stderr, "no folder of the tests' own in %s\n", QFile::encodeName(QDir::tempPath()).constData());
        return 1;
    }
    const struct {
        const char* name;
        QString folder;
    } own_folders[] = {
        {"HOME", home},
        {"XDG_CONFIG_HOME", home + QStringLiteral("/.config")},
        {"XDG_CACHE_HOME", home + QStringLiteral("/.cache")},
        {"XDG_DATA_HOME", home + QStringLiteral("/.local/share")},
        {"XDG_STATE_HOME", home + QStringLiteral("/.local/state")},
        {"XDG_RUNTIME_DIR", runtime},
    };
    for (const auto& [name, folder] : own_folders) ::setenv(name, QFile::encodeName(folder).constData(), 1);

    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
