#include "Desktop.h"

#include <QDesktopServices>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>

namespace vek::ui {

namespace {
OpenUrlHandler& handler() {
    static OpenUrlHandler h;
    return h;
}

// The desktop's own opener starts in the background and reports a missing
// program on standard error only: ask first whether the desktop knows a
// program for the file's type. Without xdg-mime nothing can be told.
bool hasProgramFor(const QUrl& url) {
    if (!url.isLocalFile()) return true;
    const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (query.isEmpty()) return true;
    const QString type = QMimeDatabase().mimeTypeForFile(url.toLocalFile()).name();
    QProcess p;
    p.start(query, {QStringLiteral("query"), QStringLiteral("default"), type});
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(1000);
        return true;
    }
    return p.exitStatus() != QProcess::NormalExit || !p.readAllStandardOutput().trimmed().isEmpty();
}
}  // namespace

bool OpenWithSystem(const QUrl& url) {
    if (handler()) return handler()(url);
    if (!hasProgramFor(url)) return false;
    return QDesktopServices::openUrl(url);
}

void SetOpenUrlHandler(OpenUrlHandler h) { handler() = std::move(h); }

}  // namespace vek::ui
