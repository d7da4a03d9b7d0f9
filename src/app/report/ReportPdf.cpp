/*
 * Draws a report page by page on a paged device, with header, footer and page number around the
 * text, and makes PDF files by the same route. RenderPaged lays out a clone, so the caller's
 * document keeps its fonts and page size. ExportPdf lets it draw into memory and passes the bytes
 * to the file writer only after the PDF writer is gone.
 */
#include "ReportPdf.h"

#include <QAbstractTextDocumentLayout>
#include <QDate>
#include <QLocale>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QBuffer>
#include <QPdfWriter>
#include <QTextDocument>

#include <memory>

#include "core/EvekException.h"
#include "io/FileWriter.h"

namespace vek::ui {

PageDecor ReportPageDecor() {
    PageDecor d;
    d.header = QStringLiteral("vekWarp ver. " VEK_VERSION);
    d.footer = QLocale().toString(QDate::currentDate(), QLocale::LongFormat);
    return d;
}

int RenderPaged(const QTextDocument& source, QPagedPaintDevice& device, const PageDecor& decor, int firstPage,
                int lastPage) {
    // The whole sheet is ours; the decor margins are applied here.
    QPageLayout pl = device.pageLayout();
    // In full-page mode width() and height() cover the whole sheet, which the rectangles below
    // count on. The layout must be set before the painter begins, or the first page would not get
    // it.
    pl.setMode(QPageLayout::FullPageMode);
    pl.setMargins(QMarginsF(0, 0, 0, 0));
    device.setPageLayout(pl);

    QPainter painter;
    if (!painter.begin(&device)) throw EvekException("Cannot write the report to the output device");

    // Device units per point. At 300 dpi this is 300 / 72 = 4.17, so a side margin of 20 points
    // becomes about 83 units and a top margin of 50 points about 208.
    const double px = device.logicalDpiX() / 72.0, py = device.logicalDpiY() / 72.0;
    const double width = device.width(), height = device.height();
    const QRectF body(decor.page.left() * px, decor.page.top() * py,
                      width - (decor.page.left() + decor.page.right()) * px,
                      height - (decor.page.top() + decor.page.bottom()) * py);

    // Laid out for the device itself, so that point sizes need no scaling.
    std::unique_ptr<QTextDocument> doc(source.clone());
    doc->documentLayout()->setPaintDevice(&device);
    QFont base = doc->defaultFont();
    base.setFamily(decor.fontFamily);
    doc->setDefaultFont(base);
    QTextOption opt = doc->defaultTextOption();
    // A long word without a break, such as a path, is split rather than cut off at the clip edge.
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc->setDefaultTextOption(opt);
    // Page n then covers the heights from (n - 1) to n times body.height() in the layout, which
    // the loop uses to find its slice. The count is read last because font, wrapping and size can
    // all change it.
    doc->setPageSize(body.size());
    const int pages = doc->pageCount();

    QFont decorFont(decor.fontFamily);
    decorFont.setPointSizeF(decor.decorPointSize);

    // Paper is white whatever the window style: text without its own
    // colour is drawn black.
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.palette.setColor(QPalette::Text, Qt::black);

    // With 5 pages, a request for 2 to 9 draws 2 to 5. A first page past the end draws no page,
    // and the return value is still the count of the whole document.
    const int from = firstPage > 0 ? firstPage : 1;
    const int to = lastPage > 0 ? std::min(lastPage, pages) : pages;
    for (int page = from; page <= to; ++page) {
        // begin() has already opened the first sheet, so a new one is needed just between pages.
        if (page > from) device.newPage();
        painter.save();
        painter.translate(body.topLeft());
        painter.setClipRect(QRectF(QPointF(0, 0), body.size()));
        // Page 3 is moved up by two body heights to bring its slice into the text area. The clip
        // was set before this shift and so stays in place on the sheet.
        painter.translate(0, -(page - 1) * body.height());
        ctx.clip = QRectF(0, (page - 1) * body.height(), body.width(), body.height());
        doc->documentLayout()->draw(&painter, ctx);
        // Drops the shift and the clip; the header, footer and number lie in the margins and would
        // be cut off otherwise.
        painter.restore();

        painter.setFont(decorFont);
        painter.setPen(Qt::black);
        const QRectF edge(decor.headerFooter.left() * px, decor.headerFooter.top() * py,
                          width - (decor.headerFooter.left() + decor.headerFooter.right()) * px,
                          height - (decor.headerFooter.top() + decor.headerFooter.bottom()) * py);
        painter.drawText(edge, Qt::AlignTop | Qt::AlignHCenter, decor.header);
        painter.drawText(edge, Qt::AlignBottom | Qt::AlignLeft, decor.footer);
        const QRectF numberBox(decor.pageNumber.left() * px, decor.pageNumber.top() * py,
                               width - (decor.pageNumber.left() + decor.pageNumber.right()) * px,
                               height - (decor.pageNumber.top() + decor.pageNumber.bottom()) * py);
        QString number = decor.pageNumberFormat;
        // This is the number within the document, so a print that starts at page 2 is numbered
        // from 2.
        number.replace(QStringLiteral("%d"), QString::number(page));
        painter.drawText(numberBox, Qt::AlignBottom | Qt::AlignRight, number);
    }
    painter.end();
    return pages;
}

int ExportPdf(const QTextDocument& doc, const QString& fileName, const PageDecor& decor) {
    // Rendered in memory, then written like every output: whole or not at all.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    int pages = 0;
    {
        // The inner scope ends the writer while its buffer is still open.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(300);
        writer.setTitle(QStringLiteral("Report listing"));
        writer.setCreator(QStringLiteral("vekWarp " VEK_VERSION));
        try {
            pages = RenderPaged(doc, writer, decor);
        } catch (const EvekException&) {
            // The device here is a memory buffer, so the message names the file the user asked for
            // instead.
            throw EvekException("Cannot create file " + fileName.toStdString());
        }
    }
    buffer.close();
    // The length is passed explicitly because PDF data can contain zero bytes.
    WriteFileAtomically(fileName.toStdString(),
                        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    return pages;
}

}  // namespace vek::ui
