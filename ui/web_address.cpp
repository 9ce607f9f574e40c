#include "ui/web_address.h"

#include <QDesktopServices>

#include "window/web_address.h"

namespace brenik::ui {

namespace {
UrlOpener& Opener() {
    static UrlOpener opener;
    return opener;
}
}  // namespace

QUrl OpenableWebAddress(const QString& text, bool allowMailto) {
    // The window layer's rule decides; Qt's strict parse must take the address too.
    const auto address = brenik::OpenableWebAddress(text.toStdString(), allowMailto);
    if (!address) return {};
    QUrl url(QString::fromStdString(*address), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) return {};
    return url;
}

void SetUrlOpener(UrlOpener opener) {
    Opener() = std::move(opener);
}

bool OpenWebAddress(const QString& text, bool allowMailto) {
    // The window layer's rule, then Qt's strict parse and the desktop.
    return brenik::OpenWebAddress(text.toStdString(), allowMailto, [](const std::string& address) {
        const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
        if (!url.isValid() || url.isRelative()) return false;
        if (Opener()) return Opener()(url);
        return QDesktopServices::openUrl(url);
    });
}

}  // namespace brenik::ui
