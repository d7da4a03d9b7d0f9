#pragma once
// Handing a document or web address to the system's default program. Tests
// and previews replace the handler so that nothing is launched.
#include <QUrl>

#include <functional>

namespace vek::ui {

using OpenUrlHandler = std::function<bool(const QUrl&)>;

// Opens url with the system's handler (or the installed replacement).
bool OpenWithSystem(const QUrl& url);
// Installs a replacement; an empty one restores the system's handler.
void SetOpenUrlHandler(OpenUrlHandler handler);

}  // namespace vek::ui
