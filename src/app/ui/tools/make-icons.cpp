// Writes the program's icon, the about box's logo, as SVG and as PNG files
// of the sizes given: make-icons FOLDER SIZE... gives FOLDER/vekwarp.svg and
// FOLDER/SIZExSIZE/vekwarp.png. Run by the build.
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include <cstdio>

#include "app/ui/Logo.h"

int main(int argc, char** argv) {
    // Paths and gradients on images need no application object, hence no platform.
    QStringList args;
    for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: make-icons FOLDER SIZE...\n");
        return 2;
    }
    const QDir folder(args[1]);
    constexpr int kSvgSize = 256;
    QSvgGenerator svg;
    svg.setFileName(folder.filePath("vekwarp.svg"));
    svg.setSize(QSize(kSvgSize, kSvgSize));
    svg.setViewBox(QRect(0, 0, kSvgSize, kSvgSize));
    svg.setTitle("vekWarp");
    svg.setDescription("A deformed grid through a few landmarks");
    {
        QPainter p(&svg);
        vek::ui::PaintLogo(p, kSvgSize);
    }
    for (int i = 2; i < args.size(); ++i) {
        bool ok = false;
        const int size = args[i].toInt(&ok);
        if (!ok || size < 8 || size > 1024) {
            std::fprintf(stderr, "make-icons: bad size %s\n", qPrintable(args[i]));
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            vek::ui::PaintLogo(p, size);
        }
        const QString sub = QString("%1x%1").arg(size);
        if (!folder.mkpath(sub) || !image.save(folder.filePath(sub + "/vekwarp.png"))) {
            std::fprintf(stderr, "make-icons: cannot write %s\n", qPrintable(folder.filePath(sub + "/vekwarp.png")));
            return 1;
        }
    }
    return 0;
}
