/*
 * Wraps the window layer's JpegDecoder and picture-file reader for Qt: header sizes, decoding into
 * a QImage, and reading or loading by path. A failed header, decode or read comes back as an empty
 * QSize, a null QImage or an empty QByteArray, and LoadJpegFile passes each of these on.
 */
#include "ui/jpeg_picture.h"

#include <QFile>

namespace brenik::ui {

namespace {

ByteView View(const unsigned char* data, std::size_t size) {
    // A null pointer becomes an empty view, whatever size comes with it.
    return data == nullptr ? ByteView() : ByteView(data, size);
}

}  // namespace

QSize JpegSize(const unsigned char* data, std::size_t size) {
    const PictureSize s = JpegDecoder().HeaderSize(View(data, size));
    if (s.empty()) return {};
    return QSize(static_cast<int>(s.width), static_cast<int>(s.height));
}

QImage DecodeJpeg(const unsigned char* data, std::size_t size) {
    const auto picture = JpegDecoder().Decode(View(data, size));
    if (!picture) return {};
    // The view borrows the decoder's packed RGB rows, width × 3 bytes each (640 pixels gives 1920
    // bytes). That buffer is freed with `picture` at return, which is why the image is copied.
    QImage image(picture->pixels.data(), static_cast<int>(picture->width),
                 static_cast<int>(picture->height), static_cast<qsizetype>(picture->width) * 3,
                 QImage::Format_RGB888);
    return image.copy();  // owns its pixels
}

QByteArray ReadJpegFile(const QString& path) {
    const std::string bytes = ReadPictureFile(QFile::encodeName(path).toStdString());
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QImage LoadJpegFile(const QString& path) {
    const QByteArray bytes = ReadJpegFile(path);
    return DecodeJpeg(reinterpret_cast<const unsigned char*>(bytes.constData()),
                      static_cast<std::size_t>(bytes.size()));
}

}  // namespace brenik::ui
