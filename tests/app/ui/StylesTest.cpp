/*
 * Checks that applying a style gives readable, warning-free widgets while standard dialogs keep
 * the platform look. Most checks apply a style, show real widgets, grab them as pictures and
 * measure colours in the pixels, so they judge what is drawn and not just what a palette promises.
 * The helpers build on each other: luminance feeds contrast, which feeds both the text measure and
 * the arrow measure. The active style is shared by the whole process, so tests that switch it
 * finish by applying the default again.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPrintDialog>
#include <QPrinter>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QWindow>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>
#include <map>

#include "UiTestSupport.h"
#include "app/ui/Messages.h"
#include "app/ui/Styles.h"
#include "app/ui/SystemDialogs.h"

namespace {

using namespace vek::ui;
using vek::uitest::ModalAnswers;

// Relative luminance as WCAG defines it: each channel is scaled to 0..1, made linear and weighted,
// giving 0 for black and 1 for white. Alpha is ignored.
double luminance(QRgb c) {
    auto lin = [](int v) {
        double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(qRed(c)) + 0.7152 * lin(qGreen(c)) + 0.0722 * lin(qBlue(c));
}

// The WCAG contrast ratio, whichever order the colours come in. Equal colours give 1; black and
// white give (1 + 0.05) / (0 + 0.05) = 21.
double contrast(QRgb a, QRgb b) {
    double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The strongest contrast between any pixel and the commonest colour of the
// picture: for a widget that shows text, the text against its background.
double textContrast(const QImage& img) {
    // Alpha is forced to opaque in the key, so pixels differing only in alpha count as one colour.
    // The picture needs at least one pixel, because the result of max_element is dereferenced.
    std::map<QRgb, int> counts;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) ++counts[img.pixel(x, y) | 0xff000000u];
    QRgb background =
        std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    double best = 1;
    // A colour seen on only one or two pixels is ignored, so a stray dot can't pass for text. If
    // nothing else qualifies the result stays 1, which fails any readability limit.
    for (const auto& [colour, n] : counts)
        if (n >= 3) best = std::max(best, contrast(colour, background));
    return best;
}

// The widget as it shows on its window: transparent parts let the window's
// colour through.
QImage onWindow(QWidget& w) {
    QPixmap shot = w.grab();
    QImage img(shot.size(), QImage::Format_RGB32);
    img.fill(w.window()->palette().color(QPalette::Window));
    // The painter is a temporary that ends with this statement, so painting is finished before the
    // image is returned.
    QPainter(&img).drawPixmap(0, 0, shot);
    return img;
}

// Collects Qt's messages for as long as it lives. They are not passed on to the earlier handler,
// which the destructor puts back, so nested catchers must end in reverse order.
class WarningCatcher {
public:
    WarningCatcher() { previous_ = qInstallMessageHandler(&WarningCatcher::handler); }
    ~WarningCatcher() { qInstallMessageHandler(previous_); }
    // Qt takes a plain function as handler, which has no object to write to, so the list is
    // static. It outlives each catcher and has to be cleared before a new measurement.
    static QStringList& warnings() {
        static QStringList list;
        return list;
    }

private:
    static void handler(QtMsgType type, const QMessageLogContext&, const QString& msg) {
        // the offscreen platform's notes about itself are not about styles
        if (type != QtDebugMsg && type != QtInfoMsg && !msg.startsWith("This plugin does not support"))
            warnings() << msg;
    }
    QtMessageHandler previous_;
};

TEST(Styles, TheProgramOffersItsNamedStylesAndQtsOwn) {
    QStringList names = StyleNames();
    EXPECT_TRUE(names.contains(kDefaultStyleName));
    EXPECT_TRUE(names.contains("Fusion"));
    EXPECT_GE(NamedStyleNames().size(), 6);
    QStringList sorted = names;
    sorted.sort(Qt::CaseInsensitive);
    EXPECT_EQ(names, sorted);
    // Comes after the order check because removeDuplicates() changes the list; it returns how many
    // entries it dropped.
    EXPECT_EQ(names.removeDuplicates(), 0);
    int dark = 0;
    for (const QString& n : NamedStyleNames())
        if (StylePalette(n).color(QPalette::Window).lightnessF() < 0.35) ++dark;
    EXPECT_GE(dark, 1);
    // Lookup ignores case but needs the whole name: the first word alone is not a style.
    EXPECT_TRUE(StyleExists("iceberg classico"));
    EXPECT_FALSE(StyleExists("Iceberg"));
}

TEST(Styles, ApplyingChangesThePaletteAndTheActiveName) {
    QWidget open;  // a window open while the style changes
    // Polishing now makes this widget take on the old style first, so the loop tests restyling and
    // not first-time styling.
    open.ensurePolished();
    for (const QString& name : {QString("Midnight Graphite"), QString("fusion"), kDefaultStyleName}) {
        ApplyStyle(name);
        // Compared in lower case since "fusion" is passed in a different case from the listed
        // "Fusion".
        EXPECT_EQ(ActiveStyleName().toLower(), name.toLower());
        EXPECT_EQ(QApplication::palette().color(QPalette::Window), StylePalette(name).color(QPalette::Window));
        EXPECT_EQ(ActiveStyleSheet(), StyleSheet(name)) << name.toStdString();
        QWidget later;  // and one opened afterwards
        later.ensurePolished();
        // styleSheet() returns only a widget's own sheet, so this holds only if the sheet is set
        // on the window itself; one set on the application would not show here.
        EXPECT_EQ(open.styleSheet(), StyleSheet(name)) << name.toStdString();
        EXPECT_EQ(later.styleSheet(), StyleSheet(name)) << name.toStdString();
    }
}

TEST(Styles, AnUnknownStyleIsRefusedAndChangesNothing) {
    ApplyStyle(kDefaultStyleName);
    EXPECT_THROW(ApplyStyle("Windows95 Teal"), std::runtime_error);
    // The same refusal reported as false instead of an exception. The checks below cover the state
    // after both attempts.
    EXPECT_FALSE(TryApplyStyle("Windows95 Teal"));
    EXPECT_EQ(ActiveStyleName(), kDefaultStyleName);
    EXPECT_EQ(ActiveStyleSheet(), StyleSheet(kDefaultStyleName));
}

TEST(Styles, EveryNamedStyleParsesAndKeepsItsTextReadable) {
    for (const QString& name : NamedStyleNames()) {
        SCOPED_TRACE(name.toStdString());
        QPalette p = StylePalette(name);
        const std::pair<QPalette::ColorRole, QPalette::ColorRole> pairs[] = {
            {QPalette::WindowText, QPalette::Window},
            {QPalette::Text, QPalette::Base},
            {QPalette::ButtonText, QPalette::Button},
            {QPalette::HighlightedText, QPalette::Highlight},
            {QPalette::ToolTipText, QPalette::ToolTipBase}};
        // 4.5 is the WCAG AA minimum for text of normal size.
        for (auto [fg, bg] : pairs)
            EXPECT_GE(contrast(p.color(fg).rgb(), p.color(bg).rgb()), 4.5) << fg << " on " << bg;

        // Installed before the style is applied and the widgets are built, so complaints about the
        // sheet are caught whether they come on applying or on polishing.
        WarningCatcher catcher;
        WarningCatcher::warnings().clear();
        ApplyStyle(name);
        QWidget panel;
        auto* layout = new QVBoxLayout(&panel);
        auto* button = new QPushButton("MWMWMW");
        auto* edit = new QLineEdit("MWMWMW");
        auto* readOnly = new QLineEdit("MWMWMW");
        readOnly->setReadOnly(true);
        auto* combo = new QComboBox;
        combo->addItem("MWMWMW");
        auto* group = new QGroupBox("MWMWMW");
        auto* label = new QLabel("MWMWMW", group);
        (new QVBoxLayout(group))->addWidget(label);
        auto* tool = new QToolButton;
        tool->setText("MWMWMW");
        for (QWidget* w : std::initializer_list<QWidget*>{button, edit, readOnly, combo, group, tool})
            layout->addWidget(w);
        panel.show();
        // Lets the pending show, layout and paint events run before anything is grabbed.
        QApplication::processEvents();
        for (QWidget* w : std::initializer_list<QWidget*>{button, edit, readOnly, combo, label, tool})
            EXPECT_GE(textContrast(onWindow(*w)), 4.5) << w->metaObject()->className();
        // disabled controls must look disabled
        for (QWidget* w : std::initializer_list<QWidget*>{button, tool}) {
            // Measured before disabling, as the limit is relative: a button at 12 when enabled
            // must fall below 9.
            double enabled = textContrast(onWindow(*w));
            w->setEnabled(false);
            EXPECT_LT(textContrast(onWindow(*w)), 0.75 * enabled) << "disabled " << w->metaObject()->className();
        }
        // Checked last, so warnings raised while drawing the disabled state count too.
        EXPECT_TRUE(WarningCatcher::warnings().isEmpty()) << WarningCatcher::warnings().join("\n").toStdString();
    }
    ApplyStyle(kDefaultStyleName);
}

// Widths of the arrow's rows in the button strip x0..x1, rows y0..y1, counting
// pixels that stand out from the strip's commonest colour.
std::vector<int> arrowRowWidths(const QImage& img, int x0, int x1, int y0, int y1) {
    std::map<QRgb, int> counts;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) ++counts[img.pixel(x, y)];
    // The ground is taken from this strip alone, so it is the button's own colour even where the
    // text field differs.
    const QRgb ground =
        std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    std::vector<int> widths;
    for (int y = y0; y < y1; ++y) {
        int n = 0;
        for (int x = x0; x < x1; ++x) n += contrast(img.pixel(x, y), ground) >= 2.5;
        // Rows without arrow pixels are left out, so the first and last entries are the arrow's
        // outermost rows. An up arrow might give 1, 3, 5.
        if (n > 0) widths.push_back(n);
    }
    return widths;
}

TEST(Styles, SpinBoxesShowTheirArrowsInEveryNamedStyle) {
    for (const QString& name : NamedStyleNames()) {
        SCOPED_TRACE(name.toStdString());
        ApplyStyle(name);
        QWidget panel;
        auto* spin = new QSpinBox(&panel);
        spin->setRange(0, 10);
        // A value inside the range keeps both steps possible; at either end one arrow would be
        // drawn disabled.
        spin->setValue(5);
        spin->resize(80, 26);
        panel.resize(100, 40);
        panel.show();
        QApplication::processEvents();
        const QImage img = onWindow(*spin);
        const int w = img.width(), h = img.height();
        // An up arrow widens downwards in the top half, a down arrow narrows.
        const std::vector<int> up = arrowRowWidths(img, w - 15, w - 2, 2, h / 2 - 1);
        // For a picture of 80 by 26 both strips span columns 65 to 77; the up arrow is sought in
        // rows 2 to 11 and the down arrow in rows 14 to 23, leaving out the border and the
        // dividing line.
        const std::vector<int> down = arrowRowWidths(img, w - 15, w - 2, h / 2 + 1, h - 2);
        // At least three rows are needed to speak of a shape, and stopping here keeps front() and
        // back() off an empty list.
        ASSERT_GE(up.size(), 3u);
        ASSERT_GE(down.size(), 3u);
        EXPECT_LT(up.front(), up.back());
        EXPECT_GT(down.front(), down.back());
    }
    ApplyStyle(kDefaultStyleName);
}

// Whether a style sheet reaches the widget or anything inside it.
bool styledBySheet(const QWidget* w) {
    // Qt sets this attribute on widgets that a style sheet applies to. The search below goes
    // through all descendants, not just direct children.
    if (w->testAttribute(Qt::WA_StyleSheet)) return true;
    for (const QWidget* c : w->findChildren<QWidget*>())
        if (c->testAttribute(Qt::WA_StyleSheet)) return true;
    return false;
}

TEST(Styles, StandardDialogsKeepThePlatformLookUnderEveryStyle) {
    QStringList styles = {"Midnight Graphite"};  // dark, with a sheet
    for (const QString& key : QStyleFactory::keys())
        if (key.compare(PlatformStyleName(), Qt::CaseInsensitive) != 0) styles << key;  // another widget style
    for (const QString& style : styles) {
        SCOPED_TRACE(style.toStdString());
        ApplyStyle(style);
        QWidget owner;  // a window of the program, whose look must not reach its dialogs
        auto* button = new QPushButton("OK", &owner);
        owner.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
        // Shows that the style really has reached an ordinary window; otherwise the dialogs could
        // look untouched merely because nothing was applied.
        EXPECT_EQ(styledBySheet(button), !StyleSheet(style).isEmpty());
        EXPECT_EQ(owner.palette().color(QPalette::Window), StylePalette(style).color(QPalette::Window));

        struct Seen {
            QString type;
            QColor window, button;
            bool sheet = true, over = false;
            QStringList widgetStyles;
        };
        std::vector<Seen> seen;
        // Runs while a dialog is open and blocking: it records the look, then rejects the dialog
        // so that the blocked call returns and the next can open. The cast is unchecked, so every
        // window passed in must be a QDialog.
        auto look = [&](QWidget* w) {
            QStringList names{w->style()->name()};
            // Hidden parts get their style when they are first polished, as they show.
            for (const QWidget* c : w->findChildren<QWidget*>())
                if (c->testAttribute(Qt::WA_WState_Polished)) names << c->style()->name();
            names.removeDuplicates();
            seen.push_back({w->metaObject()->className(), w->palette().color(QPalette::Window),
                            w->palette().color(QPalette::Button), styledBySheet(w),
                            w->windowHandle() && w->windowHandle()->transientParent() == owner.windowHandle(), names});
            static_cast<QDialog*>(w)->reject();
        };
        {
            // One handler per dialog, used up in the order they open; a dialog with no handler
            // left fails the test.
            ModalAnswers answers({look, look, look, look});
            ErrorMessage(QString("An error box"));
            OpenFileName(&owner, "Open file", QDir::tempPath(), "VEK files (*.vek)");
            ChooseColour(Qt::red, &owner, "Text color", false);
            QPrinter printer;
            QPrintDialog print(&printer);
            // The print dialog is built without a parent, so this call is what ties it to the
            // owner, as the transient parent check expects.
            KeepOver(&print, &owner);
            print.exec();
        }
        ASSERT_EQ(seen.size(), 4u);
        for (const Seen& s : seen) {
            SCOPED_TRACE(s.type.toStdString());
            EXPECT_EQ(s.window, PlatformPalette().color(QPalette::Window));
            EXPECT_EQ(s.button, PlatformPalette().color(QPalette::Button));
            EXPECT_FALSE(s.sheet);
            // A single name means the dialog and all its polished parts share the platform's
            // widget style.
            EXPECT_EQ(s.widgetStyles, QStringList{PlatformStyleName()});
        }
        // Those with a window of their own to belong to stay over it.
        for (std::size_t k = 1; k < seen.size(); ++k) EXPECT_TRUE(seen[k].over) << seen[k].type.toStdString();
    }
    ApplyStyle(kDefaultStyleName);
}

}  // namespace
