/*
 * Writes a plot to a PNG, BMP, SVG or PDF file, chosen by the extension of the file name. The plot
 * is drawn once into a recording, replayed on the Qt device of the format and encoded in memory;
 * only the finished bytes go to the file writer, so a failure while drawing or encoding leaves the
 * file alone. The caption is printed only in a PDF, wrapped in a band below the plot; an SVG
 * carries it as its title, and the bitmaps do without. One table of formats serves the extension
 * check, the error text and the dialog filter.
 */
#include "FigureWriter.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPageSize>
#include <QPdfWriter>
#include <QBuffer>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>
#include <vector>

#include "QtCanvas.h"
#include "core/EvekException.h"
#include "core/Format.h"
#include "core/MemoryCheck.h"
#include "core/TextUtil.h"
#include "io/FileWriter.h"
#include "plot/RecordingCanvas.h"

namespace vek {

namespace {

// The resolution at which the drawing scale is 1; a figure at 192 dpi is drawn at scale 2.
constexpr int kDpi = 96;

// Wrapping, band height and drawing share this font; if one of them used another, lines could
// overrun the page or the band.
TFont captionFont() { return {"Arial", 14, 0}; }

// An inch is 0.0254 m, so 96 dpi gives 3779.5, rounded to 3780.
int dotsPerMeter(int dpi) { return static_cast<int>(std::lround(dpi / 0.0254)); }

// An image of dpi pixels per inch.
QImage surface(int width, int height, TColor paper, int dpi) {
    // A QImage without width or height is null and cannot be painted on, hence the minimum of 1.
    // One too large to allocate is null as well, which WriteFigure tests.
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    image.setDotsPerMeterX(dotsPerMeter(dpi));
    image.setDotsPerMeterY(dotsPerMeter(dpi));
    image.fill(ToQColor(paper));
    return image;
}

// The recording on paper: the plot rectangle (0, 0) to ext centred in
// width x height, the paper around it.
void replay(const RecordingCanvas& rec, Ticoords ext, QPaintDevice& device, TColor paper, int width, int height,
            const std::function<void(QtCanvas&)>& after = {}) {
    QPainter painter(&device);
    painter.fillRect(QRect(0, 0, width, height), ToQColor(paper));
    {
        QtCanvas canvas(painter);
        painter.save();
        // A plot 700 wide on paper 800 wide moves right by 50. A plot larger than the paper starts
        // at 0 instead of losing its left or top edge.
        painter.translate(std::max(0, (width - ext.x) / 2), std::max(0, (height - ext.y) / 2));
        // Set after the shift, so the clip is in the plot's own coordinates and keeps the
        // recording off the surrounding paper.
        painter.setClipRect(QRect(0, 0, ext.x, ext.y));
        rec.Replay(canvas);
        // Whatever the canvas still holds must go out before restore, while the shift and the clip
        // apply.
        canvas.Flush();
        painter.restore();
        // Runs after restore, so it draws in page coordinates and outside the plot's clip.
        if (after) after(canvas);
    }
    painter.end();
}

// The encoded figure goes out like every other output: whole or not at all,
// with the run's other outputs, never replacing a device or a FIFO.
void writeBytes(const QByteArray& bytes, const std::string& fileName) {
    AtomicFileWriter out(fileName);
    out.Write(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    out.Commit();
}

}  // namespace

std::span<const FigureFormatInfo> FigureFormats() {
    // Static, because the returned span only points at the table. Its order is also the order in
    // the error text and the dialog.
    static const FigureFormatInfo formats[] = {{FigureFormat::Png, "PNG", ".png"},
                                               {FigureFormat::Bmp, "BMP", ".bmp"},
                                               {FigureFormat::Svg, "SVG", ".svg"},
                                               {FigureFormat::Pdf, "PDF", ".pdf"}};
    return formats;
}

std::string FigureExtensionsText() {
    const auto formats = FigureFormats();
    std::string text;
    for (std::size_t i = 0; i < formats.size(); ++i) {
        // The last separator differs, giving ".png, .bmp, .svg or .pdf".
        if (i > 0) text += i + 1 == formats.size() ? " or " : ", ";
        text += formats[i].extension;
    }
    return text;
}

std::string FigureDialogFilter(std::string_view first) {
    std::vector<const FigureFormatInfo*> formats;
    for (const FigureFormatInfo& f : FigureFormats()) formats.push_back(&f);
    // Moves the format named first to the front and keeps the others in table order; a name not in
    // the table changes nothing.
    std::stable_partition(formats.begin(), formats.end(), [&](const FigureFormatInfo* f) { return f->name == first; });
    std::string filter;
    // Each format gives an entry such as "PNG files (*.PNG *.png);;", with both cases for systems
    // that tell them apart.
    for (const FigureFormatInfo* f : formats)
        filter += std::string(f->name) + " files (*" + UpperCase(f->extension) + " *" + f->extension + ");;";
    return filter + "All files (*)";
}

std::optional<FigureFormat> FigureFormatOf(const std::string& fileName) {
    const std::string ext = LowerCase(UpperExtension(fileName));
    for (const FigureFormatInfo& f : FigureFormats())
        if (ext == f.extension) return f.format;
    return std::nullopt;
}

// Fills lines greedily and starts a new one when the next word would exceed width. If measure
// counted characters, "aa bb cc dd" at width 7 would give "aa bb" and "cc dd", as "aa bb cc" takes
// 8. A single word wider than width is not broken but keeps its own line. An empty caption gives
// one empty line.
std::vector<std::string> WrapCaption(const std::string& caption, int width,
                                     const std::function<int(const std::string&)>& measure) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = caption.find('\n', start);
        const std::string line = caption.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string current;
        std::size_t at = 0;
        // The test includes line.size() so that an empty line still makes one pass. Consecutive
        // spaces yield empty words, which keeps inner spacing, while leading spaces vanish because
        // an empty current takes the word without a separator.
        while (at <= line.size()) {
            std::size_t next = line.find(' ', at);
            if (next == std::string::npos) next = line.size();
            const std::string word = line.substr(at, next - at);
            const std::string longer = current.empty() ? word : current + " " + word;
            if (!current.empty() && measure(longer) > width) {
                out.push_back(current);
                current = word;
            } else {
                current = longer;
            }
            at = next + 1;
        }
        out.push_back(current);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

std::vector<std::string> CaptionLines(const std::string& caption, int width, double scale) {
    // The caption stands kCaptionInset pixels (times the scale) from either side.
    const int room = width - static_cast<int>(std::lround(2 * kCaptionInset * scale));
    // On a page narrower than the two insets room is negative, and each word then lands on its own
    // line.
    return WrapCaption(caption, room, [&](const std::string& s) { return QtTextExtent(captionFont(), scale, s).x; });
}

// The height is in pixels at 96 dpi, and the caller multiplies it by the scale. With a font height
// of 20, three lines need 48 + 60 + 5 = 113.
int CaptionBandHeight(int lines) {
    const QImage probe = surface(1, 1, 0, kDpi);
    return kDpi / 2 + std::max(lines, 1) * QFontMetrics(ToQFont(captionFont()), &probe).height() + 5;
}

void WriteFigure(const std::string& fileName, int width, int height, const std::string& caption,
                 const PlotDrawing& draw, TColor paper, int dpi) {
    const std::optional<FigureFormat> format = FigureFormatOf(fileName);
    if (!format)
        throw EvekException("Unsupported file type for figures: " + fileName + " (use " + FigureExtensionsText() + ")");
    width = std::max(width, 1);
    height = std::max(height, 1);
    // Keeps the scale above zero and the division by dpi for the page size defined.
    dpi = std::clamp(dpi, 1, 9600);
    const double scale = static_cast<double>(dpi) / kDpi;
    // Everything is drawn before the file is touched.
    RecordingCanvas rec;
    // Scale and text measure must be set before draw runs, so that a layout that measures text
    // gets Qt's sizes for this resolution.
    rec.SetDeviceScale(scale);
    rec.SetTextMeasure(QtTextExtent);
    if (*format == FigureFormat::Pdf) {
        // A page of width x height pixels at dpi an inch; the caption band,
        // a line of the band per line of the caption, at its bottom.
        const int pw = width, ph = height;
        const std::vector<std::string> lines = CaptionLines(caption, pw, scale);
        const int band = static_cast<int>(std::lround(CaptionBandHeight(static_cast<int>(lines.size())) * scale));
        const int plotHeight = std::max(ph - band, 1);
        const Ticoords ext = draw(rec, pw, plotHeight);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        {
            QPdfWriter pdf(&buffer);
            pdf.setResolution(dpi);
            // At 96 dpi, 960 x 720 pixels make a page of 10 x 7.5 inches.
            pdf.setPageSize(QPageSize(QSizeF(width, height) / dpi, QPageSize::Inch));
            pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
            pdf.setCreator(QStringLiteral("vekWarp"));
            // Splitting an empty caption still yields one empty part, so front() is valid.
            pdf.setTitle(QString::fromStdString(caption).split('\n').front());
            // Passing plotHeight limits the paper colour and the centring to the part above the
            // caption band.
            replay(rec, ext, pdf, paper, pw, plotHeight, [&](QtCanvas& c) {
                c.SetFont(captionFont());
                c.SetBrush({0xFFFFFF, false});
                // Text starts at the top of the band, so the extra half inch remains below it.
                int y = ph - band;
                for (const std::string& line : lines) {
                    c.TextOut(static_cast<int>(std::lround(kCaptionInset * scale)), y, line);
                    y += c.TextExtent(line).y;
                }
            });
        }
        writeBytes(bytes, fileName);
        return;
    }
    const Ticoords ext = draw(rec, width, height);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (*format == FigureFormat::Svg) {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(QSize(width, height));
        svg.setViewBox(QRect(0, 0, width, height));
        svg.setResolution(kDpi);  // the picture is width x height pixels of a 96-per-inch screen
        svg.setTitle(QString::fromStdString(caption));
        replay(rec, ext, svg, paper, width, height);
    } else {
        // The picture and its encoded file side by side.
        RequireMemory(8.0 * width * height, Format("The figure %s of %d x %d pixels", fileName, width, height),
                      "ask for a smaller figure size.");
        QImage image = surface(width, height, paper, dpi);
        if (image.isNull())
            throw EvekException(Format("The figure %s of %d x %d pixels does not fit in memory", fileName, width, height));
        replay(rec, ext, image, paper, width, height);
        if (!image.save(&buffer, *format == FigureFormat::Png ? "PNG" : "BMP"))
            throw EInOutError("Cannot encode the figure " + fileName);
    }
    buffer.close();
    writeBytes(bytes, fileName);
}

}  // namespace vek
