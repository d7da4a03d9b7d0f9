/*
 * Opens URLs through a replaceable handler held in one function-local static, or through
 * QDesktopServices while that is empty.
 */
#include "Desktop.h"

#include <QDesktopServices>

namespace vek::ui {

namespace {
OpenUrlHandler& handler() {
    static OpenUrlHandler h;
    return h;
}
}  // namespace

bool OpenWithSystem(const QUrl& url) {
    if (handler()) return handler()(url);
    return QDesktopServices::openUrl(url);
}

void SetOpenUrlHandler(OpenUrlHandler h) { handler() = std::move(h); }

}  // namespace vek::ui
