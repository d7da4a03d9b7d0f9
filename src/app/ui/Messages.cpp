/*
 * Puts errors and notices in front of the user as modal boxes, and turns exceptions into such
 * boxes instead of letting them leave a handler. RunGuarded and the application's notify both
 * catch what was thrown and pass it to ShowCurrentException, which picks the box by type. Notices
 * raised on other threads are queued to the window thread first, since widgets may be used only
 * there. The busy cursor keeps its own depth count beside Qt's cursor stack.
 */
#include "Messages.h"

#include <QGuiApplication>
#include <QScreen>
#include <QThread>

#include "core/EvekException.h"
#include "core/MemoryCheck.h"
#include "core/Hooks.h"

namespace vek::ui {

namespace {

QMessageBox::StandardButton showBox(QMessageBox::Icon icon, const QString& title, const QString& text) {
    QMessageBox box(icon, title, text, QMessageBox::Ok);
    box.setObjectName("vekMessageBox");
    box.setWindowModality(Qt::ApplicationModal);
    box.adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = screen->availableGeometry();
        box.move(area.center() - box.rect().center());
    }
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

// A fixed caption, not the application's display name: setting that would
// make the platform append it to every window title.
QString appTitle() { return QStringLiteral("Thin-plate spline"); }

int g_busyDepth = 0;

}  // namespace

QMessageBox::StandardButton ErrorMessage(const QString& text) {
    QApplication::beep();
    return showBox(QMessageBox::Critical, QStringLiteral("Error"), text);
}

QMessageBox::StandardButton ErrorMessage(const std::string& text) { return ErrorMessage(QString::fromStdString(text)); }

void ShowStandardError(const QString& text) { showBox(QMessageBox::Critical, appTitle(), text); }

void ShowNoticeBox(const QString& text) { showBox(QMessageBox::Information, appTitle(), text); }

namespace {
bool onUiThread() { return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread(); }
}  // namespace

void RunOnUiThread(std::function<void()> f) {
    if (onUiThread())
        f();
    else
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(f), Qt::QueuedConnection);
}

void ShowCurrentException() {
    // Rethrowing inside its own try block recovers the type of the exception being handled; with
    // none in flight the bare throw would end the program. bad_alloc has to be caught before
    // std::exception, its base, or the hint about memory would be lost.
    try {
        throw;
    } catch (const EvekException& e) {
        ErrorMessage(std::string(e.what()));
    } catch (const std::bad_alloc&) {
        // Big allocations are checked beforehand; this is what slipped past.
        ErrorMessage("Out of memory: " + UsableMemoryText() + ". Use fewer specimens or landmarks.");
    } catch (const std::exception& e) {
        ShowStandardError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowStandardError(QStringLiteral("Unknown exception"));
    }
}

bool RunGuarded(const std::function<void()>& f) {
    try {
        f();
        return true;
    } catch (...) {
        ShowCurrentException();
        return false;
    }
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowCurrentException();
        return false;
    }
}

void PushBusyCursor() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    ++g_busyDepth;
}

void PopBusyCursor() {
    // Keeps the count from going below zero, and leaves alone an override cursor that was not
    // pushed here.
    if (g_busyDepth == 0) return;
    --g_busyDepth;
    QGuiApplication::restoreOverrideCursor();
}

int BusyCursorDepth() { return g_busyDepth; }

void InstallUiHooks() {
    SetNoticeHook(UiNoticeHook());
}

NoticeHook UiNoticeHook() {
    // The text is converted on the calling thread and the copy travels with the queued call,
    // because the referenced string may be gone when the box opens.
    return [](const std::string& text) { RunOnUiThread([q = QString::fromStdString(text)] { ErrorMessage(q); }); };
}

}  // namespace vek::ui
