/*
 * Finds the styles on offer and switches the running program between them. The named styles are
 * read once from .qss resources, each giving a sheet and a palette; other names go to Qt's style
 * factory. ApplyStyle first records the platform's look, then sets the application's style and
 * palette, hands the sheet to the open windows and notes the active name. An event filter gives
 * windows that appear later the same sheet, and keeps the standard dialogs on the recorded look.
 * The state shared by these steps sits in function-local statics.
 */
#include "Styles.h"

#include <QApplication>
#include <QFontDatabase>
#include <QEvent>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <map>
#include <memory>
#include <stdexcept>

#include "UiResources.h"

namespace vek::ui {

namespace {

struct NamedStyle {
    QString name;
    QString sheet;
    QPalette palette;
};

QColor blend(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t);
}

// "Palette: window=#rrggbb text=#rrggbb ..." in the sheet's header comment.
QPalette paletteFrom(const QString& description) {
    std::map<QString, QColor> c;
    for (const QString& item : description.split(' ', Qt::SkipEmptyParts)) {
        // An item without "=", or with nothing before it, is skipped; "window=#102030" is stored
        // under "window". A repeated key keeps its last value.
        int eq = item.indexOf('=');
        if (eq > 0) c[item.left(eq)] = QColor(item.mid(eq + 1));
    }
    // A missing key and a colour Qt cannot parse both end in the default, so a palette line may be
    // partial.
    auto get = [&](const char* key, const QColor& def) {
        auto it = c.find(QString::fromLatin1(key));
        return it != c.end() && it->second.isValid() ? it->second : def;
    };
    QColor window = get("window", QColor(240, 240, 240));
    QColor button = get("button", window);
    QPalette p(button, window);  // derives light, mid, dark and shadow
    // text and base also stand in for the roles not given: a line with just window and text still
    // yields window, button and tooltip texts in that text colour, on a white base.
    QColor text = get("text", Qt::black);
    QColor base = get("base", Qt::white);
    const std::pair<QPalette::ColorRole, QColor> roles[] = {
        {QPalette::Window, window},
        {QPalette::WindowText, get("windowText", text)},
        {QPalette::Base, base},
        {QPalette::AlternateBase, get("alternateBase", base)},
        {QPalette::Text, text},
        {QPalette::Button, button},
        {QPalette::ButtonText, get("buttonText", text)},
        {QPalette::Highlight, get("highlight", QColor(48, 140, 198))},
        {QPalette::HighlightedText, get("highlightedText", Qt::white)},
        {QPalette::ToolTipBase, get("toolTipBase", base)},
        {QPalette::ToolTipText, get("toolTipText", text)},
        {QPalette::Link, get("link", get("highlight", Qt::blue))},
        {QPalette::LinkVisited, get("link", get("highlight", Qt::blue))},
        {QPalette::PlaceholderText, blend(text, base, 0.5)},
        {QPalette::BrightText, Qt::white},
    };
    for (const auto& [role, colour] : roles) p.setColor(role, colour);
    // Has to follow the loop above, which sets a role for all colour groups at once. With black
    // text on a 240 grey window the default is 0 + 240 * 0.55 = 132 grey.
    QColor disabled = get("disabledText", blend(text, window, 0.55));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    p.setColor(QPalette::Disabled, QPalette::Highlight, blend(get("highlight", Qt::blue), window, 0.5));
    return p;
}

// The list is built on first use and never changes afterwards, so the pointers that findNamed
// returns stay valid.
const std::vector<NamedStyle>& namedStyles() {
    static const std::vector<NamedStyle> styles = [] {
        EnsureUiResources();
        std::vector<NamedStyle> list;
        static const QRegularExpression nameRe(QStringLiteral("^\\s*Name:\\s*(.+?)\\s*$"),
                                               QRegularExpression::MultilineOption);
        static const QRegularExpression palRe(QStringLiteral("^\\s*Palette:\\s*(.+?)\\s*$"),
                                              QRegularExpression::MultilineOption);
        QDirIterator it(QStringLiteral(":/vek/styles"), {QStringLiteral("*.qss")}, QDir::Files);
        while (it.hasNext()) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadOnly)) continue;
            QString sheet = QString::fromUtf8(f.readAll());
            // Just the text before the first comment end is searched, so a "Name:" further down
            // cannot match. Without a comment end, indexOf gives -1 and left(-1) returns the whole
            // sheet.
            QString header = sheet.left(sheet.indexOf(QStringLiteral("*/")));
            QRegularExpressionMatch name = nameRe.match(header);
            if (!name.hasMatch()) continue;
            // A sheet without a Palette line is still listed: the capture is then empty and
            // paletteFrom falls back to its defaults.
            list.push_back({name.captured(1), sheet, paletteFrom(palRe.match(header).captured(1))});
        }
        return list;
    }();
    return styles;
}

const NamedStyle* findNamed(const QString& name) {
    for (const NamedStyle& s : namedStyles())
        if (s.name.compare(name, Qt::CaseInsensitive) == 0) return &s;
    return nullptr;
}

// Returns the factory's own spelling, so "fusion" becomes "Fusion"; an empty string means no such
// style.
QString findQtStyle(const QString& name) {
    for (const QString& key : QStyleFactory::keys())
        if (key.compare(name, Qt::CaseInsensitive) == 0) return key;
    return {};
}

QString& activeName() {
    static QString name;
    return name;
}

QString& activeSheet() {
    static QString sheet;
    return sheet;
}

// The look the platform gave the program before any style was applied: the
// standard dialogs keep it.
struct Platform {
    QString style;
    QPalette palette;
};

// Every role set, so that a widget given it keeps it whatever the application's palette.
QPalette fixedCopy(const QPalette& from) {
    QPalette p;
    for (int g = 0; g < QPalette::NColorGroups; ++g)
        for (int r = 0; r < QPalette::NColorRoles; ++r) {
            const auto group = static_cast<QPalette::ColorGroup>(g);
            const auto role = static_cast<QPalette::ColorRole>(r);
            // Setting a brush also marks the role as set. A plain copy would keep the roles left
            // open in the source, and Qt would fill those from the application's palette.
            p.setBrush(group, role, from.brush(group, role));
        }
    return p;
}

// Filled on the first call and fixed from then on, so that call must come before the application's
// style or palette is changed.
const Platform& platform() {
    static const Platform p{QApplication::style()->name(), fixedCopy(QApplication::palette())};
    return p;
}

// A separate instance made by name, because QApplication::setStyle deletes the style it replaces.
// It is shared by the dialog parts and must outlive them, as QWidget::setStyle takes no ownership.
QStyle* platformStyle() {
    static QStyle* style = QStyleFactory::create(platform().style);
    return style;
}

// Marks the sheets this file set, so that a window's own sheet is never replaced.
const char* const kSheetMark = "vekWindowStyleSheet";

// The sheet goes on each window without a parent, and from there to everything
// inside it and to the windows it owns, but not on qApp: the standard dialogs,
// which have no parent, stay out of its reach.
void setSheet(QWidget* w, const QString& sheet) {
    if (!w->styleSheet().isEmpty() && !w->property(kSheetMark).toBool()) return;
    // Spares Qt a needless restyling. It also leaves a window unmarked while the active sheet is
    // empty, so a sheet the window sets for itself later counts as its own.
    if (w->styleSheet() == sheet) return;
    w->setProperty(kSheetMark, true);
    w->setStyleSheet(sheet);
}

const QWidget* systemDialogOf(const QWidget* w) {
    for (; w; w = w->parentWidget())
        if (IsSystemDialog(w)) return w;
    return nullptr;
}

// Styles each window as it is first polished: ours with the active sheet,
// the standard dialogs (and their popups) with the platform's palette and style.
class StyleKeeper : public QObject {
protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        // The filter sits on qApp and sees the events of many objects, so it drops out early. It
        // returns false throughout, as the widget must still get its Polish event.
        if (e->type() != QEvent::Polish || !o->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(o);
        if (systemDialogOf(w)) {
            if (w->isWindow()) w->setPalette(platform().palette);
            // Parts made before they joined the dialog (scroll bars) were polished outside it.
            if (QApplication::style()->name() != platform().style) {
                QList<QWidget*> parts = w->findChildren<QWidget*>();
                parts.prepend(w);
                // A widget's own style does not pass to its children, so each part is set; those
                // that already have it are skipped.
                for (QWidget* part : parts)
                    if (part->style() != platformStyle()) part->setStyle(platformStyle());
            }
        } else if (w->isWindow() && !w->parentWidget()) {
            setSheet(w, activeSheet());
        }
        return false;
    }
};

void restyleWindows(const QString& sheet) {
    static StyleKeeper* keeper = [] {
        auto* k = new StyleKeeper;
        qApp->installEventFilter(k);
        return k;
    }();
    (void)keeper;
    // Stored before the loop, since the event filter reads it for windows polished from now on.
    activeSheet() = sheet;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (!w->parentWidget() && !IsSystemDialog(w)) setSheet(w, sheet);
}

}  // namespace

QStringList NamedStyleNames() {
    QStringList names;
    for (const NamedStyle& s : namedStyles()) names << s.name;
    names.sort(Qt::CaseInsensitive);
    return names;
}

QStringList StyleNames() {
    QStringList names = NamedStyleNames();
    // A Qt style with the same name as a named style is left out, because ApplyStyle looks among
    // the named styles first.
    for (const QString& key : QStyleFactory::keys())
        if (!findNamed(key)) names << key;
    names.sort(Qt::CaseInsensitive);
    return names;
}

bool StyleExists(const QString& name) { return findNamed(name) || !findQtStyle(name).isEmpty(); }

QString ActiveStyleName() { return activeName(); }

QPalette StylePalette(const QString& name) {
    if (const NamedStyle* s = findNamed(name)) return s->palette;
    QString key = findQtStyle(name);
    if (key.isEmpty()) return {};
    // This instance is made just to ask for its palette and is deleted on return; the
    // application's style is not touched.
    std::unique_ptr<QStyle> style(QStyleFactory::create(key));
    return style->standardPalette();
}

QString StyleSheet(const QString& name) {
    const NamedStyle* s = findNamed(name);
    return s ? s->sheet : QString();
}

// An unknown name throws before the style, palette or sheets are changed. The active name is set
// last, in the spelling of the list and not of the caller.
void ApplyStyle(const QString& name) {
    const Platform& plain = platform();
    (void)plain;  // noted before the first style changes anything
    if (const NamedStyle* s = findNamed(name)) {
        // Fusion draws every control from the palette, so the sheet only
        // needs to shape what the palette cannot express.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(s->palette);
        restyleWindows(s->sheet);
        activeName() = s->name;
        return;
    }
    QString key = findQtStyle(name);
    if (key.isEmpty()) throw std::runtime_error("Style '" + name.toStdString() + "' not found");
    QStyle* style = QStyleFactory::create(key);
    QApplication::setStyle(style);
    QApplication::setPalette(style->standardPalette());
    // The empty sheet takes a former named style's sheet off the windows marked by setSheet.
    restyleWindows(QString());
    activeName() = key;
}

QString ActiveStyleSheet() { return activeSheet(); }

// Tests by class name, which also covers subclasses: a QPrintDialog is caught as a
// QAbstractPrintDialog.
bool IsSystemDialog(const QWidget* w) {
    for (const char* type :
         {"QMessageBox", "QFileDialog", "QColorDialog", "QFontDialog", "QAbstractPrintDialog", "QPageSetupDialog"})
        if (w->inherits(type)) return true;
    return false;
}

QPalette PlatformPalette() { return platform().palette; }

QString PlatformStyleName() { return platform().style; }

QFont DesignedFont(const QString& family) {
    // Runs once per program, on the first font request. A font file that is not there just fails
    // to load, and the substitutions below take over.
    static const bool substitutes = [] {
        // Wine's Tahoma has Tahoma's metrics but lies outside fontconfig's folders.
        if (!QFontDatabase::families().contains(QStringLiteral("Tahoma")))
            for (const char* face : {"tahoma.ttf", "tahomabd.ttf"})
                QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/") + face);
        // Fontconfig knows these aliases on most systems; Qt's table covers the others.
        QFont::insertSubstitutions(QStringLiteral("Arial"),
                                   {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")});
        QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                                   {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
        return true;
    }();
    (void)substitutes;
    QFont font = QApplication::font();
    font.setFamilies({family});
    font.setStyleHint(QFont::SansSerif);
    return font;
}

// Reaches the controls that exist now, at any depth, so call it once the window is fully built.
// Child windows are passed over.
void SetDesignedFont(QWidget* window, const QString& family) {
    const QFont font = DesignedFont(family);
    window->setFont(font);
    for (QWidget* w : window->findChildren<QWidget*>())
        if (!w->isWindow()) w->setFont(font);
}

bool TryApplyStyle(const QString& name) {
    if (!StyleExists(name)) return false;
    ApplyStyle(name);
    return true;
}

}  // namespace vek::ui
