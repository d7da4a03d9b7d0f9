#include "FigureWriter.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgGenerator>

#include "QtCanvas.h"
#include "core/EvekException.h"
#include "core/TextUtil.h"
#include "plot/RecordingCanvas.h"

namespace vek {

namespace {

constexpr int kDpi = 96;
constexpr int kDotsPerMeter = 3780;  // 96 per inch

TFont captionFont() { return {"Arial", 14, 0}; }

// An image of kDpi, so that fonts in points take their screen size.
QImage surface(int width, int height, TColor paper) {
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    image.setDotsPerMeterX(kDotsPerMeter);
    image.setDotsPerMeterY(kDotsPerMeter);
    image.fill(ToQColor(paper));
    return image;
}

void replay(const RecordingCanvas& rec, QPaintDevice& device, TColor paper, int width, int height,
            const std::function<void(QtCanvas&)>& after = {}) {
    QPainter painter(&device);
    painter.fillRect(QRect(0, 0, width, height), ToQColor(paper));
    {
        QtCanvas canvas(painter);
        rec.Replay(canvas);
        if (after) after(canvas);
    }
    painter.end();
}

[[noreturn]] void cannotWrite(const QSaveFile& file, const std::string& fileName) {
    throw EInOutError("Cannot write the figure file " + fileName + ": " + file.errorString().toStdString());
}

void open(QSaveFile& file, const std::string& fileName) {
    if (!file.open(QIODevice::WriteOnly)) cannotWrite(file, fileName);
}

void commit(QSaveFile& file, const std::string& fileName) {
    if (!file.commit()) cannotWrite(file, fileName);
}

}  // namespace

std::optional<FigureFormat> FigureFormatOf(const std::string& fileName) {
    const std::string ext = UpperCase(QFileInfo(QString::fromStdString(fileName)).suffix().toStdString());
    if (ext == "PNG") return FigureFormat::Png;
    if (ext == "BMP") return FigureFormat::Bmp;
    if (ext == "SVG") return FigureFormat::Svg;
    if (ext == "PDF") return FigureFormat::Pdf;
    return std::nullopt;
}

int CaptionBandHeight() {
    const QImage probe = surface(1, 1, 0);
    return kDpi / 2 + QFontMetrics(ToQFont(captionFont()), &probe).height() + 5;
}

void WriteFigure(const std::string& fileName, int width, int height, const std::string& caption,
                 const PlotDrawing& draw, TColor paper) {
    const std::optional<FigureFormat> format = FigureFormatOf(fileName);
    if (!format)
        throw EvekException("Unsupported file type for figures: " + fileName + " (use .png, .bmp, .svg or .pdf)");
    width = std::max(width, 1);
    height = std::max(height, 1);
    const QString name = QString::fromStdString(fileName);
    // Everything is drawn before the file is touched.
    RecordingCanvas rec;
    if (*format == FigureFormat::Pdf) {
        const int band = CaptionBandHeight();
        draw(rec, width, std::max(height - band, 1));
        QSaveFile file(name);
        open(file, fileName);
        {
            QPdfWriter pdf(&file);
            pdf.setResolution(kDpi);
            pdf.setPageSize(QPageSize(QSizeF(width, height) / kDpi, QPageSize::Inch));
            pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
            pdf.setCreator(QStringLiteral("vekWarp"));
            pdf.setTitle(QString::fromStdString(caption));
            replay(rec, pdf, paper, width, height, [&](QtCanvas& c) {
                c.SetFont(captionFont());
                c.SetBrush({0xFFFFFF, false});
                c.TextOut(5, height - band, caption);
            });
        }
        commit(file, fileName);
        return;
    }
    const Ticoords ext = draw(rec, width, height);
    const int w = std::max(ext.x, 1), h = std::max(ext.y, 1);
    QSaveFile file(name);
    if (*format == FigureFormat::Svg) {
        open(file, fileName);
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setSize(QSize(w, h));
        svg.setViewBox(QRect(0, 0, w, h));
        svg.setResolution(kDpi);
        svg.setTitle(QString::fromStdString(caption));
        replay(rec, svg, paper, w, h);
    } else {
        QImage image = surface(w, h, paper);
        replay(rec, image, paper, w, h);
        open(file, fileName);
        if (!image.save(&file, *format == FigureFormat::Png ? "PNG" : "BMP")) cannotWrite(file, fileName);
    }
    commit(file, fileName);
}

}  // namespace vek
