#include "ui/app_icon.h"

#include <QPixmap>

#include "ui/builtin_icon.h"

namespace brenik {

QIcon AppIcon() {
    QIcon icon = QIcon::fromTheme(QStringLiteral("brenik-setup"));
    if (!icon.isNull()) return icon;
    QPixmap pixmap;
    pixmap.loadFromData(kBuiltinIconPng, static_cast<uint>(kBuiltinIconPngSize), "PNG");
    return QIcon(pixmap);
}

}  // namespace brenik
