// Opening web addresses on the desktop, under the window layer's rule (window/web_address.h).
#pragma once

#include <QString>
#include <QUrl>
#include <functional>

namespace brenik::ui {

// The address to open, or an invalid QUrl when `text` must not be opened.
QUrl OpenableWebAddress(const QString& text, bool allowMailto);

// Opens addresses; QDesktopServices::openUrl unless tests replace it.
using UrlOpener = std::function<bool(const QUrl&)>;
void SetUrlOpener(UrlOpener opener);
// Opens `text` when it is openable; false when refused or the desktop failed.
bool OpenWebAddress(const QString& text, bool allowMailto);

}  // namespace brenik::ui
