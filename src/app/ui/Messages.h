#pragma once
// Error and notice boxes, the handling of exceptions that reach a window's
// handler, and the busy cursor.
#include <QApplication>
#include <QMessageBox>
#include <QString>

#include <functional>
#include <string>

#include "core/Hooks.h"

namespace vek::ui {

// Error beep, then a modal error box ("Error", one OK button) centred on the
// screen. Returns the button pressed.
QMessageBox::StandardButton ErrorMessage(const QString& text);
QMessageBox::StandardButton ErrorMessage(const std::string& text);

// The application's standard error display: a modal box titled with the
// application's display name, showing the text.
void ShowStandardError(const QString& text);

// A notice that does not end the operation (information box).
void ShowNoticeBox(const QString& text);

// Runs f on the window thread: at once when called there, otherwise queued
// (the caller does not wait).
void RunOnUiThread(std::function<void()> f);

// Call inside a catch block: an EvekException goes to ErrorMessage, any
// other exception to ShowStandardError.
void ShowCurrentException();

// Runs f and shows whatever it throws as above; true when f completed.
bool RunGuarded(const std::function<void()>& f);

// A handler for connect(): runs f through RunGuarded, so an exception never
// leaves the slot.
template <class F>
auto Guarded(F f) {
    return [f = std::move(f)]() mutable { RunGuarded([&] { f(); }); };
}

// Last line of defence for exceptions thrown in event handlers that were not
// wrapped in Guarded: shows them and lets the program go on.
class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
};

// Busy cursor stack: each push shows the wait cursor over the current one;
// each pop restores the cursor below it. A pop without a push does nothing.
void PushBusyCursor();
void PopBusyCursor();
int BusyCursorDepth();

// Notices shown in an error box on the window thread, from any thread.
NoticeHook UiNoticeHook();

// Binds the GUI-free notice hook to this application's windows: the readers'
// notices go to the error box.
void InstallUiHooks();

}  // namespace vek::ui
