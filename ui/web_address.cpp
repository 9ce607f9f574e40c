#include "ui/web_address.h"

#include <QDesktopServices>

namespace brenik {

namespace {
UrlOpener& Opener() {
    static UrlOpener opener;
    return opener;
}
}  // namespace

QUrl OpenableWebAddress(const QString& text, bool allowMailto) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return {};
    QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) return {};
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        if (url.host().isEmpty()) return {};
        return url;
    }
    if (allowMailto && scheme == QLatin1String("mailto") && !url.path().isEmpty()) return url;
    return {};
}

void SetUrlOpener(UrlOpener opener) {
    Opener() = std::move(opener);
}

bool OpenWebAddress(const QString& text, bool allowMailto) {
    QUrl url = OpenableWebAddress(text, allowMailto);
    if (!url.isValid()) return false;
    if (Opener()) return Opener()(url);
    return QDesktopServices::openUrl(url);
}

}  // namespace brenik
