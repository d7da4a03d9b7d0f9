// Opens one window of the application shell with sample content, for
// screenshots and manual checks:
//   vek-shell-preview --window report|about|styles|help [--theme NAME]
//                     [--select NAME] [--topic N] [--out FILE.png]
//                     [--pdf FILE.pdf] [--lines N] [--message TEXT]
// With --out the window is grabbed into the file and the program ends.
// --message opens an error box with the text over the window.
#include <QApplication>
#include <QCommandLineParser>
#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

#include <cstdio>

#include "io/IniFile.h"
#include "app/ui/AboutBox.h"
#include "app/ui/Desktop.h"
#include "app/ui/HelpWindow.h"
#include "app/ui/Messages.h"
#include "app/ui/ReportWindow.h"
#include "app/ui/StyleDialog.h"
#include "app/ui/Styles.h"
#include "core/Format.h"

using namespace vek;
using namespace vek::ui;

namespace {

// Fills the window in the order setup, initialize, addProc; the lines then go through the returned
// function, as a computation would send them. The closing note bypasses it and is written straight
// into the editor's document.
void sampleReport(ReportWindow& w) {
    w.setup(QStringLiteral("vekWarp"), QStringLiteral(VEK_VERSION), QStringLiteral("2025"), HelpTopic::ReportWindow);
    w.initialize();
    AddProc add = w.addProc();
    add("Reference file: /home/user/data/fish-reference.vek");
    add(Format("%d landmarks, ID = %s", 13, "consensus of 24 fish"));
    add("@HPrincipal warps of the reference");
    add("");
    add("  warp    eigenvalue     % of total");
    const double ev[] = {0.084213, 0.051877, 0.032210, 0.020114, 0.011372, 0.006540};
    double total = 0;
    for (double e : ev) total += e;
    // Each share is the value over the sum of all six, 0.206326: the first warp gives 100 *
    // 0.084213 / 0.206326 = 40.82. The loop's bound must follow the length of ev.
    for (int i = 0; i < 6; ++i) add(Format("%6d %14.6f %12.2f", i + 1, ev[i], 100 * ev[i] / total));
    add("");
    add("@HBending energy and Procrustes distance");
    add(" specimen        bending energy   Procrustes d.   angle (rad)");
    for (int i = 1; i <= 5; ++i)
        add(Format("%9d %21.6f %15.6f %13.6f", i, 0.0123 * i + 0.004 / i, 0.0311 + 0.0042 * i, 0.0312 + 0.0043 * i));
    // some of the editor's own formatting
    QTextCursor c(w.editor()->document());
    // A new cursor on a document stands at its start, so without this move the note would land
    // above the report's first line.
    c.movePosition(QTextCursor::End);
    QTextCharFormat note = ReportWindow::LineFormat();
    note.setFontItalic(true);
    note.setForeground(QColor(0x1f, 0x5f, 0xa8));
    c.insertText(QStringLiteral("Note: specimens 3 and 5 were slid (Chord - min BE)."), note);
    // A fresh block in the plain line format closes the note, so that its italics and blue are not
    // the format left at the end of the document, where the lines of --lines follow.
    c.insertBlock(QTextBlockFormat(), ReportWindow::LineFormat());
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser p;
    p.addHelpOption();
    p.addOption({QStringLiteral("window"), QStringLiteral("report, about, styles or help"), QStringLiteral("name"),
                 QStringLiteral("report")});
    p.addOption({QStringLiteral("theme"), QStringLiteral("window style to apply (Qt itself takes -style)"),
                 QStringLiteral("name"), kDefaultStyleName});
    p.addOption(
        {QStringLiteral("select"), QStringLiteral("style to select in the style dialog"), QStringLiteral("name")});
    p.addOption({QStringLiteral("topic"), QStringLiteral("help topic"), QStringLiteral("n"), QStringLiteral("1")});
    p.addOption(
        {QStringLiteral("out"), QStringLiteral("grab the window into this PNG file and quit"), QStringLiteral("file")});
    p.addOption({QStringLiteral("pdf"), QStringLiteral("export the sample report to this PDF file and quit"),
                 QStringLiteral("file")});
    p.addOption({QStringLiteral("lines"), QStringLiteral("extra numbered lines in the sample report"),
                 QStringLiteral("n"), QStringLiteral("0")});
    p.addOption({QStringLiteral("message"), QStringLiteral("open an error box with this text over the window"),
                 QStringLiteral("text")});
    // Ends the program itself for --help and for an unknown option; the code below sees only
    // arguments that parsed.
    p.process(app);

    // A link clicked in a window is printed instead of opened, so that a preview starts no
    // browser.
    SetOpenUrlHandler([](const QUrl& url) {
        std::printf("would open %s\n", qPrintable(url.toString()));
        return true;
    });
    InstallUiHooks();
    try {
        ApplyStyle(p.value(QStringLiteral("theme")));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }

    // The settings live in a temporary folder that goes away with dir. ini is declared after dir
    // and is therefore destroyed first, while its folder still exists.
    QTemporaryDir dir;
    TIniFile ini(QDir(dir.path()).filePath(QStringLiteral("vekWarp.ini")).toStdString());
    ini.WriteString("Prog", "ProgName", "vekWarp");
    ini.WriteString("Prog", "ProgVersion", VEK_VERSION);
    ini.WriteString("Prog", "CopyYear", "2025");
    ini.WriteString("Prog", "Bits", "64 bits");

    const QString which = p.value(QStringLiteral("window"));
    QWidget* window = nullptr;
    // Lives on the stack of main and is not shown; the style dialog gets its address, so the
    // dialog must be deleted before main returns.
    QWidget mainStandIn;  // the window a style preview disables
    if (which == QLatin1String("report")) {
        auto* w = new ReportWindow(&ini);
        sampleReport(*w);
        // Text that is no number gives 0, hence no extra lines.
        const int extra = p.value(QStringLiteral("lines")).toInt();
        for (int i = 1; i <= extra; ++i) w->add(Format("line %4d of the long report", i));
        // The export needs neither a shown window nor the event loop. It leaves main here, past
        // the common delete at the end, so it deletes the window itself.
        if (p.isSet(QStringLiteral("pdf"))) {
            int pages = w->exportPdf(p.value(QStringLiteral("pdf")));
            std::printf("wrote %s, %d pages\n", qPrintable(p.value(QStringLiteral("pdf"))), pages);
            delete w;
            return 0;
        }
        window = w;
    } else if (which == QLatin1String("about")) {
        window = new AboutBox(&ini);
    } else if (which == QLatin1String("styles")) {
        auto* d = new StyleDialog(&ini, &mainStandIn);
        if (p.isSet(QStringLiteral("select"))) {
            auto* combo = d->findChild<QComboBox*>(QStringLiteral("AvailableStylesCombo"));
            // findText gives -1 for a name the list lacks, and index -1 leaves the box without a
            // selection.
            combo->setCurrentIndex(combo->findText(p.value(QStringLiteral("select"))));
        }
        window = d;
    } else if (which == QLatin1String("help")) {
        HelpWindow* h = HelpWindow::Instance();
        h->showTopic(p.value(QStringLiteral("topic")).toInt());
        window = h;
    } else {
        std::fprintf(stderr, "unknown window %s\n", qPrintable(which));
        return 2;
    }
    window->show();
    // Runs from the event loop 200 ms after this point, when the window has been shown, and 200 ms
    // ahead of the grab that --out asks for.
    if (p.isSet(QStringLiteral("message")))
        QTimer::singleShot(200, [text = p.value(QStringLiteral("message"))] { ErrorMessage(text); });

    if (p.isSet(QStringLiteral("out"))) {
        const QString out = p.value(QStringLiteral("out"));
        // The lambda runs inside exec, after this block has ended, so it holds copies of the
        // pointer and the file name. Its exit code, 0 or 1, comes back from exec and becomes the
        // program's.
        QTimer::singleShot(400, [window, out] {
            bool ok = window->grab().save(out);
            std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(out));
            QApplication::exit(ok ? 0 : 1);
        });
    }
    int rc = app.exec();
    // The windows were given the addresses of ini and mainStandIn, so the window goes first,
    // before main's locals are destroyed.
    delete window;
    return rc;
}
