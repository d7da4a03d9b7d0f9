/*
 * Saves a window's normal rectangle and show state as ten integers and puts them back so that the
 * window fits its screen. Restoring sets the geometry at once, then a one-time event filter
 * corrects it on the first show, when the frame's size can be known. The filter also centres
 * windows that were never positioned.
 */
#include "WindowPlacement.h"

#include <algorithm>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

#include "io/IniFile.h"
#include "io/TextItems.h"
#include "core/Format.h"

namespace vek::ui {

namespace {
constexpr const char* kSection = "WinPos";

// A maximised, minimised or full-screen window answers the rectangle it will return to, if Qt
// knows one; otherwise its current geometry is used.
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

// Shrunk and moved until all of it lies in the area.
QRect fitted(QRect r, const QRect& area) {
    // The size is bounded first: a rectangle larger than the area would give std::clamp an upper
    // limit below the lower one, which is undefined.
    r.setSize(r.size().boundedTo(area.size()));
    // QRect's right() is left + width - 1, hence the + 1. In an area from 0 to 1919, a width of
    // 800 lets left run from 0 to 1120.
    r.moveLeft(std::clamp(r.left(), area.left(), area.right() - r.width() + 1));
    r.moveTop(std::clamp(r.top(), area.top(), area.bottom() - r.height() + 1));
    return r;
}

QScreen* screenOf(const QWidget* w) {
    if (const QWidget* p = w->parentWidget()) return p->window()->screen();
    return QGuiApplication::primaryScreen();
}

const char* const kPlacedMark = "vekPlacedOnFirstShow";

// Places its window on the window's first show, once its size is known.
class FirstShowPlacement : public QObject {
public:
    // The window is the QObject parent, so the filter is deleted with it even if it never shows.
    explicit FirstShowPlacement(QWidget* window) : QObject(window), window_(window) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o != window_ || e->type() != QEvent::Show) return false;
        window_->removeEventFilter(this);
        // Not a plain delete, because this object's own eventFilter is still running.
        deleteLater();
        if (window_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) return false;
        // The frame counts where the window system has told its size.
        const QRect inner = window_->geometry();
        QRect frame = window_->frameGeometry();
        const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                               frame.bottom() - inner.bottom());
        // RestoreWinPos calls setGeometry, which sets WA_Moved, so a restored window is fitted
        // here but not centred again.
        QScreen* screen = window_->screen();
        // A dialog is already centred over its owner.
        if (!window_->testAttribute(Qt::WA_Moved) && !qobject_cast<QDialog*>(window_)) {
            screen = screenOf(window_);
            if (screen) frame.moveCenter(screen->availableGeometry().center());
        }
        if (!screen) return false;
        // The whole frame is fitted, then its margins come off, because setGeometry takes the
        // rectangle inside the frame.
        const QRect placed = fitted(frame, screen->availableGeometry()).marginsRemoved(margins);
        if (placed != inner) window_->setGeometry(placed);
        return false;
    }

private:
    QWidget* window_;
};
}  // namespace

void PlaceOnFirstShow(QWidget* window) {
    if (!window || window->property(kPlacedMark).toBool()) return;
    // The mark makes a second call do nothing, so a window gets one filter at most.
    window->setProperty(kPlacedMark, true);
    new FirstShowPlacement(window);
}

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
    // The count is tested before items[i] is read for ten values.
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
    // Comes before the early returns, so a window with no usable stored value is still placed when
    // it shows.
    PlaceOnFirstShow(window);
    if (!store || !window) return;
    std::optional<WinPos> p = ParseWinPos(store->ReadString(kSection, name, ""));
    if (!p) return;
    // Right and bottom were stored as left + width and top + height: left 100 and right 900 give
    // back a width of 800.
    QRect r(QPoint((*p)[6], (*p)[7]), QSize((*p)[8] - (*p)[6], (*p)[9] - (*p)[7]));
    if (r.width() <= 0 || r.height() <= 0) return;
    if (!onSomeScreen(r))
        if (QScreen* s = QGuiApplication::primaryScreen()) r.moveTopLeft(s->availableGeometry().topLeft());
    // A window hanging over the edge of its screen (another resolution since
    // it was saved) is shrunk and moved until all of it shows.
    QScreen* screen = QGuiApplication::screenAt(r.center());
    // The centre may fall in a gap between screens, where screenAt finds none.
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) r = fitted(r, screen->availableGeometry());
    window->setGeometry(r);
    // The state follows setGeometry, so that a maximised window has the stored rectangle to return
    // to.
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
