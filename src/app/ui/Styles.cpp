#include "Styles.h"

#include <QApplication>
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
        int eq = item.indexOf('=');
        if (eq > 0) c[item.left(eq)] = QColor(item.mid(eq + 1));
    }
    auto get = [&](const char* key, const QColor& def) {
        auto it = c.find(QString::fromLatin1(key));
        return it != c.end() && it->second.isValid() ? it->second : def;
    };
    QColor window = get("window", QColor(240, 240, 240));
    QColor button = get("button", window);
    QPalette p(button, window);  // derives light, mid, dark and shadow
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
    QColor disabled = get("disabledText", blend(text, window, 0.55));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    p.setColor(QPalette::Disabled, QPalette::Highlight, blend(get("highlight", Qt::blue), window, 0.5));
    return p;
}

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
            QString header = sheet.left(sheet.indexOf(QStringLiteral("*/")));
            QRegularExpressionMatch name = nameRe.match(header);
            if (!name.hasMatch()) continue;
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

QString findQtStyle(const QString& name) {
    for (const QString& key : QStyleFactory::keys())
        if (key.compare(name, Qt::CaseInsensitive) == 0) return key;
    return {};
}

QString& activeName() {
    static QString name;
    return name;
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
    std::unique_ptr<QStyle> style(QStyleFactory::create(key));
    return style->standardPalette();
}

QString StyleSheet(const QString& name) {
    const NamedStyle* s = findNamed(name);
    return s ? s->sheet : QString();
}

void ApplyStyle(const QString& name) {
    if (const NamedStyle* s = findNamed(name)) {
        // Fusion draws every control from the palette, so the sheet only
        // needs to shape what the palette cannot express.
        qApp->setStyleSheet(QString());
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(s->palette);
        qApp->setStyleSheet(s->sheet);
        activeName() = s->name;
        return;
    }
    QString key = findQtStyle(name);
    if (key.isEmpty())
        throw std::runtime_error("Style '" + name.toStdString() + "' not found");
    qApp->setStyleSheet(QString());
    QStyle* style = QStyleFactory::create(key);
    QApplication::setStyle(style);
    QApplication::setPalette(style->standardPalette());
    activeName() = key;
}

QFont DesignedFont(const QString& family) {
    static const bool substitutes = [] {
        // Fontconfig knows these aliases on most systems; Qt's table covers the others.
        QFont::insertSubstitutions(QStringLiteral("Arial"), {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")});
        QFont::insertSubstitutions(QStringLiteral("Tahoma"), {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
        return true;
    }();
    (void)substitutes;
    QFont font = QApplication::font();
    font.setFamilies({family});
    font.setStyleHint(QFont::SansSerif);
    return font;
}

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
