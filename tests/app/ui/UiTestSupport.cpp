/*
 * Supplies the window tests with a settings file in a temporary folder and with answers to modal
 * dialogs. A dialog's exec() blocks its caller, so ModalAnswers works from a timer that keeps
 * firing in the dialog's own event loop and hands the active modal window to the next handler.
 * RecordBox and ChooseFile build such handlers.
 */
#include "UiTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFile>

namespace vek::uitest {

// path() uses dir_, which is declared before ini_ and therefore already exists here.
TempSettings::TempSettings() : ini_(std::make_unique<vek::TIniFile>(path(QStringLiteral("vekWarp.ini")).toStdString())) {}

// Reads the file on disk, not the values held by ini_; a file that cannot be opened gives an empty
// string.
std::string TempSettings::contents() const {
    QFile f(path(QStringLiteral("vekWarp.ini")));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

ModalAnswers::ModalAnswers(std::vector<std::function<void(QWidget*)>> handlers) : handlers_(std::move(handlers)) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal->property("vekAnswered").toBool()) return;
        if (answered_ >= int(handlers_.size())) return;
        // The mark and the counter are both set before the handler runs: it may start an event
        // loop of its own, in which the timer fires again and would otherwise answer the same
        // window twice.
        modal->setProperty("vekAnswered", true);
        handlers_[answered_++](modal);
    });
    timer_.start();
}

ModalAnswers::~ModalAnswers() { timer_.stop(); }

// Keeps a reference, so seen must outlive the handler.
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

std::function<void(QWidget*)> ChooseFile(const QString& fileName) {
    return [fileName](QWidget* w) {
        auto* dlg = qobject_cast<QFileDialog*>(w);
        if (!dlg) {
            w->close();
            return;
        }
        if (fileName.isEmpty()) {
            dlg->reject();
            return;
        }
        dlg->selectFile(fileName);
        static_cast<QDialog*>(dlg)->accept();  // QFileDialog's own accept() checks the name
    };
}

// A null receiver means the pending deletions of all objects.
void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

}  // namespace vek::uitest
