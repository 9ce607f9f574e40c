#include "ui/app_icon.h"

#include <QBuffer>
#include <QImageReader>
#include <QPixmap>

#include "ui/builtin_icon.h"
#include "ui/lazy_icon.h"

namespace brenik::ui {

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
    // The compiled-in picture, the 48-pixel one the package also installs in the icon theme:
    // asking the theme for it would read the index of every installed icon theme at start-up
    // (a fifth of start-up under X11) to find the same picture. 48 pixels is what window
    // managers show for a window; launchers and switchers take the larger theme icons through
    // the desktop file. Under X11 the window icon travels to the server as uncompressed pixels:
    // 9 KB instead of the 256 KB of the 256-pixel picture. It is decoded when something first
    // draws or measures it: where nothing shows a window icon (Wayland, where the desktop file
    // names it; the offscreen platform) that is never.
    return QIcon(new LazyIconEngine(DecodeBuiltinIcon));
}

}  // namespace brenik::ui
