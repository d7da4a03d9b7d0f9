#include <gtest/gtest.h>

#include "PdfText.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <memory>

#include "app/report/ReportPdf.h"
#include "core/EvekException.h"

namespace {

using vek::ui::ExportPdf;
using vek::ui::PageDecor;
using vek::ui::RenderPaged;

bool haveTool(const char* name) { return !QStandardPaths::findExecutable(name).isEmpty(); }

using vek::pdftest::PdfPageObjects;
using vek::pdftest::PdfPages;

// The numbers of the "line NNNN" texts on a page, in order.
std::vector<int> lineNumbers(const QString& page) {
    static const QRegularExpression re("line (\\d{4})");
    std::vector<int> numbers;
    for (auto it = re.globalMatch(page); it.hasNext();) numbers.push_back(it.next().captured(1).toInt());
    return numbers;
}

std::unique_ptr<QTextDocument> numberedLines(int n) {
    auto doc = std::make_unique<QTextDocument>();
    QFont font("Courier New");
    font.setPointSize(10);
    doc->setDefaultFont(font);
    QTextCursor c(doc.get());
    for (int i = 1; i <= n; ++i) {
        // A new document already has one empty block; inserting another before the first line
        // would put a blank line on top.
        if (i > 1) c.insertBlock();
        c.insertText(QString("line %1").arg(i, 4, 10, QChar('0')));
    }
    return doc;
}

class ReportPdfTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir_.filePath(name); }
    // Renders pages firstPage..lastPage (0: all) into a PDF file; returns the document's page count.
    int render(const QTextDocument& doc, const QString& file, int dpi, int firstPage = 0, int lastPage = 0) {
        // The writer is destroyed on return, which completes the file, so callers can read it at
        // once.
        QPdfWriter writer(file);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(dpi);
        return RenderPaged(doc, writer, decor_, firstPage, lastPage);
    }

    QTemporaryDir dir_;
    // The tests that leave it alone rely on its defaults, which print the page number at the foot.
    PageDecor decor_;
};

TEST_F(ReportPdfTest, EveryPageCarriesTheDecorAndTheLinesFollowAcrossPages) {
    decor_.header = "Top of the page";
    decor_.footer = "Foot of the page";
    decor_.pageNumberFormat = "sheet %d";
    const auto doc = numberedLines(250);
    const QString file = path("decor.pdf");
    const int pages = ExportPdf(*doc, file, decor_);
    EXPECT_GT(pages, 2);
    EXPECT_EQ(PdfPageObjects(file), pages);
    if (!haveTool("pdftotext")) GTEST_SKIP() << "pdftotext not found";

    const QStringList texts = PdfPages(file);
    ASSERT_EQ(texts.size(), pages);
    int next = 1;
    for (int p = 0; p < pages; ++p) {
        SCOPED_TRACE(p + 1);
        EXPECT_TRUE(texts[p].contains("Top of the page"));
        EXPECT_TRUE(texts[p].contains("Foot of the page"));
        EXPECT_TRUE(QRegularExpression(QString("sheet %1\\s*$").arg(p + 1)).match(texts[p]).hasMatch())
            << texts[p].right(80).toStdString();
        for (int n : lineNumbers(texts[p])) EXPECT_EQ(n, next++);  // each line once, in order
    }
    EXPECT_EQ(next, 251);
}

// The report's own decor keeps a quarter inch (18 points) from every edge,
// where printers still print; the header, the footer and the page number lie
// in the page margins, clear of the text.
TEST_F(ReportPdfTest, TheDecorStaysWhereAPrinterPrintsIt) {
    if (!haveTool("pdftotext")) GTEST_SKIP() << "pdftotext not found";
    PageDecor decor = vek::ui::ReportPageDecor();
    decor.header = "Topline";
    decor.footer = "Footline";
    decor.pageNumberFormat = "Sheet%d";
    const auto doc = numberedLines(30);
    const QString file = path("margins.pdf");
    ExportPdf(*doc, file, decor);
    const vek::pdftest::PdfFirstPage page = vek::pdftest::PdfWordBoxes(file);
    ASSERT_GT(page.width, 500.0);  // A4: 595 x 842 points
    double textTop = page.height, textBottom = 0;
    int found = 0;
    for (const vek::pdftest::PdfWord& w : page.words) {
        SCOPED_TRACE(w.text.toStdString());
        EXPECT_GE(w.xMin, 18.0);
        EXPECT_GE(w.yMin, 18.0);
        EXPECT_LE(w.xMax, page.width - 18.0);
        EXPECT_LE(w.yMax, page.height - 18.0);
        if (w.text == "Topline" || w.text == "Footline" || w.text == "Sheet1") {
            ++found;
            continue;
        }
        textTop = std::min(textTop, w.yMin);
        textBottom = std::max(textBottom, w.yMax);
    }
    EXPECT_EQ(found, 3);
    for (const vek::pdftest::PdfWord& w : page.words) {
        if (w.text == "Topline") {
            EXPECT_LT(w.yMax, textTop);
        }
        if (w.text == "Footline" || w.text == "Sheet1") {
            EXPECT_GT(w.yMin, textBottom);
        }
    }
}

TEST_F(ReportPdfTest, APageRangeDrawsThosePagesAsInTheWholeDocument) {
    const auto doc = numberedLines(400);
    const int all = render(*doc, path("all.pdf"), 300);
    ASSERT_GT(all, 4);
    struct Case {
        int first, last;
        std::vector<int> drawn;
    } cases[] = {
        {2, 3, {2, 3}},
        {all, all + 5, {all}},  // past the end: up to the last page
        {0, 1, {1}},
        {all - 1, 0, {all - 1, all}},
    };
    const QStringList whole = haveTool("pdftotext") ? PdfPages(path("all.pdf")) : QStringList();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
        const QString file = path("range.pdf");
        EXPECT_EQ(render(*doc, file, 300, c.first, c.last), all);
        EXPECT_EQ(PdfPageObjects(file), int(c.drawn.size()));
        if (whole.isEmpty()) continue;
        const QStringList texts = PdfPages(file);
        ASSERT_EQ(texts.size(), int(c.drawn.size()));
        for (std::size_t i = 0; i < c.drawn.size(); ++i) {
            const QString& want = whole[c.drawn[i] - 1];
            EXPECT_EQ(lineNumbers(texts[int(i)]), lineNumbers(want));
            EXPECT_TRUE(QRegularExpression(QString("\\b%1\\s*$").arg(c.drawn[i])).match(texts[int(i)]).hasMatch());
        }
    }
}

// Point sizes and margins mean the same on any device: scaled twice, or
// not at all, they change the lines a page holds many times over. Only
// the rounding of font metrics to device pixels may move a page break by
// a line or two.
TEST_F(ReportPdfTest, PagesHoldAboutTheSameLinesAtAnyResolution) {
    if (!haveTool("pdftotext")) GTEST_SKIP() << "pdftotext not found";
    const int n = 300;
    const auto doc = numberedLines(n);
    int pagesAt300 = 0, linesAt300 = 0;
    for (int dpi : {300, 96, 600, 1200}) {
        SCOPED_TRACE(dpi);
        const QString file = path(QString("%1.pdf").arg(dpi));
        const int pages = render(*doc, file, dpi);
        const QStringList texts = PdfPages(file);
        ASSERT_EQ(texts.size(), pages);
        int next = 1;
        for (const QString& t : texts)
            for (int number : lineNumbers(t)) EXPECT_EQ(number, next++);
        EXPECT_EQ(next, n + 1);
        const int firstPage = int(lineNumbers(texts[0]).size());
        if (dpi == 300) {
            pagesAt300 = pages;
            linesAt300 = firstPage;
        }
        EXPECT_GT(pages, 2);
        EXPECT_EQ(pages, pagesAt300);
        EXPECT_NEAR(firstPage, linesAt300, linesAt300 / 10);
    }
}

// Paper is white whatever the window style: text without a colour of its
// own is drawn black even when the palette's text colour is light.
TEST_F(ReportPdfTest, TextWithoutItsOwnColourIsBlackUnderALightTextPalette) {
    if (!haveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm not found";
    const QPalette saved = QGuiApplication::palette();
    QPalette light = saved;
    light.setColor(QPalette::Text, Qt::white);
    light.setColor(QPalette::WindowText, Qt::white);
    QGuiApplication::setPalette(light);
    // With no header, footer or page number, the dark pixels counted below can come from the lines
    // alone.
    decor_.header.clear();
    decor_.footer.clear();
    decor_.pageNumberFormat.clear();
    const auto doc = numberedLines(20);
    const QString file = path("ink.pdf");
    render(*doc, file, 300);
    // The palette belongs to the whole application, so it is put back before any ASSERT can leave
    // the test early.
    QGuiApplication::setPalette(saved);

    QProcess p;
    // With -singlefile the program adds ".png" to the given name and no page number, which gives
    // the ink.png read below.
    p.start("pdftoppm", {"-r", "72", "-png", "-singlefile", file, path("ink")});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QImage page(path("ink.png"));
    ASSERT_FALSE(page.isNull());
    int dark = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) dark += qGray(page.pixel(x, y)) < 128;
    // White text on white paper would leave no dark pixels at all.
    EXPECT_GT(dark, 50);
}

TEST_F(ReportPdfTest, AFileThatCannotBeCreatedIsReportedByName) {
    const auto doc = numberedLines(3);
    // The folders don't exist, so the file can't be opened for writing.
    const QString file = path("no/such/folder/report.pdf");
    try {
        ExportPdf(*doc, file, decor_);
        ADD_FAILURE() << "no exception";
    } catch (const vek::EvekException& e) {
        // The message must contain the full path, so the user can tell which file failed.
        EXPECT_NE(std::string(e.what()).find(file.toStdString()), std::string::npos) << e.what();
    }
    EXPECT_FALSE(QFile::exists(file));
}

}  // namespace
