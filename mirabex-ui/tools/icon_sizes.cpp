// Maintenance tool (not built by default): writes the program's pictures at the sizes the
// program shows them, from the 512 px master, so that start-up never decodes and scales the
// master. The scaling is the one an `Image` with a `sourceSize` applies to a PNG (QImageReader,
// smooth), so the sidebar shows the same pixels as when it scaled the master itself.
//
//   mirabex-ui-icon-sizes MASTER.png OUTPUT_DIR
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <cstdio>

#include "qt/shell_window.h"

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("usage: mirabex-ui-icon-sizes MASTER.png OUTPUT_DIR\n", stderr);
        return 2;
    }
    const QString master = QString::fromLocal8Bit(argv[1]);
    const QString out_dir = QString::fromLocal8Bit(argv[2]);
    for (int size : mirabex::ui::qt::kPictureSizes) {
        QImageReader reader(master);
        reader.setScaledSize(QSize(size, size));
        const QImage image = reader.read();
        const QString path = QStringLiteral("%1/mirabex-%2.png").arg(out_dir).arg(size);
        if (image.isNull() || !image.save(path)) {
            std::fprintf(stderr, "%s: %s\n", path.toUtf8().constData(), reader.errorString().toUtf8().constData());
            return 1;
        }
        std::fprintf(stderr, "%s\n", path.toUtf8().constData());
    }
    return 0;
}
