#pragma once
// Paged output of the report: PDF files and printers share one layout with
// a header, a footer and page numbers in the page margins.
#include <QMarginsF>
#include <QString>

class QPagedPaintDevice;
class QTextDocument;

namespace vek::ui {

// All lengths in points (1/72 inch).
struct PageDecor {
    QMarginsF page{20, 50, 20, 50};         // around the text
    // Header from the top, footer from the bottom edge, and the page number:
    // a third of an inch, inside what printers print (most leave a quarter
    // inch blank at each edge).
    QMarginsF headerFooter{24, 24, 24, 24};
    QMarginsF pageNumber{24, 24, 24, 24};   // bottom right
    QString pageNumberFormat = QStringLiteral("%d");
    QString header;                         // top centre
    QString footer;                         // bottom left
    QString fontFamily = QStringLiteral("Arial");  // default text font and header/footer font
    double decorPointSize = 9;
};

// The header and footer of a printed report: program name and version on
// top, the date below.
PageDecor ReportPageDecor();

// Lays the document out on the device's pages (full page, decor margins)
// and draws them. firstPage/lastPage are 1-based, 0 meaning all. Returns
// the number of pages of the document; throws EvekException when the
// device cannot be painted on.
int RenderPaged(const QTextDocument& doc, QPagedPaintDevice& device, const PageDecor& decor, int firstPage = 0,
                int lastPage = 0);

// Writes the document as an A4 PDF file; returns its page count.
int ExportPdf(const QTextDocument& doc, const QString& fileName, const PageDecor& decor);

}  // namespace vek::ui
