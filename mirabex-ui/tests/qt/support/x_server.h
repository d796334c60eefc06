// An X server of a test's own (Xvfb), for what the toolkit does with a real display.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

#include "support/bounds.h"

namespace mirabex::ui::testing {

// An X server of the test's own, at the first free display number. It does not reset when its
// last client leaves, so that a connection right after another's is never refused.
class XServer {
public:
    // `cookie` non-empty: the server lets in only the clients that show it.
    explicit XServer(const QByteArray& cookie = {}) {
        QStringList arguments{"-displayfd", "1", "-nolisten", "tcp", "-noreset"};
        if (!cookie.isEmpty()) {
            arguments << "-auth" << folder_.filePath("server-authority");
            write_authority(folder_.filePath("server-authority"), cookie);
        }
        process_.start(QStringLiteral("Xvfb"), arguments);
        // It writes its display's number once it takes connections.
        QByteArray said;
        while (!said.contains('\n') && process_.waitForReadyRead(kBoundMs)) said += process_.readAllStandardOutput();
        if (said.contains('\n')) display_ = ":" + said.trimmed().toStdString();
    }
    ~XServer() {
        process_.terminate();
        process_.waitForFinished(kBoundMs);
    }

    // Empty when the server did not start.
    const std::string& display() const { return display_; }

    // An authority file that holds `cookie` for every display (an empty cookie: no entry).
    static void write_authority(const QString& path, const QByteArray& cookie) {
        QByteArray entry;
        const auto field = [&entry](const QByteArray& bytes) {
            entry.append(static_cast<char>(bytes.size() >> 8)).append(static_cast<char>(bytes.size() & 0xff)).append(bytes);
        };
        if (!cookie.isEmpty()) {
            entry.append('\xff').append('\xff');  // any family, address and display
            field({});
            field({});
            field("MIT-MAGIC-COOKIE-1");
            field(cookie);
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(entry);
    }

private:
    QTemporaryDir folder_;
    QProcess process_;
    std::string display_;
};

}  // namespace mirabex::ui::testing
