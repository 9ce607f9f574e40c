#include "ui/app_icon.h"

#include <QBuffer>
#include <QImageReader>
#include <QPixmap>

#include "ui/builtin_icon.h"

namespace brenik {

QIcon AppIcon() {
    QIcon icon = QIcon::fromTheme(QStringLiteral("brenik-setup"));
    if (!icon.isNull()) return icon;
    // Qt's own PNG reader, named directly: guessing the format would load every image format
    // plugin at start-up only to ask each whether it reads PNG.
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(kBuiltinIconPng),
                                              static_cast<qsizetype>(kBuiltinIconPngSize));
    QBuffer buffer(&data);
    QImageReader reader(&buffer, "png");
    reader.setAutoDetectImageFormat(false);
    return QIcon(QPixmap::fromImage(reader.read()));
}

}  // namespace brenik
