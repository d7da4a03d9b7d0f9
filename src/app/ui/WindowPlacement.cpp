#include "WindowPlacement.h"

#include <algorithm>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include "app/Settings.h"
#include "app/TextItems.h"
#include "core/Format.h"

namespace vek::ui {

namespace {
constexpr const char* kSection = "WinPos";

QRect normalRect(const QWidget* w) {
    if (w->isMaximized() || w->isMinimized() || w->isFullScreen()) {
        QRect r = w->normalGeometry();
        if (r.isValid()) return r;
    }
    return w->geometry();
}

bool onSomeScreen(const QRect& r) {
    for (QScreen* s : QGuiApplication::screens())
        if (s->availableGeometry().intersects(r)) return true;
    return false;
}
}  // namespace

WinPos WindowPlacement(const QWidget* w) {
    QRect r = normalRect(w);
    int show = w->isMinimized() ? 2 : (w->isMaximized() ? 3 : 1);
    // Qt keeps no separate minimised/maximised positions: -1 means "default".
    return {0, show, -1, -1, -1, -1, r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

std::string FormatWinPos(const WinPos& p) {
    std::string s;
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (i) s += ' ';
        s += std::to_string(p[i]);
    }
    return s;
}

std::optional<WinPos> ParseWinPos(const std::string& text) {
    std::vector<std::string> items;
    if (SplitLine(text, ' ', items) != 10) return std::nullopt;
    WinPos p{};
    for (std::size_t i = 0; i < p.size(); ++i) {
        long long v = 0;
        if (!TryParseInt(items[i], v)) return std::nullopt;
        p[i] = static_cast<int>(v);
    }
    return p;
}

void SaveWinPos(const QWidget* window, TIniFile* store, const std::string& name) {
    if (!store || !window) return;
    store->WriteString(kSection, name, FormatWinPos(WindowPlacement(window)));
}

void RestoreWinPos(QWidget* window, const TIniFile* store, const std::string& name) {
    if (!store || !window) return;
    std::optional<WinPos> p = ParseWinPos(store->ReadString(kSection, name, ""));
    if (!p) return;
    QRect r(QPoint((*p)[6], (*p)[7]), QSize((*p)[8] - (*p)[6], (*p)[9] - (*p)[7]));
    if (r.width() <= 0 || r.height() <= 0) return;
    if (!onSomeScreen(r))
        if (QScreen* s = QGuiApplication::primaryScreen()) r.moveTopLeft(s->availableGeometry().topLeft());
    // A window hanging over the edge of its screen (another resolution since
    // it was saved) is shrunk and moved until all of it shows.
    QScreen* screen = QGuiApplication::screenAt(r.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        r.setSize(r.size().boundedTo(area.size()));
        r.moveLeft(std::clamp(r.left(), area.left(), area.right() - r.width() + 1));
        r.moveTop(std::clamp(r.top(), area.top(), area.bottom() - r.height() + 1));
    }
    window->setGeometry(r);
    Qt::WindowStates state = window->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if ((*p)[1] == 2) state |= Qt::WindowMinimized;
    if ((*p)[1] == 3) state |= Qt::WindowMaximized;
    window->setWindowState(state);
}

QWidget* FindForm(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName().compare(name, Qt::CaseInsensitive) == 0) return w;
    return nullptr;
}

bool FormExists(const QString& name) { return FindForm(name) != nullptr; }

}  // namespace vek::ui
