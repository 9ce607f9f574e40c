#include "ui/app_icon.h"

#include <QBuffer>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

#include "ui/builtin_icon.h"

namespace brenik {

namespace {

constexpr int kBuiltinIconSide = 256;

// The compiled-in icon, decoded when something first draws or measures it. Decoding the
// 256-pixel picture is a noticeable share of start-up, and where nothing shows a window icon
// (Wayland, where the desktop file names it; the offscreen platform) it is never needed.
class BuiltinIconEngine : public QIconEngine {
  public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        return Icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        // The picture is square: what fits in size, never larger than the picture.
        const int side = std::min({size.width(), size.height(), kBuiltinIconSide});
        return {side, side};
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        return {QSize(kBuiltinIconSide, kBuiltinIconSide)};
    }
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("brenik-builtin"); }
    QIconEngine* clone() const override { return new BuiltinIconEngine(*this); }

  private:
    const QIcon& Icon() {
        if (!decoded_) {
            decoded_ = true;
            // Qt's own PNG reader, named directly: guessing the format would load every
            // image format plugin only to ask each whether it reads PNG.
            QByteArray data =
                QByteArray::fromRawData(reinterpret_cast<const char*>(kBuiltinIconPng),
                                        static_cast<qsizetype>(kBuiltinIconPngSize));
            QBuffer buffer(&data);
            QImageReader reader(&buffer, "png");
            reader.setAutoDetectImageFormat(false);
            icon_ = QIcon(QPixmap::fromImage(reader.read()));
        }
        return icon_;
    }

    bool decoded_ = false;
    QIcon icon_;
};

}  // namespace

QIcon AppIcon() {
    QIcon icon = QIcon::fromTheme(QStringLiteral("brenik-setup"));
    if (!icon.isNull()) return icon;
    return QIcon(new BuiltinIconEngine);
}

}  // namespace brenik
