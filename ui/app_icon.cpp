#include "ui/app_icon.h"

#include <QBuffer>
#include <QImageReader>
#include <QPixmap>

#include "ui/builtin_icon.h"
#include "ui/lazy_icon.h"

namespace brenik {

namespace {

QIcon DecodeBuiltinIcon() {
    // Qt's own PNG reader, named directly: guessing the format would load every image format
    // plugin only to ask each whether it reads PNG.
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(kBuiltinIconPng),
                                              static_cast<qsizetype>(kBuiltinIconPngSize));
    QBuffer buffer(&data);
    QImageReader reader(&buffer, "png");
    reader.setAutoDetectImageFormat(false);
    return QIcon(QPixmap::fromImage(reader.read()));
}

}  // namespace

QIcon AppIcon() {
    QIcon icon = QIcon::fromTheme(QStringLiteral("brenik-setup"));
    if (!icon.isNull()) return icon;
    // The compiled-in picture, decoded when something first draws or measures it: decoding it
    // is a noticeable share of start-up, and where nothing shows a window icon (Wayland, where
    // the desktop file names it; the offscreen platform) it is never needed.
    return QIcon(new LazyIconEngine(DecodeBuiltinIcon));
}

}  // namespace brenik
