/*
 * Lets window tests run without a user: prompts and modal dialogs that the tested windows open are
 * answered from code. File and colour prompts go to answerers installed in vek::ui for the life of
 * a PromptAnswers object, which also records them. Modal dialogs are found by a timer in
 * ModalAnswers, which hands each new one to the next handler in its list. RecordBox, PressButton
 * and ChooseFile build such handlers, and a handler has to close the window it gets. The timer
 * fires only while an event loop runs, such as that of a dialog's exec() or of WaitUntil.
 */
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

namespace vek::uitest {

// path() needs dir_, which is declared before ini_ and so is built first. The reverse order of
// destruction ends the ini object while its folder still exists.
TempSettings::TempSettings() : ini_(std::make_unique<vek::TIniFile>(path(QStringLiteral("vekWarp.ini")).toStdString())) {}

// Reads the file from disk anew and not through ini_, so it shows just what has been written out.
// A file that cannot be opened gives the same empty string as an empty file.
std::string TempSettings::contents() const {
    QFile f(path(QStringLiteral("vekWarp.ini")));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

PromptAnswers::PromptAnswers(FileAnswer file, ColourAnswer colour) {
    // The closure holds this, so the object must stay where it is; that is why copying is deleted.
    vek::ui::SetFileAnswerer([this, file = std::move(file)](const vek::ui::FilePrompt& prompt) {
        files_.push_back(prompt);
        // Filters are separated by ";;" and the first counts as the chosen one: "A (*.a);;B (*.b)"
        // gives "A (*.a)". Without a file function the name is empty, which cancels.
        return vek::ui::FileAnswer{file ? file(prompt) : QString(), prompt.filter.section(";;", 0, 0)};
    });
    vek::ui::SetColourAnswerer([this, colour = std::move(colour)](const vek::ui::ColourPrompt& prompt) {
        colours_.push_back(prompt);
        return colour ? colour(prompt) : QColor();
    });
}

PromptAnswers::~PromptAnswers() {
    // Empty functions replace the closures that hold this; a later prompt would otherwise append
    // to destroyed vectors.
    vek::ui::SetFileAnswerer({});
    vek::ui::SetColourAnswerer({});
}

namespace {

using Clock = std::chrono::steady_clock;

// Dynamic property set on an answered window. It holds the steady clock's tick count at that
// moment, and its absence marks a window that is still to be answered.
const char* kAnsweredAt = "vekAnsweredAt";

QString describe(const QWidget* w) {
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), w->windowTitle());
}

void forceClose(QWidget* w) {
    // A dialog is rejected, not closed, because a message box without an escape button ignores a
    // close event and its exec() would go on.
    if (auto* dialog = qobject_cast<QDialog*>(w))
        dialog->reject();
    else
        w->close();
}

}  // namespace

ModalAnswers::ModalAnswers(std::vector<std::function<void(QWidget*)>> handlers, std::chrono::milliseconds grace)
    : handlers_(std::move(handlers)), grace_(grace) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
    timer_.start();
}

ModalAnswers::~ModalAnswers() { timer_.stop(); }

void ModalAnswers::look() {
    // This is the topmost modal window, so one opened over an answered dialog is dealt with first,
    // and the dialog below is looked at again once it is gone.
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    const QVariant at = modal->property(kAnsweredAt);
    if (at.isValid()) {
        // Answered, still open and nothing over it: the answer did not close it.
        const auto since = Clock::now() - Clock::time_point(Clock::duration(at.toLongLong()));
        if (since < grace_) return;
        ADD_FAILURE() << describe(modal).toStdString() << " is still open "
                      << std::chrono::duration_cast<std::chrono::milliseconds>(grace_).count()
                      << " ms after it was answered";
        // With the mark cleared, the same window counts as a new one if it is seen again.
        modal->setProperty(kAnsweredAt, QVariant());
        forceClose(modal);
        return;
    }
    // With two handlers, the third window arrives when answered_ is 2 and ends here, before the
    // list is indexed past its end.
    if (answered_ >= int(handlers_.size())) {
        ADD_FAILURE() << "no answer for " << describe(modal).toStdString() << " (" << handlers_.size()
                      << " answers given)";
        forceClose(modal);
        return;
    }
    // The mark is set before the handler runs, since the handler may close and destroy the window,
    // which must not be touched afterwards.
    modal->setProperty(kAnsweredAt, qlonglong(Clock::now().time_since_epoch().count()));
    handlers_[answered_++](modal);
}

// The handler keeps a reference, so seen must outlive it. A window of another kind raises no
// failure here; it leaves a marker title for the test's own comparison to catch.
std::function<void(QWidget*)> RecordBox(SeenBox& seen) {
    return [&seen](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box) {
            seen.title = QStringLiteral("<not a message box>");
            w->close();
            return;
        }
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.buttonCount = int(box->buttons().size());
        if (QAbstractButton* ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->close();
    };
}

std::function<void(QWidget*)> PressButton(QMessageBox::StandardButton button, SeenBox* seen, bool tick) {
    return [button, seen, tick](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box || !box->button(button)) {
            ADD_FAILURE() << "a message box with that button was expected, not " << describe(w).toStdString();
            forceClose(w);
            return;
        }
        // Read before the click below, which closes the box.
        if (seen) {
            seen->title = box->windowTitle();
            seen->text = box->text();
            seen->icon = box->icon();
            seen->buttonCount = int(box->buttons().size());
        }
        if (tick) {
            // A missing check box fails the test, but the button is still pressed so that the box
            // closes.
            if (QCheckBox* c = box->checkBox())
                c->setChecked(true);
            else
                ADD_FAILURE() << "the box has no check box to tick";
        }
        box->button(button)->click();
    };
}

std::function<void(QWidget*)> ChooseFile(const QString& fileName) {
    return [fileName](QWidget* w) {
        auto* dlg = qobject_cast<QFileDialog*>(w);
        if (!dlg) {
            ADD_FAILURE() << "a file dialog was expected, not " << describe(w).toStdString();
            forceClose(w);
            return;
        }
        if (fileName.isEmpty()) {
            dlg->reject();
            return;
        }
        // selectFile() leaves the name box alone while it has the focus:
        // type into it instead, whatever has the focus.
        auto* name = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* buttons = dlg->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QPushButton* ok = nullptr;
        if (buttons)
            ok = buttons->button(dlg->acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save
                                                                              : QDialogButtonBox::Open);
        if (!name || !ok) {
            ADD_FAILURE() << "the file dialog has no name box or OK button";
            dlg->reject();
            return;
        }
        name->setText(fileName);
        ok->click();
    };
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto until = Clock::now() + timeout;
    // The condition is tested before the clock, so one that already holds needs no events, and one
    // that comes true during the last round of events still counts even if the deadline has
    // passed.
    while (!done()) {
        if (Clock::now() > until) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// deleteLater() only posts an event, which processEvents() does not deliver for objects released
// outside a running event loop. Sending that event type with a null receiver delivers it for all
// objects.
void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

}  // namespace vek::uitest
